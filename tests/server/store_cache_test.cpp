#include "storetesting.h"

#include "store/cachedstore.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

// The cache in front of a store: what it answers is what the database answers, it
// reads the database only the first time, and it learns what other servers commit.

namespace {

using Clock = std::chrono::steady_clock;

const QString kNormal = QStringLiteral("normal");
const QString kSpecial = QStringLiteral("special");

// A store that counts the reads of rankings and counts that reach the database.
class CountingStore final : public RankingStore
{
public:
    explicit CountingStore(std::unique_ptr<RankingStore> database) : m_database(std::move(database)) {}

    std::optional<int> add(const ReceivedResult &registration) override { return m_database->add(registration); }
    std::optional<QList<RankingRow>> ranking(const QString &course, int limit, Ranked which) override
    {
        ++reads;
        return m_database->ranking(course, limit, which);
    }
    std::optional<QList<ReceivedResult>> history(const QString &name) override { return m_database->history(name); }
    std::optional<qint64> count() override
    {
        ++reads;
        return m_database->count();
    }
    std::optional<qint64> lastChange() override { return m_database->lastChange(); }

    std::atomic<int> reads{0};

private:
    std::unique_ptr<RankingStore> m_database;
};

// "place. name points @received", one a row.
QStringList described(const QList<RankingRow> &rows)
{
    QStringList lines;
    for (const RankingRow &row : rows)
        lines.append(QStringLiteral("%1. %2 %3 @%4")
                         .arg(row.place)
                         .arg(row.best.submission.name)
                         .arg(row.best.submission.point)
                         .arg(row.best.receivedAtMs));
    return lines;
}

// Many registrations through the cache, from more nicknames than a ranking keeps, on
// few different points and times so that ties abound, and with every verdict: after
// each, the cached rankings (of the verified results and of all) and count are those
// the database gives, and none of them was read from it again.
TEST(CachedStore, AfterEachCommitTheCopiesAreWhatTheDatabaseHoldsWithoutReadingIt)
{
    const TestDatabase database(Backend::Sqlite);
    const std::unique_ptr<RankingStore> truth = database.open();
    ASSERT_NE(truth, nullptr);
    auto counting = std::make_unique<CountingStore>(database.open());
    CountingStore *const reads = counting.get();
    // No check for changes: the copies change only by what this cache adds.
    CachedStore cached(std::move(counting), std::chrono::hours(1));

    std::mt19937 random(20);
    const auto add = [&](int nickname, const QString &course) {
        const double point = 10 * double(std::uniform_int_distribution(0, 30)(random));
        const qint64 at = std::uniform_int_distribution(0, 40)(random);
        ReceivedResult registration = makeRegistration(QStringLiteral("p%1").arg(nickname), course, point, at);
        registration.verdict = Verdict(std::uniform_int_distribution(0, 2)(random));
        if (registration.verdict != Verdict::Unverified)
            registration.keyLog = QByteArrayLiteral("log");
        return cached.add(registration);
    };
    // More nicknames than the copies keep, before the copies are first read.
    for (int nickname = 0; nickname < CachedStore::kKeptRows + 20; ++nickname)
        ASSERT_TRUE(add(nickname, kNormal));
    for (const QString &course : {kNormal, kSpecial}) {
        for (const Ranked which : {Ranked::All, Ranked::Verified})
            readOrFail(cached.ranking(course, CachedStore::kKeptRows, which));
    }
    readOrFail(cached.count());
    const int firstReads = reads->reads;

    std::uniform_int_distribution nicknames(0, CachedStore::kKeptRows + 40);
    for (int i = 0; i < 400; ++i) {
        const QString &course = i % 3 == 0 ? kSpecial : kNormal;
        const int nickname = nicknames(random);
        ASSERT_TRUE(add(nickname, course)) << i;
        for (const Ranked which : {Ranked::All, Ranked::Verified}) {
            ASSERT_EQ(described(readOrFail(cached.ranking(course, CachedStore::kKeptRows, which))),
                      described(readOrFail(truth->ranking(course, CachedStore::kKeptRows, which))))
                << "after registration " << i << " of p" << nickname << " on " << course.toStdString()
                << (which == Ranked::Verified ? ", verified" : ", all");
            ASSERT_EQ(described(readOrFail(cached.ranking(course, 7, which))),
                      described(readOrFail(truth->ranking(course, 7, which))));
        }
        ASSERT_EQ(cached.count(), truth->count()) << i;
    }
    EXPECT_EQ(reads->reads, firstReads);

    // A ranking longer than the copies, and none at all.
    EXPECT_EQ(described(readOrFail(cached.ranking(kNormal, 1000))), described(readOrFail(truth->ranking(kNormal, 1000))));
    EXPECT_TRUE(readOrFail(cached.ranking(kNormal, 0)).isEmpty());
}

class CachedStoresTest : public testing::TestWithParam<Backend>
{
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CachedStoresTest, testing::Values(Backend::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgresql, CachedStoresTest, testing::Values(Backend::Postgresql));

// Two servers on one database, each with its cache: what one commits, the other shows
// after its next check (once a second).
TEST_P(CachedStoresTest, EachSeesTheOthersCommitsAfterItsNextCheck)
{
    const TestDatabase database(GetParam());
    ASSERT_TRUE(database.isReady()) << database.error().toStdString();
    CachedStore first(database.open());
    CachedStore second(database.open());
    ASSERT_TRUE(first.add(makeRegistration(QStringLiteral("alice"), kNormal, 300, 1)));
    for (CachedStore *store : {&first, &second}) {
        ASSERT_EQ(readOrFail(store->ranking(kNormal, 100)).size(), 1);
        ASSERT_EQ(store->count(), 1);
    }

    const auto start = Clock::now();
    ASSERT_EQ(first.add(makeRegistration(QStringLiteral("bob"), kNormal, 400, 2)), 1);
    const QStringList expected = {QStringLiteral("1. bob 400 @2"), QStringLiteral("2. alice 300 @1")};
    EXPECT_EQ(described(readOrFail(first.ranking(kNormal, 100))), expected);
    // Three checks' time at most: the check comes once a second.
    while (described(readOrFail(second.ranking(kNormal, 100))) != expected && Clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto seenAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(described(readOrFail(second.ranking(kNormal, 100))), expected) << "after " << seenAfter.count() << " ms";
    EXPECT_EQ(second.count(), 2);
    std::printf("the other cache showed the commit after %lld ms\n", static_cast<long long>(seenAfter.count()));
}

} // namespace
