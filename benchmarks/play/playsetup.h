#pragma once

#include "common/gamefiles.h"
#include "common/globals.h"
#include "platform/audiosession.h"
#include "play/playscreen.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

// The play screen as the game runs it, for the benchmarks of the play screen: a program
// folder of its own in a temporary folder (the game's music and key sounds, a settings
// file and a long course of the player's own), the real audio session with the music
// opened, and the screen with the program's own clocks, shown on the offscreen platform.
//
// Sound goes through SDL's disk driver into /dev/null unless SDL_AUDIODRIVER says
// otherwise, so the music really plays on a machine without a sound card.
class PlaySetup
{
public:
    using SteadyClock = std::chrono::steady_clock;

    // Sentences in the course: the most a course may hold besides its end marker.
    static constexpr int kSentences = 512;

    // Call after the application object exists and before any other audio session.
    PlaySetup();
    ~PlaySetup();

    // Whether the program folder could be made and the music opened; the reason otherwise.
    bool ready() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // Presses Start and runs the event loop until "GO!!": the first sentence is up and
    // the music has been told to play. Returns false if that did not come within
    // timeoutMs.
    bool startAndWaitForGo(int timeoutMs = 10000);

    // The moment the play clock began counting, by the steady clock: the screen asks
    // for the time of day right after it notes the start of its clock, and the wall
    // clock handed to it notes that first call. Empty before "GO!!".
    std::optional<SteadyClock::time_point> goAt() const { return m_goAt; }

    // What "status midi mode" answers now ("playing" while the music plays).
    QString musicMode();

    PlayScreen &screen() { return *m_screen; }
    Globals &globals() { return m_g; }
    AudioSession &audio() { return *m_audio; }

    // The next character the guide expects, or a null character when the sentence has
    // been typed to its end.
    QChar expectedKey() const;

private:
    QString writeProgramFolder();

    QTemporaryDir m_folder;
    QString m_error;
    Globals m_g;
    std::optional<GameFiles> m_files;
    std::unique_ptr<AudioSession> m_audio;
    std::unique_ptr<PlayScreen> m_screen;
    std::optional<SteadyClock::time_point> m_goAt;
};

// Sets the environment the play benchmarks run in, before the application object is
// made: the offscreen platform, and SDL's disk driver writing into /dev/null unless
// another audio driver is asked for.
void preparePlayBenchmarkEnvironment();

// Runs the event loop for ms milliseconds: timers, posted events, repaints.
void runEventLoop(int ms);
