/*
 * Checks what RankingStore promises through its public calls: the place that add answers, each
 * nickname's best in ranking, history, count, exact round-trips of every field, refusal of values
 * it cannot keep, verdict-filtered rankings with key logs and kept runs, and schema upgrades. Most
 * tests take a Backend parameter, build a TestDatabase for it and open stores from it, so one test
 * body runs on both engines. Some helpers go around the store with raw sqlite3 and libpq calls to
 * plant old schema versions, foreign tables or dropped tables, then reopen a store and check how
 * it copes. The concurrency tests share one database between several threads and between several
 * stores opened on one URL.
 */
#include "storetesting.h"

#include "casename.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <limits>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

// The behaviours of a store, run against SQLite and PostgreSQL alike. The instances
// for PostgreSQL are named "Postgresql/...": they share one cluster and run in one
// process (see CMakeLists.txt).

namespace {

// Course names; most tests rank kNormal and use kSpecial only to show that other courses stay
// apart.
const QString kNormal = QStringLiteral("normal");
const QString kSpecial = QStringLiteral("special");

// Fixture for single-backend tests: the member initialisers build the database from the parameter
// before SetUp opens a store on it.
class StoreTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test body from running, so the body never uses a null
        // store.
        ASSERT_TRUE(database.isReady()) << database.error().toStdString();
        store = database.open();
        ASSERT_NE(store, nullptr);
    }

    // Declared before store, so members are destroyed in reverse order and the store closes before
    // its TestDatabase is destroyed.
    TestDatabase database{GetParam()};
    std::unique_ptr<RankingStore> store;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreTest, testing::Values(Backend::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgresql, StoreTest, testing::Values(Backend::Postgresql));

// --- places and the ranking ---

struct Add
{
    // One call to add: nickname, course, points, and the receive time in milliseconds, which
    // decides the order of tied rows.
    const char *name;
    const char *course;
    double point;
    qint64 receivedAtMs;
};

// One row of the place table: the adds run in order on an empty database, the place each add
// returns, and the kNormal ranking printed afterwards.
struct PlaceCase
{
    // Also the test-name suffix through placeCaseName, so it must stay unique and made only of
    // letters, digits and underscores.
    const char *name;
    std::vector<Add> adds;
    std::vector<int> places;         // what each add answers
    std::vector<std::string> ranking; // the ranking of "normal" afterwards: "place. name points @received"
};

// The cases show the rule: an add answers 1 plus the number of other nicknames in the course whose
// best is strictly above the added points, and the nickname's own earlier best is left out. In
// WorseResultKeepsTheBest, a adds 100 while b holds 200 and a holds 300, so only b counts and the
// answer is 2. In the ranking, tied rows share a place and the next place skips, as in
// TiesSharePlaces with 1, 2, 2, 4.
const PlaceCase kPlaceCases[] = {
    {"FirstOfItsCourse", {{"a", "normal", 100, 1}}, {1}, {"1. a 100 @1"}},
    {"NewNicknameBelow",
     {{"a", "normal", 300, 1}, {"b", "normal", 200, 2}},
     {1, 2},
     {"1. a 300 @1", "2. b 200 @2"}},
    {"NewNicknameAbove",
     {{"a", "normal", 200, 1}, {"b", "normal", 300, 2}},
     {1, 1},
     {"1. b 300 @2", "2. a 200 @1"}},
    {"BetterResultOfTheSameNickname",
     {{"a", "normal", 100, 1}, {"b", "normal", 200, 2}, {"c", "normal", 150, 3}, {"a", "normal", 300, 4}},
     {1, 1, 2, 1},
     {"1. a 300 @4", "2. b 200 @2", "3. c 150 @3"}},
    {"WorseResultKeepsTheBest",
     {{"a", "normal", 300, 1}, {"b", "normal", 200, 2}, {"a", "normal", 100, 3}},
     {1, 2, 2},
     {"1. a 300 @1", "2. b 200 @2"}},
    {"OwnBestDoesNotCount", {{"a", "normal", 300, 1}, {"a", "normal", 100, 2}}, {1, 1}, {"1. a 300 @1"}},
    {"ManyResultsOfOneNicknameCountOnce",
     {{"a", "normal", 500, 1}, {"a", "normal", 400, 2}, {"a", "normal", 300, 3}, {"b", "normal", 100, 4}},
     {1, 1, 1, 2},
     {"1. a 500 @1", "2. b 100 @4"}},
    {"TiesSharePlaces",
     {{"a", "normal", 300, 1}, {"b", "normal", 200, 2}, {"c", "normal", 200, 3}, {"d", "normal", 100, 4}},
     {1, 2, 2, 4},
     {"1. a 300 @1", "2. b 200 @2", "2. c 200 @3", "4. d 100 @4"}},
    {"TieListsTheEarlierReceivedFirst",
     {{"late", "normal", 200, 50}, {"early", "normal", 200, 10}},
     {1, 1},
     {"1. early 200 @10", "1. late 200 @50"}},
    {"EqualResultOfTheSameNicknameKeepsTheEarlier",
     {{"a", "normal", 200, 20}, {"a", "normal", 200, 10}, {"a", "normal", 200, 30}},
     {1, 1, 1},
     {"1. a 200 @10"}},
    {"OtherCoursesDoNotCount",
     {{"a", "special", 900, 1}, {"b", "normal", 100, 2}, {"a", "normal", 50, 3}},
     {1, 1, 2},
     {"1. b 100 @2", "2. a 50 @3"}},
    {"FractionsAndNegativePoints",
     {{"a", "normal", 100.4, 1}, {"b", "normal", 100.5, 2}, {"c", "normal", -3, 3}, {"d", "normal", 0, 4}},
     {1, 1, 3, 3},
     {"1. b 100.5 @2", "2. a 100.4 @1", "3. d 0 @4", "4. c -3 @3"}},
    {"NicknamesDifferInLetterCase",
     {{"guest", "normal", 100, 1}, {"Guest", "normal", 200, 2}},
     {1, 1},
     {"1. Guest 200 @2", "2. guest 100 @1"}},
};

