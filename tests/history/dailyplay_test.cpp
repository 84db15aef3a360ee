/*
 * Checks the daily-play logic: the splitmix64 generator and its unbiased below(), the seeded
 * randomDraw of records, the date-derived seed and the daily challenge, streak counting, writing
 * and reading question files, listing and loading the practice library, the days-done table of
 * HistoryStore, and DailyCourses, which ties these to a game folder. Most tests work on in-memory
 * CourseRecord lists built by library() or written out by hand. The file tests each own a
 * TempFolder, so no test sees another's files. The parameterised suites pass caseName as the name
 * generator for their instantiated cases.
 */
#include "history/dailycourses.h"
#include "history/dailyplay.h"
#include "history/historystore.h"

#include "common/shiftjis.h"

#include "casename.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace History;

namespace {

// n records whose romaji grow from 1 key by one each, cycling through lengths 1 .. 80.
std::vector<CourseRecord> library(int n)
{
    std::vector<CourseRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(CourseRecord{QStringLiteral("文%1").arg(i), QString(1 + i % 80, u'a')});
    return records;
}

// Duplicates collapse and order is lost, so the set's size counts distinct sentences, and two
// draws can be compared regardless of their order.
std::set<QString> sentences(const std::vector<CourseRecord> &records)
{
    std::set<QString> set;
    for (const CourseRecord &record : records)
        set.insert(record.sentence);
    return set;
}

// The generator's outputs are those of the published splitmix64: a day's challenge must
// not change with the platform or a later version.
TEST(SplitMix64, GivesThePublishedSequence)
{
    // Each next() advances the state, so these checks cover the first three outputs of seed 0 in
    // order, and then five outputs of a second seed.
    SplitMix64 fromZero(0);
    EXPECT_EQ(fromZero.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(fromZero.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(fromZero.next(), 0x06C45D188009454Full);
    SplitMix64 other(1234567);
    for (const quint64 expected : {6457827717110365317ull, 3203168211198807973ull, 9817491932198370423ull,
                                   4593380528125082431ull, 16408922859458223821ull})
        EXPECT_EQ(other.next(), expected);
}

// One bound for below(); name labels the instantiated case.
struct BelowCase
{
    const char *name;
    quint64 bound;
};

class SplitMix64Below : public testing::TestWithParam<BelowCase>
{
};

// Every number under the bound comes up, about as often as the others, and none at or
// above it.
TEST_P(SplitMix64Below, DrawsEveryNumberUnderTheBoundAlike)
{
    const quint64 bound = GetParam().bound;
    SplitMix64 random(42);
    // Only the first eight values get a slot: bound 3 gives three slots, while bounds 1000 and
    // 2^63 + 1 give eight, and values above those are only range-checked.
    std::vector<int> seen(std::size_t(std::min<quint64>(bound, 8)), 0);
    const int draws = 8000;
    for (int i = 0; i < draws; ++i) {
        const quint64 value = random.below(bound);
        ASSERT_LT(value, bound);
        if (value < seen.size())
            ++seen[std::size_t(value)];
    }
    // Spread is checked only for bounds up to 8. For bound 7, 8000 / 7 = 1142 in integer
    // arithmetic, so each count must lie strictly between 913 and 1370; for bound 1 the single
    // count, 8000, must lie between 6400 and 9600.
    if (bound <= 8) {
        for (const int count : seen) {
            EXPECT_GT(count, draws / int(bound) * 8 / 10);
            EXPECT_LT(count, draws / int(bound) * 12 / 10);
        }
    }
}

// The cases run from bound 1, where every draw must be 0, through small bounds whose spread is
// checked, to large bounds that are only range-checked.
INSTANTIATE_TEST_SUITE_P(Bounds, SplitMix64Below,
                         testing::Values(BelowCase{"One", 1}, BelowCase{"Two", 2}, BelowCase{"Three", 3},
                                         BelowCase{"Seven", 7}, BelowCase{"Thousand", 1000},
                                         // 2^63 + 1: nearly half of all outputs are drawn again.
                                         BelowCase{"AboveHalfOfTheRange", (1ull << 63) + 1}),
                         caseName);

// Where the plain remainder would favour the low half: 2^64 - 2^62 leaves every output
// under 2^62 twice as likely by a remainder. The draw gives the low quarter its fair
// third, not a half.
TEST(SplitMix64, BelowHasNoModuloBias)
{
    // The bound is 3·2^62, so values under 2^62 are a third of the range. The window of 1680 to
    // 2340 low draws out of 6000 brackets the fair 2000 and excludes the 3000 that a plain
    // remainder would give.
    const quint64 bound = (1ull << 63) + (1ull << 62);
    SplitMix64 random(7);
    int low = 0;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i)
        low += random.below(bound) < (1ull << 62) ? 1 : 0;
    EXPECT_GT(low, draws * 28 / 100);
    EXPECT_LT(low, draws * 39 / 100);
}

// The number of records in the source, the count asked for, and the size the draw must have.
struct DrawCase
{
    const char *name;
    int available;
    int count;
    int expected;
};

class RandomDraw : public testing::TestWithParam<DrawCase>
{
};

TEST_P(RandomDraw, DrawsDistinctRecordsOfTheSourceUpToWhatItHolds)
{
    const DrawCase &c = GetParam();
    const std::vector<CourseRecord> records = library(c.available);
    // The seeds 0, 1 and all ones cover both ends of the seed range; for each, the draw must have
    // the right size, hold no duplicates, come from the source and repeat exactly.
    for (const quint64 seed : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
        const std::vector<CourseRecord> drawn = randomDraw(records, c.count, seed);
        ASSERT_EQ(int(drawn.size()), c.expected);
        // library() gives unique sentences, so a set as large as the draw proves that no record
        // was drawn twice.
        const std::set<QString> distinct = sentences(drawn);
        EXPECT_EQ(int(distinct.size()), c.expected);
        for (const CourseRecord &record : drawn)
            EXPECT_NE(std::find(records.begin(), records.end(), record), records.end());
        // The same source, count and seed give the same records in the same order.
        EXPECT_EQ(randomDraw(records, c.count, seed), drawn);
    }
}

// A count above the source size is clipped to it; a zero or negative count and an empty source
// each give an empty draw.
INSTANTIATE_TEST_SUITE_P(Counts, RandomDraw,
                         testing::Values(DrawCase{"FewerThanTheSource", 100, 15, 15},
                                         DrawCase{"AsManyAsTheSource", 15, 15, 15},
                                         DrawCase{"MoreThanTheSourceGivesAllOfIt", 9, 15, 9},
                                         DrawCase{"None", 40, 0, 0}, DrawCase{"NegativeIsNone", 40, -3, 0},
                                         DrawCase{"EmptySource", 0, 15, 0}),
                         caseName);

TEST(RandomDraw, OrderAndChoiceChangeWithTheSeed)
{
    const std::vector<CourseRecord> records = library(100);
    // The set holds ordered sentence lists, so 20 entries means that no two of the seeds 0 to 19
    // gave the same course, counting order.
    std::set<std::vector<QString>> courses;
    for (quint64 seed = 0; seed < 20; ++seed) {
        std::vector<QString> course;
        for (const CourseRecord &record : randomDraw(records, 15, seed))
            course.push_back(record.sentence);
        courses.insert(course);
    }
    EXPECT_EQ(courses.size(), 20u);
    // A whole source drawn is shuffled, not left in file order.
    EXPECT_NE(randomDraw(records, 100, 3), records);
}

struct SeedCase
{
    const char *name;
    QDate day;
    quint64 seed;
};

class DailySeed : public testing::TestWithParam<SeedCase>
{
};

TEST_P(DailySeed, IsTheDateAsYearMonthDay)
{
    // The seed is the date as the decimal number year·10000 + month·100 + day; for example,
    // 2028-02-29 gives 20280229.
    EXPECT_EQ(dailySeed(GetParam().day), GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P(Days, DailySeed,
                         testing::Values(SeedCase{"Ordinary", QDate(2026, 12, 13), 20261213},
                                         SeedCase{"LeapDay", QDate(2028, 2, 29), 20280229},
                                         SeedCase{"NewYear", QDate(2027, 1, 1), 20270101}),
                         caseName);

TEST(DailyChallenge, SameDayGivesTheSameRecordsAndEachDayDiffersFromTheDayBefore)
{
    const std::vector<CourseRecord> records = library(300);
    // Two years across a leap day, every month end and a year end.
    const QDate first(2027, 12, 1);
    // The day before the range gives the first day a predecessor to differ from.
    std::vector<CourseRecord> before = dailyChallenge(records, first.addDays(-1));
    for (QDate day = first; day <= QDate(2029, 12, 31); day = day.addDays(1)) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const std::vector<CourseRecord> today = dailyChallenge(records, day);
        ASSERT_EQ(today.size(), std::size_t(kDailyRecords));
        EXPECT_EQ(dailyChallenge(records, day), today);
        // Compared as sets, so two consecutive days must not draw the same records, even in
        // another order.
        EXPECT_NE(sentences(today), sentences(before));
        before = today;
    }
}

TEST(DailyChallenge, FitsTheScreenAndRunsFromFewestKeysUp)
{
    const std::vector<CourseRecord> records = library(300);
    for (const QDate day : {QDate(2026, 12, 31), QDate(2027, 1, 1), QDate(2028, 2, 29)}) {
        const std::vector<CourseRecord> challenge = dailyChallenge(records, day);
        ASSERT_EQ(challenge.size(), std::size_t(kDailyRecords));
        EXPECT_EQ(sentences(challenge).size(), std::size_t(kDailyRecords));
        // Every record is within kDailyMaxKeys keys, and the key counts never decrease along the
        // list.
        for (std::size_t i = 0; i < challenge.size(); ++i) {
            EXPECT_LE(keyCount(challenge[i]), kDailyMaxKeys);
            if (i > 0) {
                EXPECT_LE(keyCount(challenge[i - 1]), keyCount(challenge[i]));
            }
        }
    }
}

// What every player gets on one day from a fixed library: the selection is part of the
// game, and a change of it would give two players of one day different challenges.
TEST(DailyChallenge, FixedLibraryGivesTheKnownChallenge)
{
    // Key counts are 1 + (i·7) mod 50; for example, i = 8 gives 1 + 56 mod 50 = 7 keys. Each
    // sentence is its index, so the expected list below is a list of indices.
    std::vector<CourseRecord> records;
    for (int i = 0; i < 40; ++i)
        records.push_back(CourseRecord{QString::number(i), QString(1 + (i * 7) % 50, u'k')});
    std::vector<QString> chosen;
    for (const CourseRecord &record : dailyChallenge(records, QDate(2026, 12, 13)))
        chosen.push_back(record.sentence);
    std::vector<QString> expected;
    for (const int i : {36, 15, 1, 37, 30, 38, 24, 3, 32, 11, 4, 26, 5, 13, 28})
        expected.push_back(QString::number(i));
    EXPECT_EQ(chosen, expected);
}

TEST(DailyChallenge, SmallLibraryGivesAllThatFitsAndSkipsTooLongOrEmptyRecords)
{
    // The over-long record and the empty one are dropped. The two 7-key records and the one with
    // exactly kDailyMaxKeys keys remain, and all three are returned, sorted by key count.
    std::vector<CourseRecord> records = {
        {QStringLiteral("長い"), QString(kDailyMaxKeys + 1, u'a')},
        {QStringLiteral("ちょうど"), QString(kDailyMaxKeys, u'a')},
        {QStringLiteral("空"), QString()},
        {QStringLiteral("短い"), QStringLiteral("mijikai")},
        {QStringLiteral("同じ長さ"), QStringLiteral("onajina")},
    };
    const std::vector<CourseRecord> challenge = dailyChallenge(records, QDate(2027, 3, 1));
    ASSERT_EQ(challenge.size(), 3u);
    // Records of as many keys keep their library order.
    EXPECT_EQ(challenge[0].sentence, QStringLiteral("短い"));
    EXPECT_EQ(challenge[1].sentence, QStringLiteral("同じ長さ"));
    EXPECT_EQ(challenge[2].sentence, QStringLiteral("ちょうど"));
    // An empty library gives an empty challenge rather than a failure.
    EXPECT_TRUE(dailyChallenge({}, QDate(2027, 3, 1)).empty());
}

struct StreakCase
{
    const char *name;
    QDate today;
    std::vector<QDate> done;
    int streak;
};

class DailyStreak : public testing::TestWithParam<StreakCase>
{
};

TEST_P(DailyStreak, CountsTheDaysInARowToTodayOrYesterday)
{
    const StreakCase &c = GetParam();
    // The done days may arrive unordered and repeated. Counting starts at today if it is done,
    // else at yesterday, and goes back until a day is missing. For example, done 12-09, 12-10,
    // 12-12 and 12-13 with today 12-13 counts 13 and 12, stops at the missing 11, and gives 2.
    EXPECT_EQ(dailyStreak(c.done, c.today), c.streak);
}

INSTANTIATE_TEST_SUITE_P(
    Days, DailyStreak,
    testing::Values(
        StreakCase{"NothingDone", QDate(2026, 12, 13), {}, 0},
        StreakCase{"TodayOnly", QDate(2026, 12, 13), {QDate(2026, 12, 13)}, 1},
        StreakCase{"YesterdayWhileTodayIsOpen", QDate(2026, 12, 13), {QDate(2026, 12, 12)}, 1},
        StreakCase{"ThreeDaysToToday",
                   QDate(2026, 12, 13),
                   {QDate(2026, 12, 11), QDate(2026, 12, 12), QDate(2026, 12, 13)},
                   3},
        StreakCase{"TwoDaysToYesterday", QDate(2026, 12, 13), {QDate(2026, 12, 11), QDate(2026, 12, 12)}, 2},
        StreakCase{"MissedYesterdayResets", QDate(2026, 12, 13), {QDate(2026, 12, 10), QDate(2026, 12, 11)}, 0},
        StreakCase{"GapBeforeTodayCountsFromTheGap",
                   QDate(2026, 12, 13),
                   {QDate(2026, 12, 9), QDate(2026, 12, 10), QDate(2026, 12, 12), QDate(2026, 12, 13)},
                   2},
        StreakCase{"AcrossTheMonthEnd",
                   QDate(2026, 12, 1),
                   {QDate(2026, 11, 29), QDate(2026, 11, 30), QDate(2026, 12, 1)},
                   3},
        StreakCase{"AcrossTheYearEnd",
                   QDate(2027, 1, 1),
                   {QDate(2026, 12, 30), QDate(2026, 12, 31), QDate(2027, 1, 1)},
                   3},
        StreakCase{"AcrossTheLeapDay",
                   QDate(2028, 3, 1),
                   {QDate(2028, 2, 28), QDate(2028, 2, 29), QDate(2028, 3, 1)},
                   3},
        StreakCase{"FebruaryTwentyEighthToMarchInACommonYear",
                   QDate(2027, 3, 1),
                   {QDate(2027, 2, 28), QDate(2027, 3, 1)},
                   2},
        StreakCase{"MissedLeapDayResets", QDate(2028, 3, 1), {QDate(2028, 2, 28), QDate(2028, 3, 1)}, 1},
        StreakCase{"UnorderedAndRepeated",
                   QDate(2026, 12, 13),
                   {QDate(2026, 12, 13), QDate(2026, 12, 11), QDate(2026, 12, 12), QDate(2026, 12, 13)},
                   3},
        // A clock put back leaves days after today in the history: they do not count.
        StreakCase{"LaterDaysDoNotCount", QDate(2026, 12, 13), {QDate(2026, 12, 14), QDate(2026, 12, 15)}, 0}),
    caseName);

TEST(QuestionFileBytes, AreShiftJisLinesEndedByCrLfWithTheEndMarker)
{
    // The second romaji holds a comma, so it must be written quoted; every line, the 終わり,owari end
    // line included, ends in CR LF.
    const std::vector<CourseRecord> records = {{QStringLiteral("春が来た"), QStringLiteral("harugakita")},
                                               {QStringLiteral("東京、大阪"), QStringLiteral("toukyou,oosaka")}};
    const QByteArray bytes = questionFileBytes(records);
    const QByteArray expected = ShiftJis::encode(QStringLiteral("春が来た,harugakita\r\n東京、大阪,\"toukyou,oosaka\"\r\n"
                                                                "終わり,owari\r\n"))
                                    .value();
    EXPECT_EQ(bytes, expected);
}

TEST(QuestionFileBytes, ReadBackAsTheRecordsWrittenInEitherEncoding)
{
    TempFolder folder;
    // The first case has commas in both the sentence and the romaji, so quoting must survive the
    // round trip.
    const std::vector<std::vector<CourseRecord>> cases = {
        {{QStringLiteral("春が来た"), QStringLiteral("harugakita")},
         {QStringLiteral("えっ、そうなの, 本当"), QStringLiteral("e,sounano")}},
        // No Shift-JIS form for 𠮷: the file is UTF-8, which the reader takes too.
        {{QStringLiteral("𠮷野家"), QStringLiteral("yosinoya")}, {QStringLiteral("一"), QStringLiteral("iti")}},
    };
    for (const std::vector<CourseRecord> &records : cases) {
        // Both cases write to the same path, so the second file replaces the first.
        const QString path = folder.file(QStringLiteral("out/course.txt"));
        ASSERT_TRUE(writeQuestionFile(records, path));
        QString error;
        // error is passed in so that, if the comparison fails, the reader's reason is printed with
        // it.
        EXPECT_EQ(readCourseRecords(path, &error), records) << qPrintable(error);
    }
}

TEST(PracticeLibrary, FilesAreOrderedByTheirUtf8BytesAndOnlyTextFilesCount)
{
    TempFolder folder;
    // ｱ (U+FF71) comes before 𠮷 (U+20BB7) in UTF-8, after it in UTF-16.
    for (const QString &name : {QStringLiteral("b.txt"), QStringLiteral("𠮷.txt"), QStringLiteral("a.txt"),
                                QStringLiteral("Z.txt"), QStringLiteral("ｱ.txt"), QStringLiteral("かな.txt"),
                                QStringLiteral("notes.md")})
        folder.write(QStringLiteral("lib/") + name, "x");
    // Only .txt files are listed, so notes.md is left out. The order follows the bytes of the
    // UTF-8 names, so the uppercase Z.txt precedes a.txt, and the kana and fullwidth names come
    // after all the ASCII ones.
    QStringList names;
    for (const QString &path : practiceLibraryFiles(folder.file(QStringLiteral("lib"))))
        names.append(QFileInfo(path).fileName());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Z.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                  QStringLiteral("かな.txt"), QStringLiteral("ｱ.txt"), QStringLiteral("𠮷.txt")}));
}

