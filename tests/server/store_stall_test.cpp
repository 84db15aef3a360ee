#include "storetesting.h"

#include "store/cachedstore.h"
#include "store/storerules.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

// A PostgreSQL server that stops answering (its processes stopped with SIGSTOP, the
// connections left open): every call of the store gives up within its wait instead of
// hanging, the cache goes on answering from its copies, and once the server goes on,
// so does the store.

namespace {

using Clock = std::chrono::steady_clock;

const QString kNormal = QStringLiteral("normal");

// How long a call may take while the server is stopped: the store's longest wait,
// and a margin for a busy machine.
constexpr auto kGivesUpWithin = StoreWaits::kRead + std::chrono::seconds(2);

class StalledDatabaseTest : public testing::TestWithParam<Backend>
{
};

INSTANTIATE_TEST_SUITE_P(Postgresql, StalledDatabaseTest, testing::Values(Backend::Postgresql));

TEST_P(StalledDatabaseTest, CallsGiveUpInTimeTheCacheStillAnswersAndAllGoesOnAfterwards)
{
    const TestDatabase database(GetParam());
    ASSERT_TRUE(database.isReady()) << database.error().toStdString();
    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);
    // No check for other servers' changes during the test: the copies change only by
    // what this cache adds.
    CachedStore cached(database.open(), std::chrono::hours(1));
    ASSERT_EQ(store->add(makeRegistration(QStringLiteral("before"), kNormal, 100, 1)), 1);
    const QList<RankingRow> shown = readOrFail(cached.ranking(kNormal, 100));
    ASSERT_EQ(shown.size(), 1);
    ASSERT_EQ(cached.count(), 1);

    QString error;
    ASSERT_TRUE(database.pause(&error)) << error.toStdString();
    struct Resume
    {
        const TestDatabase &database;
        ~Resume() { database.resume(); }
    } resumeEvenOnFailure{database};

    struct Call
    {
        const char *name;
        std::function<bool()> answered;
    };
    const std::vector<Call> calls = {
        {"add", [&] { return store->add(makeRegistration(QStringLiteral("during"), kNormal, 200, 2)).has_value(); }},
        {"add through the cache",
         [&] { return cached.add(makeRegistration(QStringLiteral("cached"), kNormal, 300, 3)).has_value(); }},
        {"ranking", [&] { return store->ranking(kNormal, 100).has_value(); }},
        {"history", [&] { return store->history(QStringLiteral("before")).has_value(); }},
        {"count", [&] { return store->count().has_value(); }},
        {"lastChange", [&] { return store->lastChange().has_value(); }},
    };
    // All at once, so that the test waits for the longest only.
    std::vector<bool> answered(calls.size());
    std::vector<Clock::duration> took(calls.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        threads.emplace_back([&, i] {
            const auto start = Clock::now();
            answered[i] = calls[i].answered();
            took[i] = Clock::now() - start;
        });
    }
    // Meanwhile the cache answers from its copies: a read of the database would fail.
    EXPECT_EQ(readOrFail(cached.ranking(kNormal, 100)).size(), 1);
    EXPECT_EQ(cached.count(), 1);
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::printf("%s gave up after %lld ms\n", calls[i].name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took[i]).count()));
        EXPECT_FALSE(answered[i]) << calls[i].name;
        EXPECT_LT(took[i], kGivesUpWithin)
            << calls[i].name << " took " << std::chrono::duration_cast<std::chrono::milliseconds>(took[i]).count()
            << " ms";
    }
    EXPECT_EQ(readOrFail(cached.ranking(kNormal, 100)).front().best.submission.name, QStringLiteral("before"));

    database.resume();
    EXPECT_TRUE(store->add(makeRegistration(QStringLiteral("after"), kNormal, 50, 4)).has_value());
    EXPECT_EQ(cached.add(makeRegistration(QStringLiteral("afterCached"), kNormal, 400, 5)), 1);
    EXPECT_EQ(readOrFail(cached.ranking(kNormal, 1)).front().best.submission.name, QStringLiteral("afterCached"));
    QStringList names;
    for (const RankingRow &row : readOrFail(store->ranking(kNormal, 100)))
        names.append(row.best.submission.name);
    EXPECT_TRUE(names.contains(QStringLiteral("after"))) << names.join(u' ').toStdString();
    // A registration whose caller gave up may still have committed when the server
    // went on, but never twice.
    for (const char *name : {"during", "cached"})
        EXPECT_LE(readOrFail(store->history(QString::fromUtf8(name))).size(), 1) << name;
}

// Another process holding the SQLite file's write lock: an add waits for it no longer
// than a statement may, and fails; reads go on beside it (WAL), and once the lock is
// let go, adds are stored again.
TEST(SqliteStoreWaits, AWriteLockHeldElsewhereFailsTheAddInTime)
{
    const TestDatabase database(Backend::Sqlite);
    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->add(makeRegistration(QStringLiteral("before"), kNormal, 100, 1)), 1);

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(database.url().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = Clock::now();
    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("during"), kNormal, 200, 2)), std::nullopt);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, kGivesUpWithin) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(store->count(), 1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("after"), kNormal, 300, 3)), 1);
    EXPECT_EQ(store->count(), 2);
}

} // namespace