// Crosses every backend with every row of kPlaceCases; there is no fixture, so each run opens its
// own database.
class PlaceTest : public testing::TestWithParam<std::tuple<Backend, PlaceCase>>
{
};

TEST_P(PlaceTest, AddAnswersThePlaceAndTheRankingShowsEachNicknamesBest)
{
    const auto &[backend, c] = GetParam();
    // A fresh database per case, so no results carry over from one row of the table to the next.
    const TestDatabase database(backend);
    ASSERT_TRUE(database.isReady()) << database.error().toStdString();
    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);

    std::vector<int> places;
    for (const Add &add : c.adds) {
        const std::optional<int> place = store->add(makeRegistration(
            QString::fromUtf8(add.name), QString::fromUtf8(add.course), add.point, add.receivedAtMs));
        // A refused add, std::nullopt, is recorded as -1, so the comparison below shows which add
        // failed instead of stopping the test.
        places.push_back(place.value_or(-1));
    }
    EXPECT_EQ(places, c.places);

    std::vector<std::string> ranking;
    // A limit of 100 exceeds every case's number of nicknames, so the whole ranking is printed.
    for (const RankingRow &row : readOrFail(store->ranking(kNormal, 100))) {
        // The text must match the table's strings character for character, points and receive time
        // included.
        ranking.push_back(QStringLiteral("%1. %2 %3 @%4")
                              .arg(row.place)
                              .arg(row.best.submission.name)
                              .arg(row.best.submission.point)
                              .arg(row.best.receivedAtMs)
                              .toStdString());
    }
    EXPECT_EQ(ranking, c.ranking);
}

std::string placeCaseName(const testing::TestParamInfo<std::tuple<Backend, PlaceCase>> &info)
{
    // Names each instance after the case alone; the backend already appears in the suite prefix,
    // Sqlite/ or Postgresql/.
    return std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, PlaceTest,
                         testing::Combine(testing::Values(Backend::Sqlite), testing::ValuesIn(kPlaceCases)),
                         placeCaseName);
INSTANTIATE_TEST_SUITE_P(Postgresql, PlaceTest,
                         testing::Combine(testing::Values(Backend::Postgresql), testing::ValuesIn(kPlaceCases)),
                         placeCaseName);