TEST(PracticeLibrary, RecordsFollowTheFilesInOrderAndFilesThatDoNotLoadAreLeftOut)
{
    TempFolder folder;
    // b.txt is a valid course, a.txt ends with a bare 終わり line and still loads, and c.txt has no
    // end line, only a sentence that begins with 終わり. The expected records come from a.txt and
    // then b.txt, while c.txt adds nothing.
    folder.write(QStringLiteral("lib/b.txt"), ShiftJis::encode(QStringLiteral("三,san\r\n終わり,owari\r\n")).value());
    folder.write(QStringLiteral("lib/a.txt"),
                 ShiftJis::encode(QStringLiteral("一,iti\r\n二,ni\r\n終わり\r\n")).value());
    folder.write(QStringLiteral("lib/c.txt"), ShiftJis::encode(QStringLiteral("終わりのない,owarinonai\r\n")).value());
    const std::vector<CourseRecord> records = libraryRecords(folder.file(QStringLiteral("lib")));
    const std::vector<CourseRecord> expected = {
        {QStringLiteral("一"), QStringLiteral("iti")},
        {QStringLiteral("二"), QStringLiteral("ni")},
        {QStringLiteral("三"), QStringLiteral("san")},
    };
    EXPECT_EQ(records, expected);
    // A folder that does not exist gives no records.
    EXPECT_TRUE(libraryRecords(folder.file(QStringLiteral("none"))).empty());
}

