#include "effects.h"

#include "audiodevice.h"
#include "effectplayer.h"

#include <mutex>

namespace {

class ProcessEffects
{
public:
    ProcessEffects()
        : m_player(AudioDevice::shared())
    {
    }

    bool playSound(const QString &path, quint32 flags)
    {
        std::lock_guard lock(m_mutex);
        if (path.isEmpty()) {
            m_player.stop();
            return true;
        }
        // Without kSndAsync the original waited for the sound to end. Nothing here makes
        // the game wait, so every sound plays asynchronously.
        Q_UNUSED(flags);
        return m_player.play(path);
    }

private:
    std::mutex m_mutex;
    EffectPlayer m_player;
};

} // namespace

namespace Effects {

bool PlaySound(const QString &path, quint32 flags)
{
    static ProcessEffects effects;
    return effects.playSound(path, flags);
}

} // namespace Effects
