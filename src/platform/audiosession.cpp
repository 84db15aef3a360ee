#include "audiosession.h"

#include <utility>

namespace {

// The live sessions, newest first, linked through m_older; the entry points forward to
// the first. Constant-initialised and trivially destroyed, so it is there before any
// session is made and is not taken apart before the last one is.
constinit std::shared_mutex g_sessionsMutex;
constinit AudioSession *g_newest = nullptr;

} // namespace

AudioSession::AudioSession(const QString &soundFontPath, std::chrono::milliseconds quietDelay)
    : m_music(m_device, soundFontPath)
    , m_interpreter(m_music)
    , m_effects(m_device)
    , m_quietDelay(quietDelay)
{
    // At start-up rather than on the first key press, which should not wait for it, and
    // beside the program's first window rather than before it.
    m_device.openInBackground();
    enlist();
    m_quietWatch = std::thread([this] { watchForQuiet(); });
}

AudioSession::~AudioSession()
{
    leave();
    {
        const std::lock_guard lock(m_quietMutex);
        m_stopping = true;
    }
    m_quietChanged.notify_one();
    m_quietWatch.join();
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
    const int result = m_interpreter.execute(command, answer, answerCapacity);
    noteActivity();
    return result;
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
    const bool played = m_effects.play(path);
    noteActivity();
    return played;
}

void AudioSession::prepareOutput()
{
    // Both sides' locks: no command is using the output while its opening begins.
    const std::scoped_lock lock(m_musicMutex, m_effectsMutex);
    m_device.openInBackground();
    m_music.prepare();
    noteActivity();
}

void AudioSession::noteActivity()
{
    bool wasClosed;
    {
        const std::lock_guard lock(m_quietMutex);
        m_lastActivity = std::chrono::steady_clock::now();
        wasClosed = std::exchange(m_outputClosed, false);
    }
    if (wasClosed)
        m_quietChanged.notify_one();
}

void AudioSession::watchForQuiet()
{
    std::unique_lock lock(m_quietMutex);
    const auto stopping = [&] { return m_stopping; };
    while (!m_stopping) {
        if (m_outputClosed) {
            // Nothing to do until a command comes, which may open the output again.
            m_quietChanged.wait(lock, [&] { return m_stopping || !m_outputClosed; });
            continue;
        }
        const auto seen = m_lastActivity;
        if (std::chrono::steady_clock::now() < seen + m_quietDelay) {
            m_quietChanged.wait_until(lock, seen + m_quietDelay, stopping);
            continue; // a later command has moved the end of the quiet delay on
        }
        lock.unlock();
        const bool closed = closeIfQuiet();
        lock.lock();
        if (m_lastActivity != seen)
            continue; // a command came meanwhile: the output may be open again
        if (closed)
            m_outputClosed = true;
        else
            m_lastActivity = std::chrono::steady_clock::now(); // still sounding: look again later
    }
}

bool AudioSession::closeIfQuiet()
{
    const std::scoped_lock lock(m_musicMutex, m_effectsMutex);
    if (!m_device.isOpen())
        return true;
    if (m_music.isSounding() || m_effects.isPlaying())
        return false;
    // The music hook goes first, as when the session ends; play() hooks it in again.
    m_music.detach();
    m_device.close();
    return true;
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