TEST_P(StoreTest, LimitKeepsTheTopRows)
{
    // p0 to p4 get 0, 100, 200, 300 and 400 points received at 0 to 4, so the top k rows run from
    // p4 downward, and p0 with 0 points still ranks.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store->add(makeRegistration(QStringLiteral("p%1").arg(i), kNormal, 100 * i, i)));
    // Zero and negative limits must give an empty ranking; a limit above the five stored nicknames
    // gives all five.
    const struct
    {
        int limit;
        QStringList names;
    } limits[] = {
        {0, {}},
        {-1, {}},
        {1, {QStringLiteral("p4")}},
        {3, {QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2")}},
        {5, {QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2"), QStringLiteral("p1"), QStringLiteral("p0")}},
        {50, {QStringLiteral("p4"), QStringLiteral("p3"), QStringLiteral("p2"), QStringLiteral("p1"), QStringLiteral("p0")}},
    };
    for (const auto &[limit, expected] : limits) {
        QStringList names;
        for (const RankingRow &row : readOrFail(store->ranking(kNormal, limit)))
            names.append(row.best.submission.name);
        // The limit is printed on failure, so a failure shows which row of the table broke.
        EXPECT_EQ(names, expected) << "limit " << limit;
    }
}

TEST_P(StoreTest, RankingOfAnEmptyCourseIsEmpty)
{
    // A result in kNormal must not leak into the kSpecial ranking, which has no results.
    ASSERT_TRUE(store->add(makeRegistration(QStringLiteral("a"), kNormal, 100, 1)));
    EXPECT_TRUE(readOrFail(store->ranking(kSpecial, 10)).isEmpty());
}

// --- history and count ---

TEST_P(StoreTest, HistoryHoldsEveryResultOfTheNicknameOldestFirst)
{
    // Adds out of time order and mixes in another nickname, the capitalised Guest and another
    // course, so history must select by the exact nickname across courses and sort by receive time
    // rather than by insertion.
    const struct
    {
        const char *name;
        const char *course;
        double point;
        qint64 at;
    } adds[] = {
        {"guest", "normal", 300, 30}, {"other", "normal", 500, 15}, {"guest", "special", 100, 10},
        {"Guest", "normal", 700, 5},  {"guest", "normal", 200, 20},
    };
    for (const auto &add : adds)
        ASSERT_TRUE(store->add(makeRegistration(QString::fromUtf8(add.name), QString::fromUtf8(add.course), add.point, add.at)));

    std::vector<std::tuple<qint64, std::string, double>> history;
    for (const ReceivedResult &registration : readOrFail(store->history(QStringLiteral("guest"))))
        history.emplace_back(registration.receivedAtMs, registration.submission.course.toStdString(),
                             registration.submission.point);
    // guest's three results: special 100 at 10, then normal 200 at 20 and 300 at 30; Guest's 700
    // and other's 500 are absent.
    const std::vector<std::tuple<qint64, std::string, double>> expected = {
        {10, "special", 100}, {20, "normal", 200}, {30, "normal", 300}};
    EXPECT_EQ(history, expected);
    // An unknown nickname gives an empty list, not a failed read.
    EXPECT_TRUE(readOrFail(store->history(QStringLiteral("nobody"))).isEmpty());
}

TEST_P(StoreTest, CountCountsEveryRegistration)
{
    // An empty database counts 0; the three adds below include a repeat nickname and another
    // course, and all of them count.
    EXPECT_EQ(store->count(), 0);
    ASSERT_TRUE(store->add(makeRegistration(QStringLiteral("a"), kNormal, 100, 1)));
    ASSERT_TRUE(store->add(makeRegistration(QStringLiteral("a"), kNormal, 50, 2)));
    ASSERT_TRUE(store->add(makeRegistration(QStringLiteral("b"), kSpecial, 50, 3)));
    EXPECT_EQ(store->count(), 3);
}

// --- what is stored ---

struct TextCase
{
    // Label of a case used in failure messages; its first letter also picks hiScore below.
    const char *name;
    const char *nickname;
    const char *comment;
};

TEST_P(StoreTest, EveryFieldComesBackAsItWasStored)
{
    // Text that naive storage would mangle: multibyte UTF-8, markup, SQL quoting, characters
    // beyond U+FFFF that need UTF-16 surrogate pairs, empty strings, and whitespace at the edges.
    const TextCase texts[] = {
        {"Japanese", "山田太郎", "よろしく！　全角スペースも"},
        {"Markup", "<script>alert(1)</script>", "<b>&amp;</b> & \"quoted\""},
        {"Quotes", "o'brien", "'; DROP TABLE registrations; --"},
        {"OutsideTheBasicPlane", "𠮷野家", "😀"},
        {"Empty", "", ""},
        {"Spaces", "  two  ", "\t\r\n"},
    };
    // Each case gets a receive time one millisecond after the last, which fixes the order of the
    // tied rows in the ranking below.
    qint64 at = 1765500000123;
    for (const TextCase &text : texts) {
        // 280.125 is 280 plus one eighth, so a double holds it exactly and the tie on equal points
        // is exact.
        ReceivedResult registration = makeRegistration(QString::fromUtf8(text.nickname), kNormal, 280.125, ++at);
        Submission &s = registration.submission;
        s.comment = QString::fromUtf8(text.comment);
        // The other fields get values that test range and precision: diffType is the largest
        // 32-bit int, trueType is negative, and parcent and speed carry more digits than a float
        // would keep.
        s.allType = 123456;
        s.trueType = -7;
        s.diffType = 2147483647;
        s.parcent = 96.123456789012345;
        s.speed = 1.0 / 3.0;
        s.time = 20.01;
        s.password = QStringLiteral("ZyXwVuTs");
        // True only for the Japanese case, so both values of hiScore are stored and read back.
        s.hiScore = text.name[0] == 'J';
        s.timeChk = 3;
        s.version = QStringLiteral("10.20.30");
        registration.clientAddress = QStringLiteral("2001:db8::1");
        ASSERT_TRUE(store->add(registration)) << text.name;

        // Each nickname in the table is distinct, so its history holds exactly this one
        // registration.
        const QList<ReceivedResult> history = readOrFail(store->history(registration.submission.name));
        ASSERT_EQ(history.size(), 1) << text.name;
        // The stored record must match the one sent in everything describe shows, the client
        // address included.
        EXPECT_EQ(describe(history.front()), describe(registration)) << text.name;
    }
    const QList<RankingRow> ranking = readOrFail(store->ranking(kNormal, 100));
    // Six distinct nicknames on equal points give six rows, all sharing place 1.
    ASSERT_EQ(ranking.size(), std::size(texts));
    // All on 280.125: listed in the order received, all in first place.
    for (qsizetype i = 0; i < ranking.size(); ++i) {
        EXPECT_EQ(ranking[i].place, 1);
        EXPECT_EQ(ranking[i].best.submission.name.toStdString(), texts[i].nickname);
        EXPECT_EQ(ranking[i].best.submission.comment.toStdString(), texts[i].comment);
    }
}

// Spoils an otherwise valid registration in place; capture-less lambdas convert to the plain
// function pointer in spoil.
struct RefusedCase
{
    const char *name;
    void (*spoil)(ReceivedResult &);
};

// Each case breaks one value the store cannot keep unchanged: a NUL inside text, a non-finite
// double, or a key log one byte longer than kMaxKeyLogBytes.
const RefusedCase kRefusedCases[] = {
    {"NulInTheNickname", [](ReceivedResult &r) { r.submission.name = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"); }},
    {"NulInTheComment", [](ReceivedResult &r) { r.submission.comment = QString(QChar(u'\0')); }},
    {"NotANumberOfPoints", [](ReceivedResult &r) { r.submission.point = std::numeric_limits<double>::quiet_NaN(); }},
    {"InfiniteSpeed", [](ReceivedResult &r) { r.submission.speed = std::numeric_limits<double>::infinity(); }},
    {"NegativeInfiniteTime", [](ReceivedResult &r) { r.submission.time = -std::numeric_limits<double>::infinity(); }},
    {"KeyLogOverItsLimit", [](ReceivedResult &r) { r.keyLog = QByteArray(kMaxKeyLogBytes + 1, 'x'); }},
};

TEST_P(StoreTest, RegistrationsThatCannotBeKeptAsTheyAreAreRefused)
{
    for (const RefusedCase &c : kRefusedCases) {
        // A fresh registration per case, so each case spoils exactly one field.
        ReceivedResult registration = makeRegistration(QStringLiteral("spoilt"), kNormal, 100, 1);
        c.spoil(registration);
        EXPECT_EQ(store->add(registration), std::nullopt) << c.name;
    }
    // Zero shows that no refused add left a partial row behind.
    EXPECT_EQ(store->count(), 0);
    // Place 1 for the valid add confirms that no spoilt result reached the ranking either.
    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("fine"), kNormal, 100, 2)), 1);
}

TEST_P(StoreTest, ReopenedStoreKeepsTheRegistrationsAndPlacesGoOn)
{
    // a's 300 and b's 200 take places 1 and 2 before the store is closed.
    ASSERT_EQ(store->add(makeRegistration(QStringLiteral("a"), kNormal, 300, 1)), 1);
    ASSERT_EQ(store->add(makeRegistration(QStringLiteral("b"), kNormal, 200, 2)), 2);
    // The first store is destroyed before the second opens, so only what the database holds
    // carries over.
    store.reset();

    store = database.open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->count(), 2);
    // c's 250 lies between a's 300 and b's 200, so place 2 can only come from rows kept across the
    // reopen.
    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("c"), kNormal, 250, 3)), 2);
    QStringList names;
    for (const RankingRow &row : readOrFail(store->ranking(kNormal, 10)))
        names.append(row.best.submission.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
}

