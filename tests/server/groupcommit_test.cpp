/*
 * Checks how GroupCommit batches registrations into transactions, using a database object that
 * records each batch's sorted nicknames and blocks inside commit until the test opens it.
 * addHoldingTheFirst starts one add, waits until its transaction has begun, queues the rest behind
 * it from their own threads, then opens the database, so the test fixes the shape of the batches
 * rather than leaving it to timing. The places returned show which adds were stored and which got
 * nothing.
 */
#include "store/groupcommit.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The batching of the writer, on a database stand-in that records each transaction and
// can hold the first one until the test has queued what it wants behind it.

namespace {

using Status = GroupCommit::Outcome::Status;

ReceivedResult named(const char *name, int place)
{
    ReceivedResult registration;
    registration.submission.name = QString::fromUtf8(name);
    registration.submission.allType = place; // the place that the stand-in answers
    return registration;
}

class FakeDatabase
{
public:
    // A nickname "refused" rolls its transaction back; "broken" fails it.
    GroupCommit::Outcome commit(std::span<const ReceivedResult *const> batch)
    {
        // The lock is held while the batch is recorded and released by the wait below, so open,
        // waitForFirst and transactions can run while a commit is held.
        std::unique_lock lock(m_mutex);
        QStringList names;
        for (const ReceivedResult *registration : batch)
            names.append(registration->submission.name);
        // Sorting makes the recorded names independent of queue order, so tests can compare whole
        // lists.
        names.sort();
        m_transactions.push_back(names);
        m_changed.notify_all();
        // Once opened, the database stays open, so every later commit passes straight through.
        m_changed.wait(lock, [this] { return m_open; });
        // Failure is checked first, so a batch holding both nicknames fails rather than rolls
        // back.
        if (names.contains(QStringLiteral("broken")))
            return {Status::Failed, {}};
        if (names.contains(QStringLiteral("refused")))
            return {Status::RolledBack, {}};
        GroupCommit::Outcome outcome{Status::Committed, {}};
        // Places come back in batch order, one per registration.
        for (const ReceivedResult *registration : batch)
            outcome.places.push_back(registration->submission.allType);
        return outcome;
    }

    // Holds transactions until open() once one has begun.
    void waitForFirst()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_transactions.empty(); });
    }

    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    std::vector<QStringList> transactions()
    {
        const std::lock_guard lock(m_mutex);
        return m_transactions;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::vector<QStringList> m_transactions;
};

// Adds first, holds its transaction, queues the rest behind it from threads of their
// own, lets the database go on and returns what each add answered, in the order given.
std::vector<std::optional<int>> addHoldingTheFirst(GroupCommit &groupCommit, FakeDatabase &database,
                                                   const std::vector<ReceivedResult> &registrations)
{
    std::vector<std::optional<int>> places(registrations.size());
    std::vector<std::thread> callers;
    // The first add runs on its own thread because add returns only once its transaction has
    // ended, and here that waits for open.
    callers.emplace_back([&] { places[0] = groupCommit.add(registrations[0]); });
    // Only after the first transaction has begun are later adds sure to queue behind it rather
    // than start one of their own.
    database.waitForFirst();
    for (std::size_t i = 1; i < registrations.size(); ++i)
        callers.emplace_back([&, i] { places[i] = groupCommit.add(registrations[i]); });
    // Spins until every other registration is queued; the unsigned subtraction needs at least one
    // registration, as places[0] already does.
    while (groupCommit.queued() < registrations.size() - 1)
        std::this_thread::yield();
    database.open();
    // The threads write into places by reference, so all of them are joined before it is returned.
    for (std::thread &caller : callers)
        caller.join();
    return places;
}

std::vector<qsizetype> sizes(const std::vector<QStringList> &transactions)
{
    std::vector<qsizetype> result;
    for (const QStringList &transaction : transactions)
        result.push_back(transaction.size());
    return result;
}

TEST(GroupCommit, RegistrationsQueuedDuringATransactionGoTogetherInTheNext)
{
    FakeDatabase database;
    GroupCommit groupCommit([&](auto batch) { return database.commit(batch); }, 100);
    const std::vector<std::optional<int>> places = addHoldingTheFirst(
        groupCommit, database,
        {named("first", 1), named("a", 2), named("b", 3), named("c", 4), named("d", 5), named("e", 6)});

    EXPECT_EQ(places, (std::vector<std::optional<int>>{1, 2, 3, 4, 5, 6}));
    const std::vector<QStringList> transactions = database.transactions();
    // With a maximum batch of 100, the first goes alone and the five queued behind it go in one
    // transaction.
    ASSERT_EQ(sizes(transactions), (std::vector<qsizetype>{1, 5}));
    EXPECT_EQ(transactions[1], (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                            QStringLiteral("d"), QStringLiteral("e")}));
}

