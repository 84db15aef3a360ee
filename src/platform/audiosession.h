#pragma once

#include "audio.h"
#include "audiodevice.h"
#include "effectplayer.h"
#include "fluidmusicbackend.h"
#include "mciinterpreter.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

// The program's sound for as long as it lives: one output, the music device on it (the
// command interpreter over FluidSynth) and the key effects.
//
// The program makes one on the stack of main() and hands it to the screens as their
// Audio; it is taken apart before main() returns, never in static destruction. Its
// calls may come from several threads: the music commands are carried out one at a
// time, and so are the effects, each side without waiting for the other.
//
// The entry points Mci::mciSendString and Effects::PlaySound go to the current session:
// the one constructed most recently of those not yet destroyed. With none they fail
// quietly. SDL2_mixer has one mixer and one music hook per process, so two sessions can
// live at once but only one of them should play.
//
// While nothing sounds the output is closed, so that the program costs nothing at rest:
// an open output has the audio thread wake about 86 times a second even to play
// silence. A watching thread closes it once no music has played and no effect sounded
// for quietDelay; the next sound opens it again, and prepareOutput() does so ahead of
// time. The watching thread sleeps without a timeout while the output is closed.
class AudioSession final : public Audio
{
public:
    static constexpr std::chrono::milliseconds kQuietDelay{3000};

    // The output begins to open here, on a thread of its own; without one the session
    // goes on silent.
    explicit AudioSession(const QString &soundFontPath = QString::fromUtf8(FluidMusicBackend::kDefaultSoundFont),
                          std::chrono::milliseconds quietDelay = kQuietDelay);
    // Stops rendering the music, frees the decoded effects and closes the output, in that
    // order. Waits for calls that came in through the entry points to return first.
    ~AudioSession() override;

    AudioSession(const AudioSession &) = delete;
    AudioSession &operator=(const AudioSession &) = delete;

    int sendMusicCommand(const QString &command, QString *answer = nullptr,
                         int answerCapacity = kAnswerCapacity) override;

    // Every effect plays asynchronously, whatever the flags; see Audio::playSound.
    bool playSound(const QString &path, quint32 flags) override;

    void prepareOutput() override;

    // The output: whether it opened, and why not.
    const AudioDevice &device() const { return m_device; }

    // The current session, held for one call of an entry point: the session cannot be
    // destroyed while this lives. Null when there is no session.
    class Current
    {
    public:
        Current();

        AudioSession *operator->() const { return m_session; }
        explicit operator bool() const { return m_session != nullptr; }

    private:
        std::shared_lock<std::shared_mutex> m_lock;
        AudioSession *m_session = nullptr;
    };

private:
    void enlist();
    void leave();
    // Notes that a command has come: the quiet delay starts again. Wakes the watching
    // thread only when it has closed the output.
    void noteActivity();
    void watchForQuiet();
    // Closes the output unless the music plays or rings out or an effect sounds.
    // Returns whether the output is closed.
    bool closeIfQuiet();

    AudioDevice m_device;

    std::mutex m_musicMutex; // one music command at a time
    FluidMusicBackend m_music;
    MciInterpreter m_interpreter;

    std::mutex m_effectsMutex; // one effect call at a time
    EffectPlayer m_effects;

    // The session constructed before this one, while both live.
    AudioSession *m_older = nullptr;

    const std::chrono::milliseconds m_quietDelay;
    std::mutex m_quietMutex; // taken after the music or effects mutex, never before
    std::condition_variable m_quietChanged;
    // The last command; the watching thread reads it when its wait ends, so a command
    // (every key's effect) never wakes it while the output is open.
    std::chrono::steady_clock::time_point m_lastActivity = std::chrono::steady_clock::now();
    bool m_outputClosed = false; // closed by the watching thread, which then waits for a command
    bool m_stopping = false;
    std::thread m_quietWatch; // last: it starts once everything above is there
};
