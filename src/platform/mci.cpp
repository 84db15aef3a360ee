/*
 * Hands one music command string to the current AudioSession; with no session it clears any answer
 * and reports MciError::NoAudioSession.
 */
#include "mci.h"

#include "audiosession.h"
#include "mcierror.h"

namespace Mci {

int mciSendString(const QString &command, QString *answer, int answerCapacity)
{
    const AudioSession::Current session;
    if (!session) {
        if (answer)
            answer->clear();
        return static_cast<int>(MciError::NoAudioSession);
    }
    return session->sendMusicCommand(command, answer, answerCapacity);
}

} // namespace Mci
