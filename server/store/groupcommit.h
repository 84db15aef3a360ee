#pragma once

#include "registration/submission.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <deque>
#include <thread>
#include <vector>

// The writer side of a store. Many HTTP workers call add() at once; a single writer
// thread takes every registration queued while the previous transaction ran and hands
// them to the store in one batch, so that a burst of registrations costs one commit
// (one flush of the log) instead of one each. Each caller waits until the transaction
// that holds its registration has committed, then gets its place.
class GroupCommit
{
public:
    struct Outcome
    {
        enum class Status {
            Committed,  // places holds the place of each registration, in batch order
            RolledBack, // the database refused one of them: nothing is stored
            Failed,     // the database could not be reached or written
        };
        Status status = Status::Failed;
        std::vector<int> places;
    };
    // Stores a batch in one transaction, in the order given.
    using Commit = std::function<Outcome(std::span<const ReceivedResult *const> batch)>;

    // maxBatch bounds the registrations of one transaction.
    GroupCommit(Commit commit, std::size_t maxBatch);
    ~GroupCommit();

    GroupCommit(const GroupCommit &) = delete;
    GroupCommit &operator=(const GroupCommit &) = delete;

    // Blocks until the registration is committed (its place) or has failed (std::nullopt).
    std::optional<int> add(const ReceivedResult &registration);

    // The registrations waiting for the writer to take them, not counting those of the
    // transaction under way.
    std::size_t queued() const;

    // Commits what is queued, then ends the writer thread; add() fails from then on.
    // The store calls it before it closes the connection that the writer uses.
    void stop();

private:
    struct Batch
    {
        // The callers' own registrations: each caller waits until its batch is done.
        std::vector<const ReceivedResult *> registrations;
        std::vector<std::optional<int>> places;
        bool done = false;
        std::condition_variable finished;
    };

    void run();
    std::vector<std::optional<int>> commitBatch(std::span<const ReceivedResult *const> registrations);

    const Commit m_commit;
    const std::size_t m_maxBatch;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    // Registrations wait here, in batches of at most m_maxBatch, while the writer is busy.
    std::deque<std::shared_ptr<Batch>> m_queue;
    bool m_stopping = false;
    std::thread m_writer;
};
