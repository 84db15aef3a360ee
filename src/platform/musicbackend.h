#pragma once

#include <QString>
#include <QtGlobal>

// What the music device is doing, as "status <alias> mode" reports it.
enum class MusicMode {
    NotReady, // nothing is open
    Playing,  // the piece is sounding
    Stopped,  // stopped by a command, or the piece has reached its end
};

// Why a piece could not be opened.
enum class MusicOpenResult {
    Opened,
    FileNotReadable,
    NotAMidiFile,
    NoAudioOutput,
};

// The player under the command interpreter: one piece at a time. The interpreter is
// written against this interface so that it can be tested with a recording fake.
class MusicBackend
{
public:
    virtual ~MusicBackend() = default;

    // Loads the piece at path, positioned at its beginning and not playing. A piece that
    // is open already is closed first.
    virtual MusicOpenResult open(const QString &path) = 0;

    // Plays from the current position. Returns false when nothing is open.
    virtual bool play() = 0;

    // Stops and keeps the position, so that play() goes on from there.
    virtual bool stop() = 0;

    // Stops and moves to positionMs (milliseconds from the beginning, not negative);
    // a position past the end moves to the end.
    virtual bool seek(qint64 positionMs) = 0;

    virtual MusicMode mode() = 0;

    // The current position in milliseconds; 0 when nothing is open.
    virtual qint64 position() = 0;

    // Stops and releases the piece and the sound resources.
    virtual void close() = 0;
};