TEST(GroupCommit, MaxBatchSplitsTheQueue)
{
    FakeDatabase database;
    GroupCommit groupCommit([&](auto batch) { return database.commit(batch); }, 2);
    const std::vector<std::optional<int>> places = addHoldingTheFirst(
        groupCommit, database,
        {named("first", 1), named("a", 2), named("b", 3), named("c", 4), named("d", 5), named("e", 6)});

    EXPECT_EQ(places, (std::vector<std::optional<int>>{1, 2, 3, 4, 5, 6}));
    // With a maximum batch of 2, the five queued registrations split as 2, 2 and 1 after the
    // first.
    EXPECT_EQ(sizes(database.transactions()), (std::vector<qsizetype>{1, 2, 2, 1}));
}

TEST(GroupCommit, RefusedTransactionIsTriedAgainOneRegistrationAtATime)
{
    FakeDatabase database;
    GroupCommit groupCommit([&](auto batch) { return database.commit(batch); }, 100);
    const std::vector<std::optional<int>> places = addHoldingTheFirst(
        groupCommit, database, {named("first", 1), named("a", 2), named("refused", 3), named("b", 4)});

    EXPECT_EQ(places, (std::vector<std::optional<int>>{1, 2, std::nullopt, 4}));
    std::vector<QStringList> transactions = database.transactions();
    // The batch of a, refused and b rolls back, then each is tried alone; only refused gets no
    // place.
    ASSERT_EQ(sizes(transactions), (std::vector<qsizetype>{1, 3, 1, 1, 1}));
    std::vector<QStringList> alone(transactions.begin() + 2, transactions.end());
    // Sorted because the test doesn't fix the order of the single retries.
    std::sort(alone.begin(), alone.end());
    EXPECT_EQ(alone, (std::vector<QStringList>{{QStringLiteral("a")}, {QStringLiteral("b")},
                                               {QStringLiteral("refused")}}));
}

TEST(GroupCommit, FailedTransactionFailsEveryoneInItWithoutAnotherTry)
{
    FakeDatabase database;
    GroupCommit groupCommit([&](auto batch) { return database.commit(batch); }, 100);
    const std::vector<std::optional<int>> places = addHoldingTheFirst(
        groupCommit, database, {named("first", 1), named("a", 2), named("broken", 3), named("b", 4)});

    EXPECT_EQ(places, (std::vector<std::optional<int>>{1, std::nullopt, std::nullopt, std::nullopt}));
    // The broken batch fails its three callers, and no single retries follow.
    EXPECT_EQ(sizes(database.transactions()), (std::vector<qsizetype>{1, 3}));
}

TEST(GroupCommit, AddAfterStopFailsWithoutATransaction)
{
    FakeDatabase database;
    // Opened before any add, so commit never blocks and add answers at once.
    database.open();
    GroupCommit groupCommit([&](auto batch) { return database.commit(batch); }, 100);
    EXPECT_EQ(groupCommit.add(named("before", 7)), 7);
    groupCommit.stop();
    EXPECT_EQ(groupCommit.add(named("after", 8)), std::nullopt);
    EXPECT_EQ(sizes(database.transactions()), (std::vector<qsizetype>{1}));
}

// A transaction the database holds past the callers' wait: its caller is told that
// nothing was stored (the transaction may still commit afterwards), and a
// registration queued behind it is withdrawn, never to reach the database.
TEST(GroupCommit, AWaitThatRunsOutFailsAndWithdrawsWhatIsStillQueued)
{
    FakeDatabase database;
    // The third argument is how long a caller waits for its transaction, 100 ms here.
    GroupCommit groupCommit([&](auto batch) { return database.commit(batch); }, 100, std::chrono::milliseconds(100));
    // Starts at 0 rather than empty, so an empty value afterwards shows that add returned one.
    std::optional<int> held = 0;
    std::thread first([&] { held = groupCommit.add(named("held", 1)); });
    database.waitForFirst();
    // Called from this thread while held sits in its transaction, so it queues, runs out its wait
    // and is withdrawn.
    EXPECT_EQ(groupCommit.add(named("queued", 2)), std::nullopt);
    first.join();
    // The held add has given up too, although its commit is still blocked in the database.
    EXPECT_EQ(held, std::nullopt);
    EXPECT_EQ(groupCommit.queued(), 0U);

    database.open();
    EXPECT_EQ(groupCommit.add(named("later", 3)), 3);
    const std::vector<QStringList> transactions = database.transactions();
    // The held transaction commits once opened, and later goes alone; queued never appears.
    EXPECT_EQ(transactions, (std::vector<QStringList>{{QStringLiteral("held")}, {QStringLiteral("later")}}));
}

} // namespace
