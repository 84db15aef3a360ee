/*
 * Checks History::analyse against figures worked out by hand: each test builds runs with
 * RunBuilder, passes them to analyse, looks up a unit's or key's figures in the Analysis and
 * compares them. A table of cases covers per-unit counts, miss rates and medians. Further tests
 * cover confusions and their wording by describe, per-key figures, ranking by recency-weighted
 * miss rate and slowness, per-course progress with bests, and empty input. PrintTo and caseName
 * give each table case its own name in test output.
 */
#include "history/analysis.h"
#include "casename.h"
#include "runbuilder.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace History;
using namespace Qt::StringLiterals;

namespace {

using Miss = RunBuilder::Miss;

// Returns the first unit whose text matches, or null; tests assert on it before dereferencing. The
// pointer points into analysis.units, so it is valid only while that Analysis lives.
const UnitFigures *findUnit(const Analysis &analysis, const QString &name)
{
    for (const UnitFigures &unit : analysis.units)
        if (unit.unit == name)
            return &unit;
    return nullptr;
}

// Same search over keyFigures, matched by the expected key.
const KeyFigures *findKey(const Analysis &analysis, QChar key)
{
    for (const KeyFigures &figures : analysis.keyFigures)
        if (figures.key == key)
            return &figures;
    return nullptr;
}

// The figures of one unit in runs built by hand, worked out on paper.
struct UnitCase
{
    const char *name;
    // A function rather than a built vector, so a case such as CountDownKeysIgnored can edit the
    // built run before handing it over.
    std::function<std::vector<RunRecord>()> runs;
    const char16_t *unit;
    // missRate is checked as misses / typed, so every case needs typed above zero.
    int typed;
    int misses;
    // Zero where the unit has no timed first key, as in SentenceFirstDelayNotTimed.
    double medianFirstKeyMs;
    double medianThroughMs;
};

void PrintTo(const UnitCase &c, std::ostream *os)
{
    *os << c.name;
}

const UnitCase kUnitCases[] = {
    // tu three times, every key of a place after the same delay: first keys 200, 400,
    // 300 (median 300); through 200, 400 + 400 with the y before the u, 300 (median 300).
    {"MissRateAndMedians",
     [] {
         return std::vector{RunBuilder()
                                .sentence(900)
                                .unit(u"あ"_s, u"a"_s, 100)
                                .unit(u"つ"_s, u"tu"_s, 200)
                                .unit(u"ん"_s, u"n"_s, 100)
                                .unit(u"つ"_s, u"tu"_s, 400, {{1, u'y'}})
                                .unit(u"ん"_s, u"n"_s, 100)
                                .unit(u"つ"_s, u"tu"_s, 300)
                                .build()};
     },
     u"つ", 3, 1, 300, 300},
    // Even counts take the middle two: first keys 200 and 400 (the wrong l is the first
    // key), through 200 and 800.
    {"EvenCountAveragesTheMiddleTwo",
     [] {
         return std::vector{RunBuilder()
                                .sentence(900)
                                .unit(u"あ"_s, u"a"_s, 100)
                                .unit(u"か"_s, u"ka"_s, 200)
                                .unit(u"あ"_s, u"a"_s, 100)
                                .unit(u"か"_s, u"ka"_s, 400, {{0, u'l'}})
                                .build()};
     },
     u"か", 2, 1, 300, 500},
    // The first unit of a sentence waits for the reading: its first delay is no sample.
    {"SentenceFirstDelayNotTimed",
     [] {
         // Each sentence opens with its only か, so no first-key delay is sampled (median 0);
         // through 100 and 300 gives 200.
         return std::vector{RunBuilder().sentence(5000).unit(u"か"_s, u"ka"_s, 100).sentence(7000).unit(u"か"_s, u"ka"_s, 300).build()};
     },
     u"か", 2, 0, 0, 200},
    // A refused key (another spelling was possible) is a miss like any other.
    {"RefusedKeyIsAMiss",
     [] {
         // Expected through is 300: the refused y, the k and the i each come 100 ms after s.
         return std::vector{RunBuilder()
                                .sentence()
                                .unit(u"し"_s, u"si"_s, 100, {{1, u'y', KeyOutcome::Refused}, {1, u'k'}})
                                .build()};
     },
     u"し", 1, 2, 0, 300},
    // Keys during the count-down belong to no unit.
    {"CountDownKeysIgnored",
     [] {
         // The count-down key goes in front because it comes before the first sentence's keys; it
         // has sentence -1 and outcome BeforeFirstSentence.
         RunRecord run = RunBuilder().sentence().unit(u"か"_s, u"ka"_s, 100).build();
         KeyRecord early;
         early.sentence = -1;
         early.typed = u'k';
         early.outcome = KeyOutcome::BeforeFirstSentence;
         run.keys.insert(run.keys.begin(), early);
         return std::vector{run};
     },
     u"か", 1, 0, 0, 100},
    // The same unit twice in a row is two samples: "sisi".
    {"RepeatedUnitIsTwoSamples",
     [] {
         // The first し opens the sentence, so only 250 is a first-key sample; through 100 and 250
         // gives a median of 175.
         return std::vector{RunBuilder().sentence().unit(u"し"_s, u"si"_s, 100).unit(u"し"_s, u"si"_s, 250).build()};
     },
     u"し", 2, 0, 250, 175},
    // Samples add up over runs: first keys m 100 and n 300, through 200 and 300.
    {"SamplesAddUpOverRuns",
     [] {
         return std::vector{RunBuilder().sentence().unit(u"あ"_s, u"a"_s, 100).unit(u"ぬ"_s, u"nu"_s, 100, {{0, u'm'}}).build(),
                            RunBuilder().sentence().unit(u"あ"_s, u"a"_s, 100).unit(u"ぬ"_s, u"nu"_s, 300).build()};
     },
     u"ぬ", 2, 1, 200, 250},
};

class UnitFiguresTest : public testing::TestWithParam<UnitCase>
{
};

TEST_P(UnitFiguresTest, MatchesHandWorkedFigures)
{
    const UnitCase &c = GetParam();
    const std::vector<RunRecord> runs = c.runs();
    const Analysis analysis = analyse(runs);
    const UnitFigures *unit = findUnit(analysis, QString::fromUtf16(c.unit));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->typed, c.typed);
    EXPECT_EQ(unit->misses, c.misses);
    // Derived here rather than stored in the table, so the table cannot contradict its own counts.
    EXPECT_DOUBLE_EQ(unit->missRate, double(c.misses) / c.typed);
    EXPECT_DOUBLE_EQ(unit->medianFirstKeyMs, c.medianFirstKeyMs);
    EXPECT_DOUBLE_EQ(unit->medianThroughMs, c.medianThroughMs);
    // Every table case names a kana unit.
    EXPECT_TRUE(unit->isKana);
}