TEST(DailyDone, DaysAreKeptOnceAndReadBackInOrderByTheNextGame)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("history.db"));
    {
        // The first store is destroyed at the end of this block, before a second store opens the
        // same file, so the days are read back through a fresh store.
        HistoryStore store(path);
        const std::optional<std::vector<QDate>> none = store.dailyDoneDays();
        ASSERT_TRUE(none) << qPrintable(store.error());
        EXPECT_TRUE(none->empty());
        // 13 December is marked twice; the file keeps it once, and dailyDoneDays returns the days
        // in ascending order.
        for (const QDate day : {QDate(2026, 12, 13), QDate(2026, 12, 11), QDate(2026, 12, 13)})
            EXPECT_TRUE(store.markDailyDone(day)) << qPrintable(store.error());
    }
    HistoryStore again(path);
    EXPECT_EQ(again.dailyDoneDays(), (std::vector<QDate>{QDate(2026, 12, 11), QDate(2026, 12, 13)}));
}

// The daily-play files of a portable copy: the courses from data/, the library from
// data/practice, the written courses beside setting.ini.
class DailyCoursesTest : public testing::Test
{
protected:
    // normal.txt holds three records, long.txt holds thirty of 1 + i·3 keys (1, 4, 7, … 88), and
    // short.txt holds one.
    void SetUp() override
    {
        folder.write(QStringLiteral("data/normal.txt"),
                     ShiftJis::encode(QStringLiteral("一,iti\r\n二,ni\r\n三,san\r\n終わり,owari\r\n")).value());
        QString library;
        for (int i = 0; i < 30; ++i)
            library += QStringLiteral("文%1,%2\r\n").arg(i).arg(QString(1 + i * 3, u'a'));
        folder.write(QStringLiteral("data/practice/long.txt"),
                     ShiftJis::encode(library + QStringLiteral("終わり,owari\r\n")).value());
        folder.write(QStringLiteral("data/practice/short.txt"),
                     ShiftJis::encode(QStringLiteral("犬,inu\r\n終わり,owari\r\n")).value());
    }

