#pragma once

#include "runrecord.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace History {

class HistoryStore;

// Writes finished runs into the history store on a thread of its own, so that the
// flush of the file never holds up the result screen or the menu. The thread starts
// with the first run handed in; until then the game has neither thread nor open file.
//
// A run handed in is written even when the player ends the game at once: the writer's
// destructor writes what is still queued before it returns.
class RunWriter
{
public:
    explicit RunWriter(HistoryStore &store);
    ~RunWriter();
    RunWriter(const RunWriter &) = delete;
    RunWriter &operator=(const RunWriter &) = delete;

    // Queues the run and returns at once.
    void keep(RunRecord run);
    // Waits until every run handed in so far has been written or has failed.
    void flush();

    // Called on the writer's thread after each run, with whether it was kept.
    void setWritten(std::function<void(bool kept)> written) { m_written = std::move(written); }

private:
    void work();

    HistoryStore &m_store;
    std::function<void(bool)> m_written;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<RunRecord> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace History