INSTANTIATE_TEST_SUITE_P(Table, UnitFiguresTest, testing::ValuesIn(kUnitCases), caseName);

TEST(Confusions, NameUnitPlaceAndKeysCommonestFirst)
{
    // Three distinct confusions: つ with y for s (twice), か with l for k, and 1 with 2 (once each).
    // The two つ misses share unit, spelling, offset and keys, so they merge into one count of 2.
    const std::vector runs{RunBuilder()
                               .sentence()
                               .unit(u"か"_s, u"ka"_s, 100, {{0, u'l'}})
                               .unit(u"つ"_s, u"tsu"_s, 100, {{1, u'y'}})
                               .unit(u"つ"_s, u"tsu"_s, 100, {{1, u'y'}})
                               .unit(u"1"_s, u"1"_s, 100, {{0, u'2'}})
                               .build()};
    const Analysis analysis = analyse(runs);
    ASSERT_EQ(analysis.confusions.size(), 3u);
    const Confusion &first = analysis.confusions[0];
    EXPECT_EQ(first.unit, u"つ"_s);
    EXPECT_EQ(first.spelling, u"tsu"_s);
    EXPECT_EQ(first.offset, 1);
    EXPECT_EQ(first.expected, u's');
    EXPECT_EQ(first.typed, u'y');
    EXPECT_EQ(first.count, 2);
    // Only the order of the commonest is fixed; the two single confusions are not told apart.
    EXPECT_EQ(analysis.confusions[1].count, 1);
    EXPECT_EQ(describe(first), u"「つ」で t の次に s ではなく y を打ちがち"_s);
}

TEST(KeyFiguresTest, CountsMissesAndDelaysPerExpectedKey)
{
    // k is expected four times (ka, ki, ka, ku), missed twice; its correct delays after the
    // sentence's first key are 200, 300, 400.
    const std::vector runs{RunBuilder()
                               .sentence(1000)
                               .unit(u"か"_s, u"ka"_s, 100)
                               .unit(u"き"_s, u"ki"_s, 200, {{0, u'l'}})
                               .unit(u"か"_s, u"ka"_s, 300)
                               .unit(u"く"_s, u"ku"_s, 400, {{0, u'j'}})
                               .build()};
    const Analysis analysis = analyse(runs);
    const KeyFigures *k = findKey(analysis, u'k');
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->typed, 4);
    EXPECT_EQ(k->misses, 2);
    EXPECT_DOUBLE_EQ(k->missRate, 0.5);
    EXPECT_DOUBLE_EQ(k->medianDelayMs, 300);
    // Expected with only four samples of k.
    EXPECT_TRUE(k->uncertain);
}

