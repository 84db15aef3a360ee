#pragma once

#include <QString>
#include <QtGlobal>

// What the screens ask of sound: the background music and the key effects. The program's
// AudioSession provides it; tests give the screens a recording fake instead, so that
// they can check which sound each key makes.
//
// The music device takes command strings (sendMusicCommand, the one way into it, as the
// Mci::mciSendString entry point is). The screens use the typed calls below, each of
// which sends the device its fixed command strings (MusicCommands) in order.
class Audio
{
public:
    // The longest answer a music command gives, in characters.
    static constexpr int kAnswerCapacity = 260;
    // Plays an effect without waiting; a new effect cuts off one still playing.
    static constexpr quint32 kSndAsync = 1;

    virtual ~Audio() = default;

    // Carries out one music command ("open <file> alias MIDI", "play midi ", ...).
    // Returns 0 on success, a non-zero error code otherwise. A command that answers puts
    // its answer, cut to answerCapacity - 1 characters, into *answer when it is not null.
    virtual int sendMusicCommand(const QString &command, QString *answer = nullptr,
                                 int answerCapacity = kAnswerCapacity) = 0;

    // With kSndAsync and a path: starts the WAV file at path and returns at once. With an
    // empty path and no flags: stops the effect that is playing. Returns whether the call
    // did what it was asked.
    virtual bool playSound(const QString &path, quint32 flags) = 0;

    // Opens the piece at path as the game's music, at its beginning and silent:
    // "open <path> alias MIDI". Returns the command's code.
    int openMusic(const QString &path);
    // Plays on from where the music stands: "seek midi to -1", then "play midi ".
    // Returns the code of the play.
    int playMusic();
    // Plays the piece again from its beginning: "stop midi ", "seek midi to 0", then
    // "play midi ". Returns the code of the play.
    int playMusicFromStart();
    // Stops and rewinds: "stop midi ", then "seek midi to 0". Returns the code of the seek.
    int stopMusic();
    // Closes the music: "Close MIDI notify". Returns the command's code.
    int closeMusic();
    // The device's answer to "status midi mode" ("playing", "stopped" ...); empty when
    // the command fails.
    QString musicMode();
    // Whether the device answers "playing".
    bool isMusicPlaying();

    // Sound will be wanted in a moment (a course is about to start): an output that has
    // been closed while nothing sounded begins to open again, so that the first sound
    // does not wait for it. Returns at once.
    virtual void prepareOutput() {}
};
