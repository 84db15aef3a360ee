/*
 * Hands finished runs to one worker thread, which is started lazily and writes them into the
 * history store one at a time. A mutex guards the queue and both flags. m_wake wakes the worker
 * for a new run or for shutdown, and m_idle wakes flush once the queue is empty and no write is
 * under way.
 */
#include "runwriter.h"

#include "historystore.h"

namespace History {

RunWriter::RunWriter(HistoryStore &store)
    : m_store(store)
{
}

RunWriter::~RunWriter()
{
    {
        // Set under the lock, so that the worker cannot test the flag and then miss the wake that
        // follows.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void RunWriter::keep(RunRecord run)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(run));
        if (!m_thread.joinable())
            m_thread = std::thread(&RunWriter::work, this);
    }
    m_wake.notify_one();
}

void RunWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void RunWriter::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // What is queued is written before the thread ends.
        if (m_queue.empty())
            return;
        RunRecord run = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        // The store write and the callback run without the lock, so keep can queue more runs
        // meanwhile.
        lock.unlock();
        const bool kept = m_store.addRun(run).has_value();
        if (m_written)
            m_written(kept);
        lock.lock();
        m_writing = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace History
