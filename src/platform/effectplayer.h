#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

struct Mix_Chunk;
class AudioDevice;

// Plays short WAV effects on the one effect channel of an audio device.
//
// The key handler calls play() on every key press, so nothing here may wait: a file is
// decoded on its first use and kept, and read again only when its size or modification
// time has changed. A file that cannot be decoded is remembered as such too, so a broken
// key sound costs a file-system look-up per key and no more.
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

    // Stops the effect channel and frees every decoded sound; play() decodes anew.
    void clear();

    // The number of files whose decoded sound (or failure to decode) is kept.
    qsizetype cachedCount() const { return m_cache.size(); }

private:
    struct CachedEffect
    {
        qint64 size = -1;
        QDateTime modified;
        Mix_Chunk *chunk = nullptr; // null when the file could not be decoded
    };

    Mix_Chunk *chunkFor(const QString &path);

    AudioDevice &m_device;
    QHash<QString, CachedEffect> m_cache;
};
