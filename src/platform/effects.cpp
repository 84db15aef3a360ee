/*
 * Forwards PlaySound to the newest live session; false when there is none.
 */
#include "effects.h"

#include "audiosession.h"

namespace Effects {

bool PlaySound(const QString &path, quint32 flags)
{
    const AudioSession::Current session;
    return session && session->playSound(path, flags);
}

} // namespace Effects
