/*
 * One writer thread commits the registrations that many threads queue. add() appends a copy to the
 * newest queued batch, or opens a new one when that batch is full, then sleeps on the batch until
 * it is done or its wait runs out. run() pops the oldest batch under m_mutex, commits the entries
 * whose callers still wait outside the lock, then records the places and wakes them. Batches are
 * shared, so a popped batch outlives the queue for the writer and for its callers.
 */
#include "store/groupcommit.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

// m_writer is the last member, so the thread starts only once the others are set; a maxBatch of 0
// is taken as 1.
GroupCommit::GroupCommit(Commit commit, std::size_t maxBatch, std::chrono::milliseconds wait)
    : m_commit(std::move(commit))
    , m_maxBatch(maxBatch > 0 ? maxBatch : 1)
    , m_wait(wait)
    , m_writer([this] { run(); })
{
}

GroupCommit::~GroupCommit()
{
    stop();
}

std::optional<int> GroupCommit::add(const ReceivedResult &registration)
{
    // Taken before the lock, so time spent waiting for m_mutex counts against the wait.
    const auto deadline = std::chrono::steady_clock::now() + m_wait;
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return std::nullopt;
    // Only batches still in m_queue take more, since one the writer took has left it: with
    // maxBatch 3 and a back batch of 3, the fourth registration opens a new batch.
    if (m_queue.empty() || m_queue.back()->registrations.size() >= m_maxBatch)
        m_queue.push_back(std::make_shared<Batch>());
    const std::shared_ptr<Batch> batch = m_queue.back();
    const std::size_t index = batch->registrations.size();
    batch->registrations.push_back(registration);
    batch->left.push_back(false);
    m_queued.notify_one();
    // The predicate is checked once more at the deadline, so a batch finished just then still
    // yields its place.
    if (batch->finished.wait_until(lock, deadline, [&batch] { return batch->done; }))
        return batch->places[index];
    // Still under the lock: if run() has not taken the batch, it skips this entry; if it has, the
    // entry may still commit and is counted in its warning.
    batch->left[index] = true;
    return std::nullopt;
}

std::size_t GroupCommit::queued() const
{
    const std::lock_guard lock(m_mutex);
    std::size_t waiting = 0;
    for (const std::shared_ptr<Batch> &batch : m_queue)
        waiting += std::size_t(std::count(batch->left.begin(), batch->left.end(), false));
    return waiting;
}

void GroupCommit::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_one();
    // After a first stop() has joined, joinable() is false, so the destructor's call does not join
    // twice.
    if (m_writer.joinable())
        m_writer.join();
}

void GroupCommit::run()
{
    for (;;) {
        std::shared_ptr<Batch> batch;
        std::vector<const ReceivedResult *> registrations;
        std::vector<std::size_t> indexes; // of registrations in the batch
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                return; // stopping, and everything queued before has been committed
            batch = m_queue.front();
            m_queue.pop_front();
            batch->taken = true;
            for (std::size_t i = 0; i < batch->registrations.size(); ++i) {
                if (!batch->left[i]) {
                    registrations.push_back(&batch->registrations[i]);
                    indexes.push_back(i);
                }
            }
        }
        // The batch owns its registrations, and only this thread changes them now.
        const std::vector<std::optional<int>> stored =
            registrations.empty() ? std::vector<std::optional<int>>() : commitBatch(registrations);
        std::size_t storedUnseen = 0;
        {
            const std::lock_guard lock(m_mutex);
            batch->places.assign(batch->registrations.size(), std::nullopt);
            for (std::size_t i = 0; i < indexes.size(); ++i) {
                batch->places[indexes[i]] = stored[i];
                if (stored[i] && batch->left[indexes[i]])
                    ++storedUnseen;
            }
            batch->done = true;
        }
        batch->finished.notify_all();
        if (storedUnseen > 0)
            qWarning("%zu registrations were stored after their callers had stopped waiting; "
                     "a game that sends one again stores it twice",
                     storedUnseen);
    }
}

std::vector<std::optional<int>> GroupCommit::commitBatch(std::span<const ReceivedResult *const> registrations)
{
    std::vector<std::optional<int>> places(registrations.size());
    const Outcome outcome = m_commit(registrations);
    // A commit that reports a different number of places than it was given counts as a failure,
    // and every place stays nullopt.
    if (outcome.status == Outcome::Status::Committed && outcome.places.size() == registrations.size()) {
        std::copy(outcome.places.begin(), outcome.places.end(), places.begin());
        return places;
    }
    // One registration that the database refuses must not take the others down with
    // it: after a rollback each is tried again in a transaction of its own. After any
    // other failure they all fail, as a retry could store one twice.
    if (outcome.status == Outcome::Status::RolledBack && registrations.size() > 1) {
        for (std::size_t i = 0; i < registrations.size(); ++i) {
            // A rolled-back batch of 4 becomes four one-registration commits, and only a
            // registration that the database refuses again stays nullopt.
            const Outcome single = m_commit(registrations.subspan(i, 1));
            if (single.status == Outcome::Status::Committed && single.places.size() == 1)
                places[i] = single.places.front();
        }
    }
    return places;
}
