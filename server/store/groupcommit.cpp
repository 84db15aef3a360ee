#include "store/groupcommit.h"

#include <algorithm>
#include <utility>

GroupCommit::GroupCommit(Commit commit, std::size_t maxBatch)
    : m_commit(std::move(commit))
    , m_maxBatch(maxBatch > 0 ? maxBatch : 1)
    , m_writer([this] { run(); })
{
}

GroupCommit::~GroupCommit()
{
    stop();
}

std::optional<int> GroupCommit::add(const ReceivedResult &registration)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return std::nullopt;
    if (m_queue.empty() || m_queue.back()->registrations.size() >= m_maxBatch)
        m_queue.push_back(std::make_shared<Batch>());
    const std::shared_ptr<Batch> batch = m_queue.back();
    const std::size_t index = batch->registrations.size();
    batch->registrations.push_back(&registration);
    m_queued.notify_one();
    batch->finished.wait(lock, [&batch] { return batch->done; });
    return batch->places[index];
}

std::size_t GroupCommit::queued() const
{
    const std::lock_guard lock(m_mutex);
    std::size_t waiting = 0;
    for (const std::shared_ptr<Batch> &batch : m_queue)
        waiting += batch->registrations.size();
    return waiting;
}

void GroupCommit::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_one();
    if (m_writer.joinable())
        m_writer.join();
}

void GroupCommit::run()
{
    for (;;) {
        std::shared_ptr<Batch> batch;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                return; // stopping, and everything queued before has been committed
            batch = m_queue.front();
            m_queue.pop_front();
        }
        // The callers cannot return before done is set, so their registrations stay alive.
        std::vector<std::optional<int>> places = commitBatch(batch->registrations);
        {
            const std::lock_guard lock(m_mutex);
            batch->places = std::move(places);
            batch->done = true;
        }
        batch->finished.notify_all();
    }
}

std::vector<std::optional<int>> GroupCommit::commitBatch(std::span<const ReceivedResult *const> registrations)
{
    std::vector<std::optional<int>> places(registrations.size());
    const Outcome outcome = m_commit(registrations);
    if (outcome.status == Outcome::Status::Committed && outcome.places.size() == registrations.size()) {
        std::copy(outcome.places.begin(), outcome.places.end(), places.begin());
        return places;
    }
    // One registration that the database refuses must not take the others down with
    // it: after a rollback each is tried again in a transaction of its own. After any
    // other failure they all fail, as a retry could store one twice.
    if (outcome.status == Outcome::Status::RolledBack && registrations.size() > 1) {
        for (std::size_t i = 0; i < registrations.size(); ++i) {
            const Outcome single = m_commit(registrations.subspan(i, 1));
            if (single.status == Outcome::Status::Committed && single.places.size() == 1)
                places[i] = single.places.front();
        }
    }
    return places;
}