// --- many callers, several servers ---

// Eight players add 250 results each at once, player i through servers[i % size].
// Player i's points all lie between those of players i - 1 and i + 1, so whatever the
// interleaving, each of i's places is 1 + the number of higher players that have stored
// something by then: never more than 8 - i, never falling, and exactly 8 - i once
// every player is in.
void addFromEightPlayersAtOnce(const std::vector<RankingStore *> &servers)
{
    // Player i's points i * 1000 + k stay below (i + 1) * 1000 because k < 250, so no two players'
    // ranges overlap.
    constexpr int kPlayers = 8;
    constexpr int kEach = 250;
    RankingStore *const first = servers.front();
    // One vector per player, sized up front; each thread writes only its own element, so no lock
    // is needed.
    std::vector<std::vector<int>> places(kPlayers);
    // Holds every player until all eight threads have arrived, so their adds overlap as much as
    // the scheduler allows.
    std::latch go(kPlayers);
    std::atomic<bool> adding{true};
    std::vector<qint64> counts; // seen by a reader meanwhile
    // Reads through the first store while the adds run: the count must never go backwards, and the
    // ranking must never show more than one row per player.
    std::thread reader([&] {
        while (adding) {
            // counts is written only by this thread and read only after it is joined.
            counts.push_back(readOrFail(first->count()));
            EXPECT_LE(readOrFail(first->ranking(kNormal, 100)).size(), kPlayers);
        }
    });
    std::vector<std::thread> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.emplace_back([&, i] {
            // With one store every player uses it; with two, even players go through the first and
            // odd players through the other.
            RankingStore *const server = servers[std::size_t(i) % servers.size()];
            go.arrive_and_wait();
            const QString name = QStringLiteral("player%1").arg(i);
            for (int k = 0; k < kEach; ++k) {
                // The receive time is k, so each player's history comes back in the order of its
                // adds.
                const std::optional<int> place = server->add(makeRegistration(name, kNormal, i * 1000 + k, k));
                places[i].push_back(place.value_or(-1));
            }
        });
    }
    for (std::thread &player : players)
        player.join();
    // Cleared only after every player has joined, so the reader overlaps the whole run of adds.
    adding = false;
    reader.join();

    EXPECT_EQ(first->count(), kPlayers * kEach);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    for (int i = 0; i < kPlayers; ++i) {
        const std::vector<int> &mine = places[i];
        // Higher players only join during the run, and a player's own later points stay inside its
        // range, so the number of players above can only grow.
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << "player " << i;
        EXPECT_GE(*std::min_element(mine.begin(), mine.end()), 1) << "player " << i;
        // For player 5 the bound is 3: only players 6 and 7 can be above.
        EXPECT_LE(*std::max_element(mine.begin(), mine.end()), kPlayers - i) << "player " << i;
        const QList<ReceivedResult> history = readOrFail(first->history(QStringLiteral("player%1").arg(i)));
        ASSERT_EQ(history.size(), kEach) << "player " << i;
        for (int k = 0; k < kEach; ++k)
            ASSERT_EQ(history[k].submission.point, i * 1000 + k) << "player " << i;
    }
    // With every player in, each adds one more result below its own best, through the other store
    // when there are two. The answer must be exactly 8 - i: the 7 - i higher players count, and
    // its own best of i * 1000 + 249 does not.
    for (int i = 0; i < kPlayers; ++i) {
        RankingStore *const server = servers[std::size_t(i + 1) % servers.size()];
        EXPECT_EQ(server->add(makeRegistration(QStringLiteral("player%1").arg(i), kNormal, i * 1000, kEach)),
                  kPlayers - i);
    }
    const QList<RankingRow> ranking = readOrFail(first->ranking(kNormal, 100));
    ASSERT_EQ(ranking.size(), kPlayers);
    for (int place = 1; place <= kPlayers; ++place) {
        EXPECT_EQ(ranking[place - 1].place, place);
        // Place p holds player 8 - p with the last of its 250 results as its best; place 1 gives
        // (8 - 1) * 1000 + 249 = 7249.
        EXPECT_EQ(ranking[place - 1].best.submission.point, (kPlayers - place) * 1000 + kEach - 1);
    }
}

TEST_P(StoreTest, ConcurrentAddsAreAllStoredWithConsistentPlaces)
{
    // One store shared by all eight player threads and the reader.
    addFromEightPlayersAtOnce({store.get()});
}

TEST_P(StoreTest, ConcurrentAddsThroughTwoServersAreAllStoredWithConsistentPlaces)
{
    // A second store on the same database, as a second server would open it.
    const std::unique_ptr<RankingStore> other = database.open();
    ASSERT_NE(other, nullptr);
    addFromEightPlayersAtOnce({store.get(), other.get()});
}

