#pragma once

#include <QString>
#include <QtGlobal>

// What the screens ask of sound: the music device by its command strings and the key
// effects. The program's AudioSession provides it; tests give the screens a recording
// fake instead, so that they can check which sound each key makes.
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

    // Sound will be wanted in a moment (a course is about to start): an output that has
    // been closed while nothing sounded begins to open again, so that the first sound
    // does not wait for it. Returns at once.
    virtual void prepareOutput() {}
};
