#pragma once

#include "registration/submission.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

// The writer side of a store. Many HTTP workers call add() at once; a single writer
// thread takes every registration queued while the previous transaction ran and hands
// them to the store in one batch, so that a burst of registrations costs one commit
// (one flush of the log) instead of one each. Each caller waits until the transaction
// that holds its registration has committed, then gets its place, or until its wait
// runs out.
//
// A caller whose wait runs out is told that its registration could not be stored. If
// the writer had not taken it yet, it is withdrawn and never stored. If it was in the
// transaction under way, that transaction may still commit after the caller left: the
// registration is then kept, and a game that sends it again stores it twice (the
// ranking counts each nickname's best, so only the player's history shows it twice).
// Nothing that a caller was told is stored is ever lost.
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

    // How long add() waits by default for its transaction.
    static constexpr std::chrono::milliseconds kDefaultWait{4000};

    // maxBatch bounds the registrations of one transaction; wait bounds each add().
    GroupCommit(Commit commit, std::size_t maxBatch, std::chrono::milliseconds wait = kDefaultWait);
    ~GroupCommit();

    GroupCommit(const GroupCommit &) = delete;
    GroupCommit &operator=(const GroupCommit &) = delete;

    // Blocks until the registration is committed (its place), has failed, or the wait
    // has run out (std::nullopt for both).
    std::optional<int> add(const ReceivedResult &registration);

    // The registrations waiting for the writer to take them, not counting those of the
    // transaction under way nor those withdrawn.
    std::size_t queued() const;

    // Commits what is queued, then ends the writer thread; add() fails from then on.
    // The store calls it before it closes the connection that the writer uses.
    void stop();

private:
    struct Batch
    {
        // Copies of the callers' registrations: a caller that stops waiting may leave
        // while the writer still stores its registration.
        std::vector<ReceivedResult> registrations;
        // The caller stopped waiting: before the writer took the batch (the registration
        // is withdrawn), or after.
        std::vector<bool> left;
        std::vector<std::optional<int>> places;
        bool taken = false; // by the writer
        bool done = false;
        std::condition_variable finished;
    };

    void run();
    std::vector<std::optional<int>> commitBatch(std::span<const ReceivedResult *const> registrations);

    const Commit m_commit;
    const std::size_t m_maxBatch;
    const std::chrono::milliseconds m_wait;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    // Registrations wait here, in batches of at most m_maxBatch, while the writer is busy.
    std::deque<std::shared_ptr<Batch>> m_queue;
    bool m_stopping = false;
    std::thread m_writer;
};