TEST_P(StoreTest, TwoServersOnOneDatabaseSeeEachOther)
{
    const std::unique_ptr<RankingStore> other = database.open();
    ASSERT_NE(other, nullptr);

    // alice's 300 is first, and bob's 200 is second. carol's 250 is second, behind alice. alice's
    // 100 through the other store is third, behind carol and bob, because her own 300 does not
    // count. bob's 400 is first.
    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("alice"), kNormal, 300, 1)), 1);
    EXPECT_EQ(other->add(makeRegistration(QStringLiteral("bob"), kNormal, 200, 2)), 2);
    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("carol"), kNormal, 250, 3)), 2);
    EXPECT_EQ(other->add(makeRegistration(QStringLiteral("alice"), kNormal, 100, 4)), 3);
    EXPECT_EQ(other->add(makeRegistration(QStringLiteral("bob"), kNormal, 400, 5)), 1);

    // Both stores must agree on ranking, count and history, whichever of them wrote the rows.
    for (RankingStore *server : {store.get(), other.get()}) {
        QStringList names;
        for (const RankingRow &row : readOrFail(server->ranking(kNormal, 10)))
            names.append(QStringLiteral("%1 %2").arg(row.place).arg(row.best.submission.name));
        EXPECT_EQ(names, (QStringList{QStringLiteral("1 bob"), QStringLiteral("2 alice"), QStringLiteral("3 carol")}));
        EXPECT_EQ(server->count(), 5);
        EXPECT_EQ(readOrFail(server->history(QStringLiteral("alice"))).size(), 2);
    }
}

