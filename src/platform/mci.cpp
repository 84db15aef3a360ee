#include "mci.h"

#include "audiodevice.h"
#include "fluidmusicbackend.h"
#include "mciinterpreter.h"

#include <mutex>

namespace {

// The program's music device: one interpreter over FluidSynth on the shared output.
class ProcessMusicDevice
{
public:
    ProcessMusicDevice()
        : m_backend(AudioDevice::shared())
        , m_interpreter(m_backend)
    {
    }

    int execute(const QString &command, QString *answer, int answerCapacity)
    {
        std::lock_guard lock(m_mutex);
        return m_interpreter.execute(command, answer, answerCapacity);
    }

private:
    std::mutex m_mutex;
    FluidMusicBackend m_backend;
    MciInterpreter m_interpreter;
};

} // namespace

namespace Mci {

int mciSendString(const QString &command, QString *answer, int answerCapacity)
{
    static ProcessMusicDevice device;
    return device.execute(command, answer, answerCapacity);
}

} // namespace Mci
