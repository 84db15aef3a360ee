#include "effectplayer.h"

#include "audiodevice.h"

#include <QFile>
#include <QFileInfo>

#include <SDL_mixer.h>

namespace {

constexpr int kPlayOnce = 0; // Mix_PlayChannel's loop count for a single play

} // namespace

EffectPlayer::EffectPlayer(AudioDevice &device)
    : m_device(device)
{
}

EffectPlayer::~EffectPlayer()
{
    clear();
}

bool EffectPlayer::play(const QString &path)
{
    if (!m_device.open())
        return false;
    Mix_Chunk *chunk = chunkFor(path);
    if (!chunk)
        return false;
    // Playing on a given channel replaces whatever that channel plays.
    return Mix_PlayChannel(AudioDevice::kEffectChannel, chunk, kPlayOnce) >= 0;
}

void EffectPlayer::stop()
{
    if (m_device.isOpen())
        Mix_HaltChannel(AudioDevice::kEffectChannel);
}

bool EffectPlayer::isPlaying() const
{
    return m_device.isOpen() && Mix_Playing(AudioDevice::kEffectChannel) != 0;
}

Mix_Chunk *EffectPlayer::chunkFor(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto cached = m_cache.find(path);
    if (cached != m_cache.end() && !m_watch.mayHaveChanged(path))
        return cached->chunk;

    // Watched before it is looked at, so that a change made meanwhile is seen next time.
    m_watch.watch(path);
    ++m_fileLookups;
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (cached != m_cache.end())
            Mix_FreeChunk(cached->chunk);
        m_cache.insert(path, CachedEffect{});
        return nullptr;
    }

    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (cached != m_cache.end()) {
        if (cached->size == size && cached->modified == modified)
            return cached->chunk;
        Mix_FreeChunk(cached->chunk);
        m_cache.erase(cached);
    }

    // Decoded into the device's format once here, so that playing is a pointer hand-over.
    Mix_Chunk *chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
    m_cache.insert(path, CachedEffect{size, modified, chunk});
    return chunk;
}

void EffectPlayer::clear()
{
    if (m_device.isOpen())
        Mix_HaltChannel(AudioDevice::kEffectChannel);
    for (const CachedEffect &effect : std::as_const(m_cache))
        Mix_FreeChunk(effect.chunk);
    m_cache.clear();
    m_watch.clear();
}