TEST_P(StoreTest, ServersStartingTogetherOnANewDatabaseAllOpenIt)
{
    // A database of its own that no store has opened yet, unlike the fixture's, so the four
    // openings race to set it up.
    const TestDatabase fresh(GetParam());
    ASSERT_TRUE(fresh.isReady()) << fresh.error().toStdString();
    constexpr int kServers = 4;
    std::vector<std::unique_ptr<RankingStore>> servers(kServers);
    std::vector<QString> errors(kServers);
    std::latch go(kServers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kServers; ++i) {
        // Each thread writes only its own slot in servers and errors.
        threads.emplace_back([&, i] {
            go.arrive_and_wait();
            // openStore fills this thread's errors entry when it gives no store, and the ASSERT
            // below prints it.
            servers[i] = openStore(fresh.url(), &errors[i]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < kServers; ++i) {
        ASSERT_NE(servers[i], nullptr) << errors[i].toStdString();
        // Points 100 - i fall as i rises, so store i sits below the i earlier results and answers
        // i + 1, which also shows that every store can write.
        EXPECT_EQ(servers[i]->add(makeRegistration(QStringLiteral("s%1").arg(i), kNormal, 100 - i, i)), i + 1);
    }
}

// --- opening ---

bool writeForeignTable(const QString &path)
{
    // Closed even when the open fails: sqlite3_open can hand back a handle on error, and
    // sqlite3_close on a null handle does nothing.
    sqlite3 *db = nullptr;
    // Creates a registrations table whose columns differ from those the store expects.
    const bool written = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, "CREATE TABLE registrations (id INTEGER PRIMARY KEY, what TEXT)", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return written;
}

struct OpenFailureCase
{
    const char *name;
    // Builds the URL to try inside the case's own temporary folder.
    QString (*url)(const TempFolder &folder);
};

// Each URL fails at a different step: an empty URL, a file in a folder that does not exist, a file
// of 4096 bytes that is not a database, an SQLite file with a clashing table, and PostgreSQL URLs
// under both schemes that point at a socket folder where no server listens.
const OpenFailureCase kOpenFailures[] = {
    {"NothingGiven", [](const TempFolder &) { return QString(); }},
    {"MissingFolder", [](const TempFolder &folder) { return folder.file(QStringLiteral("missing/ranking.sqlite")); }},
    {"NotADatabase",
     [](const TempFolder &folder) {
         return folder.write(QStringLiteral("ranking.sqlite"), QByteArray(4096, 'x'));
     }},
    {"ForeignTable",
     [](const TempFolder &folder) {
         // An SQLite file whose registrations table has other columns.
         const QString path = folder.file(QStringLiteral("foreign.sqlite"));
         // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
         // value; a failure here still fails the test.
         EXPECT_TRUE(writeForeignTable(path)) << path.toStdString();
         return path;
     }},
    {"NoPostgresServer",
     [](const TempFolder &folder) {
         // A host that is a directory path makes libpq look for a Unix-domain socket in that
         // folder.
         return QStringLiteral("postgresql:///ranking?host=%1").arg(folder.file(QStringLiteral("no-socket-here")));
     }},
    {"PostgresShortScheme",
     [](const TempFolder &folder) {
         return QStringLiteral("postgres:///ranking?host=%1").arg(folder.file(QStringLiteral("no-socket-here")));
     }},
};

class OpenFailureTest : public testing::TestWithParam<OpenFailureCase>
{
};

TEST_P(OpenFailureTest, GivesNoStoreAndSaysWhy)
{
    // A new temporary folder for each case.
    const TempFolder folder;
    QString error;
    const std::unique_ptr<RankingStore> store = openStore(GetParam().url(folder), &error);
    EXPECT_EQ(store, nullptr);
    // A failed open must also say why through error.
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, OpenFailureTest, testing::ValuesIn(kOpenFailures), caseName);

// A database this server may read but not write does not open: the server would
// otherwise listen and answer 503 to every registration. (The SQLite file that root
// cannot be kept from writing is tried with the program run as another user.)
class ReadOnlyDatabaseTest : public testing::TestWithParam<Backend>
{
};

TEST_P(ReadOnlyDatabaseTest, DoesNotOpen)
{
    const TestDatabase database(GetParam());
    ASSERT_TRUE(database.isReady()) << database.error().toStdString();
    // Opening once creates the tables, so the refusal below comes from the read-only session and
    // not from a missing schema.
    ASSERT_NE(database.open(), nullptr); // the tables exist
    QString error;
    const std::unique_ptr<RankingStore> store =
        openStore(database.url() + QStringLiteral("&options=-c%20default_transaction_read_only%3Don"), &error);
    EXPECT_EQ(store, nullptr);
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Postgresql, ReadOnlyDatabaseTest, testing::Values(Backend::Postgresql));

// --- verdicts and key logs ---

ReceivedResult withVerdict(ReceivedResult registration, Verdict verdict, const QByteArray &log = {},
                           const QString &reason = {})
{
    // Takes the registration by value and returns the altered copy, so the caller's original is
    // untouched.
    registration.verdict = verdict;
    registration.keyLog = log;
    registration.heldReason = reason;
    return registration;
}

QStringList namesOf(const QList<RankingRow> &rows)
{
    QStringList names;
    for (const RankingRow &row : rows)
        names.append(row.best.submission.name);
    return names;
}

// Every byte value, and as long as a log may be.
QByteArray everyByte(qsizetype size)
{
    // 7 and 256 share no factor, so every 256 consecutive indexes give each byte value once; index
    // 37 gives 259 % 256 = 3.
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 256);
    return bytes;
}

// The verified ranking takes only verified results, the other every result but the
// held ones; each nickname's best is its best among those a ranking takes.
TEST_P(StoreTest, VerdictsDecideWhichRankingTakesAResult)
{
    const QString u = QStringLiteral("unverified"), v = QStringLiteral("verified"), h = QStringLiteral("held");
    const QString m = QStringLiteral("mixed");
    // u's unverified 300 is first, and v's verified 200 is second.
    EXPECT_EQ(store->add(withVerdict(makeRegistration(u, kNormal, 300, 1), Verdict::Unverified)), 1);
    EXPECT_EQ(store->add(withVerdict(makeRegistration(v, kNormal, 200, 2), Verdict::Verified, everyByte(100))), 2);
    // A held result answers 0 despite the highest points and takes no place in either ranking.
    EXPECT_EQ(store->add(withVerdict(makeRegistration(h, kNormal, 900, 3), Verdict::Held, everyByte(50),
                                     QStringLiteral("regular-spacing"))),
              0);
    // A verified 100 and a better unverified 250 of one nickname.
    EXPECT_EQ(store->add(withVerdict(makeRegistration(m, kNormal, 100, 4), Verdict::Verified, everyByte(10))), 3);
    // m's unverified 250 is second, behind u; m's own 100 is left out.
    EXPECT_EQ(store->add(withVerdict(makeRegistration(m, kNormal, 250, 5), Verdict::Unverified)), 2);

    // All ranks each nickname by its best among unverified and verified results: u 300, m 250, v
    // 200, with h absent.
    EXPECT_EQ(namesOf(readOrFail(store->ranking(kNormal, 10, Ranked::All))), (QStringList{u, m, v}));
    const QList<RankingRow> verified = readOrFail(store->ranking(kNormal, 10, Ranked::Verified));
    // Verified ranks only verified results: v's 200, then m with its verified 100 rather than its
    // unverified 250.
    ASSERT_EQ(namesOf(verified), (QStringList{v, m}));
    EXPECT_EQ(verified[1].best.submission.point, 100);
    EXPECT_EQ(verified[1].best.verdict, Verdict::Verified);

    const QList<ReceivedResult> held = readOrFail(store->withVerdict(Verdict::Held, 10));
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.front().submission.name, h);
    EXPECT_EQ(held.front().heldReason, QStringLiteral("regular-spacing"));
    EXPECT_EQ(readOrFail(store->history(h)).value(0).verdict, Verdict::Held);
    // A limit of 1 gives the newest verified result, m's 100 received at 4, ahead of v's received
    // at 2.
    const QList<ReceivedResult> newestVerified = readOrFail(store->withVerdict(Verdict::Verified, 1));
    ASSERT_EQ(newestVerified.size(), 1);
    EXPECT_EQ(newestVerified.front().submission.point, 100);
    // u's 300 and m's 250 are the two unverified results.
    EXPECT_EQ(readOrFail(store->withVerdict(Verdict::Unverified, 10)).size(), 2);

    // verified[0] is v, whose log was everyByte(100); u was sent without a log and reads back an
    // empty one.
    EXPECT_EQ(store->keyLog(verified[0].best.id), everyByte(100));
    EXPECT_EQ(store->keyLog(held.front().id), everyByte(50));
    EXPECT_EQ(store->keyLog(readOrFail(store->history(u)).value(0).id), QByteArray());
}

TEST_P(StoreTest, KeyLogAsLongAsALogMayBeComesBackWhole)
{
    // Exactly kMaxKeyLogBytes is the longest log accepted; one more byte is refused in
    // kRefusedCases.
    const QByteArray log = everyByte(kMaxKeyLogBytes);
    ASSERT_EQ(store->add(withVerdict(makeRegistration(QStringLiteral("long"), kNormal, 10, 1), Verdict::Verified, log)), 1);
    const QList<ReceivedResult> stored = readOrFail(store->withVerdict(Verdict::Verified, 1));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(store->keyLog(stored.front().id), log);
}

// A replay reads a result with its log and the spelling the log was typed with; a
// result without a log, or no result at all, has no run to read.
TEST_P(StoreTest, KeptRunComesBackWithItsLogAndSpelling)
{
    ReceivedResult verified = withVerdict(makeRegistration(QStringLiteral("v"), kNormal, 200, 1), Verdict::Verified,
                                          everyByte(300));
    verified.spelling = QStringLiteral("zi=1&ti=0&tu=2");
    ASSERT_EQ(store->add(verified), 1);
    ASSERT_EQ(store->add(withVerdict(makeRegistration(QStringLiteral("u"), kNormal, 100, 2), Verdict::Unverified)), 2);
    const QList<RankingRow> rows = readOrFail(store->ranking(kNormal, 10, Ranked::All));
    ASSERT_EQ(rows.size(), 2);

    // Both layers of the nested optional must be set for v's result, which carries a log.
    const std::optional<std::optional<KeptRun>> kept = store->keptRun(rows[0].best.id);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(kept->has_value());
    const KeptRun &run = **kept;
    EXPECT_EQ(run.result.id, rows[0].best.id);
    EXPECT_EQ(run.result.submission.name, QStringLiteral("v"));
    EXPECT_EQ(run.result.submission.point, 200);
    EXPECT_EQ(run.result.verdict, Verdict::Verified);
    EXPECT_EQ(run.keyLog, everyByte(300));
    EXPECT_EQ(run.spelling, verified.spelling);

    // rows[1] is u, stored without a log; the second id is larger than both stored ids. Each read
    // must succeed yet give no run.
    for (const qint64 id : {rows[1].best.id, rows[0].best.id + rows[1].best.id + 100}) {
        const std::optional<std::optional<KeptRun>> none = store->keptRun(id);
        ASSERT_TRUE(none.has_value()) << id;
        EXPECT_FALSE(none->has_value()) << id;
    }
}

// --- schema versions ---

// The number of the last schema step a database has taken, as the program keeps it;
// std::nullopt when it keeps none (a database from before the numbers).
std::optional<int> schemaVersion(Backend backend, const QString &url)
{
    std::optional<int> version;
    if (backend == Backend::Sqlite) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_open(url.toUtf8().constData(), &db) == SQLITE_OK
            && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) != 0)
            version = sqlite3_column_int(statement, 0);
        // sqlite3_finalize and sqlite3_close both accept null, so the cleanup runs whichever step
        // failed.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return version;
    }
    PGconn *connection = PQconnectdb(url.toUtf8().constData());
    // Without a schema_version table the query fails and version stays empty; any count of rows
    // other than one counts as no version too.
    PGresult *result = PQexec(connection, "SELECT version FROM schema_version");
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
        version = QByteArray(PQgetvalue(result, 0, 0)).toInt();
    PQclear(result);
    PQfinish(connection);
    return version;
}

