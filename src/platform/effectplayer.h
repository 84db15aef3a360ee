#pragma once

#include "filechangewatch.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

struct Mix_Chunk;
class AudioDevice;

// Plays short WAV effects on the one effect channel of an audio device.
//
// The key handler calls play() on every key press, so nothing here may wait, nor touch the
// file system: a file is decoded on its first use and kept, and read again only when its
// size or modification time has changed. Whether it may have changed is asked of a
// FileChangeWatch, so the file is looked at again only after something has happened to
// it (or on every play where no watch is available). A file that is missing or cannot be
// decoded is remembered as such too.
class EffectPlayer
{
public:
    explicit EffectPlayer(AudioDevice &device);
    ~EffectPlayer();

    EffectPlayer(const EffectPlayer &) = delete;
    EffectPlayer &operator=(const EffectPlayer &) = delete;

    // Starts the WAV file at path and returns at once; an effect still playing is cut
    // off. False, and silence, when there is no audio output or the file is missing or
    // no WAV file.
    bool play(const QString &path);

    // Stops the effect that is playing, if any.
    void stop();

    // Whether an effect is sounding.
    bool isPlaying() const;

    // Stops the effect channel and frees every decoded sound; play() decodes anew.
    void clear();

    // The number of files whose decoded sound (or failure to decode) is kept.
    qsizetype cachedCount() const { return m_cache.size(); }

    // How many times a file has been looked at on disk (its size and time, or its decoding).
    qint64 fileLookups() const { return m_fileLookups; }

private:
    struct CachedEffect
    {
        qint64 size = -1;
        QDateTime modified;
        Mix_Chunk *chunk = nullptr; // null when the file is missing or could not be decoded
    };

    Mix_Chunk *chunkFor(const QString &path);

    AudioDevice &m_device;
    QHash<QString, CachedEffect> m_cache;
    FileChangeWatch m_watch;
    qint64 m_fileLookups = 0;
};
