#include "registration/keytiming.h"

#include "casename.h"
#include "typistmodel.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using KeyTiming::Problem;

// A course of sentences keys long: within a sentence the intervals repeat pattern, and
// the first key of sentence i comes readings[i % size] ms after it appeared, which is
// 50 ms after the previous sentence's last key.
KeyTiming::Timeline course(const std::vector<int> &pattern, const std::vector<int> &readings, int sentences = 10,
                           int keys = 30)
{
    KeyTiming::Timeline timeline;
    qint64 now = 0;
    qint64 shown = 0;
    std::size_t next = 0;
    for (int sentence = 0; sentence < sentences; ++sentence) {
        timeline.sentenceShownMs.push_back(shown);
        for (int key = 0; key < keys; ++key) {
            const qint64 at = key == 0 ? shown + readings[std::size_t(sentence) % readings.size()]
                                       : now + pattern[next++ % pattern.size()];
            timeline.intervalsMs.push_back(at - now);
            now = at;
        }
        shown = now + 50;
    }
    return timeline;
}

struct TimingCase
{
    const char *name;
    std::vector<int> pattern;
    std::vector<int> readings;
    std::optional<Problem> expected;
};

const std::vector<int> kRead = {600};

const TimingCase kTimingCases[] = {
    {"VariedPace", {100, 300}, kRead, std::nullopt},
    // Alternating a and b spread by (a - b) / (a + b).
    {"SpreadJustAboveTheLimit", {121, 79}, kRead, std::nullopt},
    {"SpreadJustUnderTheLimit", {119, 81}, kRead, Problem::RegularSpacing},
    // The varied pauses before each sentence must not hide an even pace within them.
    {"EvenPaceBetweenVariedPauses", {150}, {500, 900, 1400}, Problem::RegularSpacing},
    {"KeysAllInOneMoment", {0}, kRead, Problem::RegularSpacing},
    {"TwoShortIntervalsInARow", {100, 300, 100, 10, 10, 300}, kRead, std::nullopt},
    {"ThreeShortIntervalsInARow", {100, 300, 100, 10, 10, 10, 300}, kRead, Problem::ShortIntervals},
    {"FifteenMillisecondsIsNotShort", {100, 300, 100, 15, 15, 15, 300}, kRead, std::nullopt},
    // Alternating 30 and 70 ms: a mean of 50 ms, 20 keys a second.
    {"TwentyKeysASecond", {30, 70}, kRead, std::nullopt},
    {"OverTwentyKeysASecond", {29, 69}, kRead, Problem::TooFast},
    {"ReadingAtTheLimit", {100, 300}, {400}, std::nullopt},
    {"ReadingTooQuick", {100, 300}, {399}, Problem::NoReadingDelay},
    // The median decides; one start faster than a reaction is forgiven, two are not.
    {"SomeQuickStartsButASlowMedian", {100, 300}, {300, 300, 300, 300, 600, 600, 600, 600, 600, 600}, std::nullopt},
    {"OneReflexStart", {100, 300}, {50, 600, 600, 600, 600, 600, 600, 600, 600, 600}, std::nullopt},
    {"TwoReflexStarts", {100, 300}, {50, 50, 600, 600, 600, 600, 600, 600, 600, 600}, Problem::NoReadingDelay},
};

class TimingTest : public testing::TestWithParam<TimingCase>
{
};

TEST_P(TimingTest, FindsTheProblem)
{
    const TimingCase &c = GetParam();
    const std::optional<Problem> found = KeyTiming::problem(course(c.pattern, c.readings));
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
        EXPECT_EQ(KeyTiming::reasonCode(*found), KeyTiming::reasonCode(*c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TimingTest, testing::ValuesIn(kTimingCases), caseName);

TEST(KeyTimingTest, WindowChecksNeedAWholeWindow)
{
    EXPECT_FALSE(KeyTiming::problem({}).has_value());
    // Thirty keys in one sentence at an even pace: too few to judge the spacing.
    const KeyTiming::Timeline shortRun = course({100}, kRead, 1, 30);
    EXPECT_FALSE(KeyTiming::lowestVariation(KeyTiming::withinSentenceIntervals(shortRun)).has_value());
    EXPECT_FALSE(KeyTiming::problem(shortRun).has_value());
}

TEST(KeyTimingTest, KeyOfTheSentencesMillisecondEndedThePreviousOne)
{
    // The second sentence appears in the millisecond of the first one's last key.
    const KeyTiming::Timeline timeline{{500, 100, 100, 700}, {0, 700}};
    EXPECT_EQ(KeyTiming::readingDelays(timeline), (std::vector<qint64>{500, 700}));
    EXPECT_EQ(KeyTiming::withinSentenceIntervals(timeline), (std::vector<qint64>{100, 100}));
}

TEST(KeyTimingTest, ReasonCodesReadBack)
{
    for (const Problem p : {Problem::RegularSpacing, Problem::ShortIntervals, Problem::TooFast, Problem::NoReadingDelay}) {
        EXPECT_EQ(KeyTiming::problemOfCode(KeyTiming::reasonCode(p)), p);
        EXPECT_FALSE(KeyTiming::reasonText(p).isEmpty());
    }
    EXPECT_FALSE(KeyTiming::problemOfCode(QStringLiteral("unknown")).has_value());
}

// --- The bots and the modelled typists ---

struct SuiteCase
{
    const char *name;
    TypistModel::Kind kind;
    bool caught; // whether the runs are meant to be caught
    double bound; // the least share caught, or the most share held of people
};

const SuiteCase kSuite[] = {
    {"ConstantBots", TypistModel::Kind::ConstantBot, true, 0.95},
    {"JitterBots", TypistModel::Kind::JitterBot, true, 0.95},
    {"SpedUpRecordings", TypistModel::Kind::SpedUpRecording, true, 0.95},
    {"People", TypistModel::Kind::Person, false, 0.005},
};

constexpr int kRuns = 2000;

class BotSuiteTest : public testing::TestWithParam<SuiteCase>
{
};

TEST_P(BotSuiteTest, HeldShareWithinBound)
{
    const SuiteCase &c = GetParam();
    int held = 0;
    for (int seed = 1; seed <= kRuns; ++seed)
        held += KeyTiming::problem(TypistModel::run(c.kind, std::uint64_t(seed))).has_value() ? 1 : 0;
    const double share = double(held) / kRuns;
    if (c.caught) {
        EXPECT_GE(share, c.bound) << held << " of " << kRuns << " held";
    } else {
        EXPECT_LE(share, c.bound) << held << " of " << kRuns << " held";
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, BotSuiteTest, testing::ValuesIn(kSuite), caseName);

} // namespace