// Fixture: runs in which every key takes 100 ms except where a test says otherwise.
class Ranking : public testing::Test
{
protected:
    // One run: a sentence, then tuSamples つ where the first tuMisses have a wrong y at offset 1,
    // then nuSamples ぬ at nuDelay where the first nuMisses have a wrong m first.
    static RunRecord run(int tuSamples, int tuMisses, int nuSamples, int nuMisses, qint32 nuDelay = 100)
    {
        RunBuilder builder;
        builder.sentence(100);
        for (int i = 0; i < tuSamples; ++i)
            builder.unit(u"つ"_s, u"tu"_s, 100, i < tuMisses ? std::vector<Miss>{{1, u'y'}} : std::vector<Miss>{});
        for (int i = 0; i < nuSamples; ++i)
            builder.unit(u"ぬ"_s, u"nu"_s, nuDelay, i < nuMisses ? std::vector<Miss>{{0, u'm'}} : std::vector<Miss>{});
        // Forty あ at 100 ms keep the player's median key at 100, the yardstick for slowness.
        builder.repeat(40, u"あ"_s, u"a"_s, 100);
        return builder.build();
    }
};

TEST_F(Ranking, RecentWeaknessRanksAboveOldWeakness)
{
    // つ missed in half its samples in the first three runs and never since; ぬ the other
    // way round.
    std::vector<RunRecord> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(run(10, 5, 10, 0));
    for (int i = 0; i < 3; ++i)
        runs.push_back(run(10, 0, 10, 5));
    const Analysis analysis = analyse(runs);

    // Weights 0.7^k, newest run 1. With per-run rate 0.5 this gives ぬ 0.5 * 2.19 / 2.94117 ≈ 0.372
    // and つ 0.5 * 0.75117 / 2.94117 ≈ 0.128.
    const double all = 1 + 0.7 + 0.49 + 0.343 + 0.2401 + 0.16807;
    const UnitFigures *tu = findUnit(analysis, u"つ"_s);
    const UnitFigures *nu = findUnit(analysis, u"ぬ"_s);
    ASSERT_TRUE(tu && nu);
    EXPECT_NEAR(tu->smoothedMissRate, 0.5 * (0.343 + 0.2401 + 0.16807) / all, 1e-9);
    EXPECT_NEAR(nu->smoothedMissRate, 0.5 * (1 + 0.7 + 0.49) / all, 1e-9);
    // Over all runs both were missed alike.
    EXPECT_DOUBLE_EQ(tu->missRate, nu->missRate);
    // Equal plain miss rates, so the order comes from the smoothed rate: recent misses rank
    // higher.
    EXPECT_EQ(analysis.units[0].unit, u"ぬ"_s);
    EXPECT_EQ(analysis.units[1].unit, u"つ"_s);
}

TEST_F(Ranking, SlownessAgainstThePlayersMedianKey)
{
    // ぬ takes 300 ms a key where the player usually takes 100: slowness 3, weakness
    // 2 * 0 + (3 - 1) = 2, above つ's 2 * 0.2 + 0 = 0.4.
    const std::vector runs{run(10, 2, 10, 0, 300)};
    const Analysis analysis = analyse(runs);
    EXPECT_DOUBLE_EQ(analysis.medianKeyMs, 100);
    const UnitFigures *nu = findUnit(analysis, u"ぬ"_s);
    const UnitFigures *tu = findUnit(analysis, u"つ"_s);
    ASSERT_TRUE(tu && nu);
    EXPECT_DOUBLE_EQ(nu->slowness, 3);
    // Weakness is 2 * smoothedMissRate + (slowness - 1). For ぬ that is 2 * 0 + (3 - 1) = 2; つ's
    // single run gives 2 / 10 = 0.2.
    EXPECT_DOUBLE_EQ(nu->weakness, 2);
    EXPECT_DOUBLE_EQ(tu->smoothedMissRate, 0.2);
    EXPECT_DOUBLE_EQ(tu->weakness, 2 * 0.2 + (tu->slowness - 1));
    EXPECT_EQ(analysis.weakest(2)[0]->unit, u"ぬ"_s);
}

TEST_F(Ranking, TooFewSamplesAreUncertainAndNotRanked)
{
    // ぬ has 9 samples, all missed; つ 10 with one miss.
    const std::vector runs{run(10, 1, 9, 9)};
    const Analysis analysis = analyse(runs);
    const UnitFigures *nu = findUnit(analysis, u"ぬ"_s);
    const UnitFigures *tu = findUnit(analysis, u"つ"_s);
    ASSERT_TRUE(tu && nu);
    EXPECT_TRUE(nu->uncertain);
    EXPECT_FALSE(tu->uncertain);
    // Its weakness is the highest, yet it is sorted last and left out of weakest, as the next
    // lines check.
    EXPECT_GT(nu->weakness, tu->weakness);
    EXPECT_EQ(analysis.units.back().unit, u"ぬ"_s);
    for (const UnitFigures *unit : analysis.weakest(10))
        EXPECT_NE(unit->unit, u"ぬ"_s);
    EXPECT_EQ(analysis.weakest(10).front()->unit, u"つ"_s);
}