// Makes the database look as one that a program wrote: of that schema version, or
// from before the numbers when std::nullopt.
bool setSchemaVersion(Backend backend, const QString &url, std::optional<int> version)
{
    if (backend == Backend::Sqlite) {
        sqlite3 *db = nullptr;
        // SQLite keeps the number in user_version, where 0 stands for none.
        const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version.value_or(0));
        const bool set = sqlite3_open(url.toUtf8().constData(), &db) == SQLITE_OK
            && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return set;
    }
    // PostgreSQL keeps the number in the one row of schema_version; no version means the table is
    // dropped.
    const QByteArray sql = version ? "UPDATE schema_version SET version = " + QByteArray::number(*version)
                                   : QByteArray("DROP TABLE schema_version");
    PGconn *connection = PQconnectdb(url.toUtf8().constData());
    PGresult *result = PQexec(connection, sql.constData());
    const bool set = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(connection);
    return set;
}

// Version 1 comes before verdicts and key logs, version 2 has key logs without spelling, and
// version 3 adds the spelling, as the upgrade tests below set up.
constexpr int kNewestSchema = 3;

// Takes a database back to schema version 1, as the program before verdicts left it:
// no verdicts, no verified ranking, no key logs.
bool backToFirstSchema(Backend backend, const QString &url)
{
    // Removes what verdicts added: the key_logs and verified_bests tables, the verdict index and
    // two columns of registrations. Each engine runs the whole script in one call; PQexec runs
    // several statements as one transaction and reports the status of the last one.
    const char *const steps = "DROP TABLE key_logs; DROP TABLE verified_bests; DROP INDEX registrations_by_verdict;"
                              " ALTER TABLE registrations DROP COLUMN verdict;"
                              " ALTER TABLE registrations DROP COLUMN held_reason;";
    if (backend == Backend::Sqlite) {
        sqlite3 *db = nullptr;
        const bool done = sqlite3_open(url.toUtf8().constData(), &db) == SQLITE_OK
            && sqlite3_exec(db, steps, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        // The number is set to 1 only after the tables are gone, so the database looks as the
        // first program left it.
        return done && setSchemaVersion(backend, url, 1);
    }
    PGconn *connection = PQconnectdb(url.toUtf8().constData());
    PGresult *result = PQexec(connection, steps);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(connection);
    return done && setSchemaVersion(backend, url, 1);
}

class SchemaVersionTest : public testing::TestWithParam<Backend>
{
protected:
    // Every test starts from a database that the current program created, holding a's 100 in
    // kNormal, so an upgrade can be seen to keep its rows.
    void SetUp() override
    {
        ASSERT_TRUE(database.isReady()) << database.error().toStdString();
        std::unique_ptr<RankingStore> store = database.open();
        ASSERT_NE(store, nullptr);
        // The store is closed when SetUp returns, before any test alters the schema under it.
        ASSERT_EQ(store->add(makeRegistration(QStringLiteral("a"), kNormal, 100, 1)), 1);
    }

    TestDatabase database{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Sqlite, SchemaVersionTest, testing::Values(Backend::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgresql, SchemaVersionTest, testing::Values(Backend::Postgresql));

TEST_P(SchemaVersionTest, ANewDatabaseHasTheNewestVersion)
{
    EXPECT_EQ(schemaVersion(GetParam(), database.url()), kNewestSchema);
}

TEST_P(SchemaVersionTest, ADatabaseFromBeforeTheVersionsIsTakenUpWithItsRegistrations)
{
    // Such a database has the tables of the first version.
    ASSERT_TRUE(backToFirstSchema(GetParam(), database.url()));
    // Dropping the number as well makes it a database from before any numbering.
    ASSERT_TRUE(setSchemaVersion(GetParam(), database.url(), std::nullopt));
    ASSERT_EQ(schemaVersion(GetParam(), database.url()), std::nullopt);

    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);
    // Opening upgrades the database all the way to kNewestSchema.
    EXPECT_EQ(schemaVersion(GetParam(), database.url()), kNewestSchema);
    EXPECT_EQ(store->count(), 1);
    // b's 200 beats the kept a's 100, so place 1 shows that the old row still ranks.
    EXPECT_EQ(store->add(makeRegistration(QStringLiteral("b"), kNormal, 200, 2)), 1);
}

TEST_P(SchemaVersionTest, ADatabaseOfTheFirstVersionKeepsItsResultsAsUnverified)
{
    ASSERT_TRUE(backToFirstSchema(GetParam(), database.url()));
    ASSERT_EQ(schemaVersion(GetParam(), database.url()), 1);

    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(schemaVersion(GetParam(), database.url()), kNewestSchema);
    const QList<ReceivedResult> before = readOrFail(store->history(QStringLiteral("a")));
    ASSERT_EQ(before.size(), 1);
    // Results from before verdicts come through the upgrade as Unverified, so they rank in All but
    // not in Verified.
    EXPECT_EQ(before.front().verdict, Verdict::Unverified);
    EXPECT_EQ(readOrFail(store->ranking(kNormal, 10, Ranked::All)).size(), 1);
    EXPECT_TRUE(readOrFail(store->ranking(kNormal, 10, Ranked::Verified)).isEmpty());

    ReceivedResult verified = makeRegistration(QStringLiteral("b"), kNormal, 50, 2);
    verified.verdict = Verdict::Verified;
    verified.keyLog = QByteArrayLiteral("\x01\x02");
    // b's verified 50 is second in All behind a's 100, and it is the only verified row.
    EXPECT_EQ(store->add(verified), 2);
    const QList<RankingRow> rows = readOrFail(store->ranking(kNormal, 10, Ranked::Verified));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(store->keyLog(rows.front().best.id), verified.keyLog);
}

// A database of the second version has key logs without their spelling: they are kept,
// with none.
TEST_P(SchemaVersionTest, ADatabaseOfTheSecondVersionKeepsItsLogsWithoutSpelling)
{
    std::optional<qint64> id;
    {
        // The store lives only in this block, so it is closed before its schema is altered.
        std::unique_ptr<RankingStore> store = database.open();
        ASSERT_NE(store, nullptr);
        ReceivedResult verified = makeRegistration(QStringLiteral("b"), kNormal, 50, 2);
        verified.verdict = Verdict::Verified;
        verified.keyLog = QByteArrayLiteral("\x01\x02");
        verified.spelling = QStringLiteral("zi=1");
        ASSERT_EQ(store->add(verified), 2);
        id = readOrFail(store->history(QStringLiteral("b"))).value(0).id;
    }
    // Dropping the spelling column leaves the stored key log without a spelling, as version 2 had
    // it.
    const char *const back = "ALTER TABLE key_logs DROP COLUMN spelling";
    bool done = false;
    if (GetParam() == Backend::Sqlite) {
        sqlite3 *db = nullptr;
        done = sqlite3_open(database.url().toUtf8().constData(), &db) == SQLITE_OK
            && sqlite3_exec(db, back, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
    } else {
        PGconn *connection = PQconnectdb(database.url().toUtf8().constData());
        PGresult *result = PQexec(connection, back);
        done = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        PQfinish(connection);
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(setSchemaVersion(GetParam(), database.url(), 2));

    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(schemaVersion(GetParam(), database.url()), kNewestSchema);
    // id was set in the block above, whose ASSERTs end the test before this point if it was not.
    const std::optional<std::optional<KeptRun>> kept = store->keptRun(*id);
    ASSERT_TRUE(kept.has_value() && kept->has_value());
    EXPECT_EQ((*kept)->keyLog, QByteArrayLiteral("\x01\x02"));
    // The kept log comes through the upgrade with an empty spelling.
    EXPECT_EQ((*kept)->spelling, QString());
}

TEST_P(SchemaVersionTest, ANewerDatabaseIsRefusedAndLeftAsItIs)
{
    // One step past the newest version the program knows.
    ASSERT_TRUE(setSchemaVersion(GetParam(), database.url(), kNewestSchema + 1));
    QString error;
    EXPECT_EQ(openStore(database.url(), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("newer"))) << error.toStdString();
    // The refused database keeps its number: the failed open neither upgrades nor lowers it.
    EXPECT_EQ(schemaVersion(GetParam(), database.url()), kNewestSchema + 1);
}

// --- reading ---

// A read that fails says so, rather than give an empty ranking, an empty history or a
// count of 0 that the pages would show as the truth.
TEST(SqliteStoreRead, FailedReadsGiveNothing)
{
    // SQLite only: its file can be changed from a second connection while the store holds it open.
    const TestDatabase database(Backend::Sqlite);
    const std::unique_ptr<RankingStore> store = database.open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->add(makeRegistration(QStringLiteral("a"), kNormal, 100, 1)), 1);
    ASSERT_EQ(store->count(), 1);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.url().toUtf8().constData(), &db), SQLITE_OK);
    // Dropping both tables makes every later read by the store fail.
    const int dropped = sqlite3_exec(db, "DROP TABLE best_results; DROP TABLE registrations", nullptr, nullptr, nullptr);
    // Closed before the ASSERT, so the handle is released even if the drop failed.
    sqlite3_close(db);
    ASSERT_EQ(dropped, SQLITE_OK);

    // Each read gives std::nullopt, not 0 or an empty list.
    EXPECT_EQ(store->count(), std::nullopt);
    EXPECT_EQ(store->ranking(kNormal, 10), std::nullopt);
    EXPECT_EQ(store->history(QStringLiteral("a")), std::nullopt);
}

} // namespace