    TempFolder folder;
    // It is declared after folder, so folder exists when GameFiles takes its path. It is built
    // before SetUp writes the files, yet the tests see those files, so DailyCourses reads the
    // folder after construction.
    DailyCourses courses{GameFiles(folder.path())};
};

TEST_F(DailyCoursesTest, SourcesAreTheBuiltInCoursesThenTheLibrary)
{
    QStringList ids;
    for (const DailyCourses::Source &source : courses.sources())
        ids.append(source.id);
    // The four built-in ids come first in a fixed order, even though only normal.txt exists,
    // followed by the library files in name order.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
                                QStringLiteral("mania"), QStringLiteral("long.txt"), QStringLiteral("short.txt")}));
    EXPECT_EQ(courses.sourcePath(*courses.source(QStringLiteral("short.txt"))),
              folder.file(QStringLiteral("data/practice/short.txt")));
    // An unknown id gives an empty result that tests false.
    EXPECT_FALSE(courses.source(QStringLiteral("missing.txt")));
}

TEST_F(DailyCoursesTest, RandomCourseIsWrittenBesideTheSettingsFromItsSource)
{
    // Asks for 15 records from a source that has 3, so the written course holds all 3.
    const DailyCourses::Made made = courses.makeRandom(*courses.source(QStringLiteral("normal")), 15, 5);
    ASSERT_EQ(made.path, folder.file(QStringLiteral("random.txt"))) << qPrintable(made.error);
    EXPECT_EQ(made.records, 3);
    const std::vector<CourseRecord> played = readCourseRecords(made.path);
    // Compared as a set, because the draw shuffles the order.
    EXPECT_EQ(sentences(played), (std::set<QString>{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));

    // special has no file in the folder, so nothing is written and error gives the reason.
    const DailyCourses::Made none = courses.makeRandom(*courses.source(QStringLiteral("special")), 15, 5);
    EXPECT_TRUE(none.path.isEmpty());
    EXPECT_FALSE(none.error.isEmpty());
}

TEST_F(DailyCoursesTest, DailyCourseIsTheDaysChallengeOfTheWholeLibrary)
{
    const QDate day(2027, 1, 1);
    const DailyCourses::Made made = courses.makeDaily(day);
    ASSERT_EQ(made.path, folder.file(QStringLiteral("daily.txt"))) << qPrintable(made.error);
    // The expectation is computed from the same library and day, so this checks the wiring and the
    // file round trip rather than a fixed selection.
    const std::vector<CourseRecord> expected =
        dailyChallenge(libraryRecords(folder.file(QStringLiteral("data/practice"))), day);
    EXPECT_EQ(int(expected.size()), kDailyRecords);
    EXPECT_EQ(readCourseRecords(made.path), expected);
}

TEST_F(DailyCoursesTest, DailyCourseWithoutALibraryIsNotWritten)
{
    // Without data/practice there is no library: makeDaily must report an error and leave no
    // daily.txt behind.
    QDir(folder.file(QStringLiteral("data/practice"))).removeRecursively();
    const DailyCourses::Made made = courses.makeDaily(QDate(2027, 1, 1));
    EXPECT_TRUE(made.path.isEmpty());
    EXPECT_FALSE(made.error.isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("daily.txt")));
}

TEST_F(DailyCoursesTest, DaysDoneComeFromTheHistoryBesideTheSettings)
{
    // No history.db exists yet, so the list starts empty; the first mark creates the file beside
    // the settings.
    EXPECT_EQ(courses.doneDays(), std::vector<QDate>{});
    ASSERT_TRUE(courses.markDailyDone(QDate(2026, 12, 13)));
    ASSERT_TRUE(courses.markDailyDone(QDate(2026, 12, 12)));
    EXPECT_EQ(courses.doneDays(), (std::vector<QDate>{QDate(2026, 12, 12), QDate(2026, 12, 13)}));
    EXPECT_TRUE(folder.exists(QStringLiteral("history.db")));
}

} // namespace
