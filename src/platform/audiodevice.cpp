#include "audiodevice.h"

#include <QtGlobal>

#include <SDL.h>
#include <SDL_mixer.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace {

// SDL2_mixer's one mixer is opened and closed under this, whichever device and thread
// does it: two devices may open in the background at the same time.
constinit std::mutex g_mixerMutex;

// The name a sound server shows for the program's stream.
constexpr const char *kAppName = "Sorakey";

// Logged at most once per process, so a machine without sound gets one line and no more.
void reportNoSound(const QString &reason)
{
    static std::once_flag reported;
    std::call_once(reported, [&] { qWarning("Sorakey: playing without sound: %s", qPrintable(reason)); });
}

#if defined(__linux__)
void ignoreAlsaMessage(const char *, int, const char *, int, const char *, ...)
{
}
#endif

// On a machine without a sound card, ALSA writes eight lines about its configuration to
// stderr when SDL tries it, besides the error SDL returns. ALSA is a library SDL loads by
// itself, so the handler is set through the same shared object, which stays loaded.
void silenceAlsa()
{
#if defined(__linux__)
    using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa)
        return;
    if (auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(&ignoreAlsaMessage);
#endif
}

} // namespace

AudioDevice::~AudioDevice()
{
    close();
}

void AudioDevice::openInBackground()
{
    waitForBackground();
    m_background = std::async(std::launch::async, [this] { openNow(); }).share();
}

void AudioDevice::waitForBackground() const
{
    if (m_background.valid())
        m_background.wait();
}

bool AudioDevice::open()
{
    waitForBackground();
    return openNow();
}

bool AudioDevice::openNow()
{
    const std::scoped_lock lock(g_mixerMutex, m_mutex);
    if (m_open)
        return true;
    if (m_failed)
        return false;

    // The game has its own Qt event loop; SDL must not take SIGINT/SIGTERM from it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppName);
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_failed = true;
        m_lastError = QString::fromUtf8(SDL_GetError());
        reportNoSound(m_lastError);
        return false;
    }
    // No format changes allowed: SDL converts for the hardware if it must, and the
    // music hook can write 16-bit stereo at 44.1 kHz without asking.
    if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
        m_failed = true;
        m_lastError = QString::fromUtf8(Mix_GetError());
        // SDL's audio stays initialised: taking it down waits up to 100 ms for SDL's
        // device-watching thread, and nothing is gained, as no later attempt is made.
        reportNoSound(m_lastError);
        return false;
    }
    Mix_AllocateChannels(kEffectChannel + 1);
    m_open = true;
    m_lastError.clear();
    return true;
}

void AudioDevice::close()
{
    waitForBackground();
    const std::scoped_lock lock(g_mixerMutex, m_mutex);
    if (!m_open)
        return;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_open = false;
}

bool AudioDevice::isOpen() const
{
    waitForBackground();
    std::lock_guard lock(m_mutex);
    return m_open;
}

QString AudioDevice::lastError() const
{
    waitForBackground();
    std::lock_guard lock(m_mutex);
    return m_lastError;
}