TEST(Progress, CompletedRunsPerCourseWithBestsMarked)
{
    // A fixed UTC time, so startedAt compares exactly however the test machine's clock is set.
    const QDateTime day = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    std::vector<RunRecord> runs{
        RunBuilder(u"normal"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(100, day).build(),
        RunBuilder(u"mania"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(50, day.addDays(1)).build(),
        RunBuilder(u"normal"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(90, day.addDays(2)).build(),
        RunBuilder(u"normal"_s).sentence().unit(u"あ"_s, u"a"_s, 100).build(), // left with Escape
        RunBuilder(u"normal"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(120, day.addDays(3)).build(),
        RunBuilder().file(u"/p/a.txt"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(10, day).build(),
        RunBuilder().file(u"/p/b.txt"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(20, day).build(),
        RunBuilder().file(u"/p/a.txt"_s).sentence().unit(u"あ"_s, u"a"_s, 100).finished(10, day).build(),
    };
    const Analysis analysis = analyse(runs);
    // Four series: normal, mania, a.txt and b.txt. The run left with Escape has no finished call
    // and adds no point, though analysis.runs still counts all eight runs.
    ASSERT_EQ(analysis.progress.size(), 4u);
    const CourseProgress &normal = analysis.progress[0];
    EXPECT_EQ(normal.course, u"normal"_s);
    ASSERT_EQ(normal.points.size(), 3u);
    EXPECT_EQ(normal.points[0].point, 100);
    EXPECT_EQ(normal.points[2].startedAt, day.addDays(3));
    // Points 100, 90, 120: the first is a best, 90 is not, and 120 beats 100.
    EXPECT_TRUE(normal.points[0].personalBest);
    EXPECT_FALSE(normal.points[1].personalBest);
    EXPECT_TRUE(normal.points[2].personalBest);
    EXPECT_EQ(analysis.progress[1].course, u"mania"_s);
    EXPECT_EQ(analysis.progress[2].filePath, u"/p/a.txt"_s);
    ASSERT_EQ(analysis.progress[2].points.size(), 2u);
    // The same points again are no new best.
    EXPECT_FALSE(analysis.progress[2].points[1].personalBest);
    EXPECT_EQ(analysis.progress[3].filePath, u"/p/b.txt"_s);
    EXPECT_EQ(analysis.runs, 8);
}

TEST(Analyse, NoRunsGiveNoFigures)
{
    // An empty input must give empty lists, and weakest must cope with nothing to rank.
    const Analysis analysis = analyse({});
    EXPECT_EQ(analysis.runs, 0);
    EXPECT_TRUE(analysis.units.empty());
    EXPECT_TRUE(analysis.progress.empty());
    EXPECT_TRUE(analysis.weakest(10).empty());
}

struct DescribeCase
{
    const char *name;
    Confusion confusion;
    const char16_t *text;
};

void PrintTo(const DescribeCase &c, std::ostream *os)
{
    *os << c.name;
}

// A key after the first names the keys before it (t, sy). A first key uses the を打つとき form. The
// digit case, whose unit is its own key, states only the wrong key. A space is named スペース rather
// than shown as a blank.
const DescribeCase kDescribeCases[] = {
    {"LaterKeyOfAKana", {u"つ"_s, u"tsu"_s, 1, u's', u'y', 3}, u"「つ」で t の次に s ではなく y を打ちがち"},
    {"ThirdKeyOfAKana", {u"しゃ"_s, u"sya"_s, 2, u'a', u'u', 1}, u"「しゃ」で sy の次に a ではなく u を打ちがち"},
    {"FirstKeyOfAKana", {u"か"_s, u"ka"_s, 0, u'k', u'l', 2}, u"「か」を打つとき k ではなく l を打ちがち"},
    {"DoubledConsonant", {u"っ"_s, u"t"_s, 0, u't', u'r', 2}, u"「っ」を打つとき t ではなく r を打ちがち"},
    {"DigitOfItsOwn", {u"1"_s, u"1"_s, 0, u'1', u'2', 2}, u"「1」ではなく 2 を打ちがち"},
    {"SpaceByName", {u"、"_s, u","_s, 0, u',', u' ', 2}, u"「、」を打つとき , ではなく スペース を打ちがち"},
};

class Describe : public testing::TestWithParam<DescribeCase>
{
};

TEST_P(Describe, ReadsAsAPlayerSaysIt)
{
    EXPECT_EQ(describe(GetParam().confusion), QString::fromUtf16(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, Describe, testing::ValuesIn(kDescribeCases), caseName);

} // namespace
