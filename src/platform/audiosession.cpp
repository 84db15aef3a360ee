#include "audiosession.h"

namespace {

// The live sessions, newest first, linked through m_older; the entry points forward to
// the first. Constant-initialised and trivially destroyed, so it is there before any
// session is made and is not taken apart before the last one is.
constinit std::shared_mutex g_sessionsMutex;
constinit AudioSession *g_newest = nullptr;

} // namespace

AudioSession::AudioSession(const QString &soundFontPath)
    : m_music(m_device, soundFontPath)
    , m_interpreter(m_music)
    , m_effects(m_device)
{
    // At start-up rather than on the first key press, which should not wait for it, and
    // beside the program's first window rather than before it.
    m_device.openInBackground();
    enlist();
}

AudioSession::~AudioSession()
{
    leave();
    const std::scoped_lock lock(m_musicMutex, m_effectsMutex);
    // The mixer's music hook goes first, so that the audio thread is out of the
    // synthesizer before it is deleted; then the effect channel stops and its sounds are
    // freed; the output closes last, with nothing left on it.
    m_music.close();
    m_effects.clear();
    m_device.close();
}

int AudioSession::sendMusicCommand(const QString &command, QString *answer, int answerCapacity)
{
    const std::lock_guard lock(m_musicMutex);
    return m_interpreter.execute(command, answer, answerCapacity);
}

bool AudioSession::playSound(const QString &path, quint32 flags)
{
    // Every effect plays asynchronously, with kSndAsync or without: nothing in the game
    // waits for a sound to end, and the key handler that starts them must not wait.
    Q_UNUSED(flags);
    const std::lock_guard lock(m_effectsMutex);
    if (path.isEmpty()) {
        m_effects.stop();
        return true;
    }
    return m_effects.play(path);
}

void AudioSession::enlist()
{
    const std::unique_lock lock(g_sessionsMutex);
    m_older = g_newest;
    g_newest = this;
}

void AudioSession::leave()
{
    // Waits for the entry-point calls in progress, which hold the lock shared.
    const std::unique_lock lock(g_sessionsMutex);
    for (AudioSession **link = &g_newest; *link; link = &(*link)->m_older) {
        if (*link == this) {
            *link = m_older;
            break;
        }
    }
    m_older = nullptr;
}

AudioSession::Current::Current()
    : m_lock(g_sessionsMutex)
    , m_session(g_newest)
{
}
