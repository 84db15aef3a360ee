#include "history/runbuilder.h"
#include "play/ghost.h"
#include "play/ghostmark.h"
#include "support/casename.h"

#include <gtest/gtest.h>

namespace {

using Kind = GhostMark::Kind;
using History::KeyOutcome;

// A best run of two sentences: "kata" with its first key a second after "GO!!", a key
// every 200 ms and a wrong key before the "t"; then "ni", up when "kata" ends and typed
// from 500 ms after, a key every 100 ms. Its clock said 2.5 s at the end.
//   k 1000, a 1200, x 1400 (miss), t 1600, a 1800 (sentence 1 up), n 2300, i 2400
History::RunRecord twoSentenceRun()
{
    History::RunRecord run = RunBuilder()
                                 .sentence(1000)
                                 .unit(QStringLiteral("か"), QStringLiteral("ka"), 200)
                                 .unit(QStringLiteral("た"), QStringLiteral("ta"), 200, {{0, u'x'}})
                                 .sentence(500)
                                 .unit(QStringLiteral("に"), QStringLiteral("ni"), 100)
                                 .finished(50)
                                 .build();
    run.time = 250;
    return run;
}

struct MomentCase
{
    const char *name;
    qint64 ms;
    Ghost::Position expected;
};

class GhostAtMoment : public testing::TestWithParam<MomentCase>
{
};

TEST_P(GhostAtMoment, IsWhereTheRunWas)
{
    const std::optional<Ghost> ghost = Ghost::fromRun(twoSentenceRun());
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->at(GetParam().ms), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GhostAtMoment,
    testing::Values(MomentCase{"BeforeGo", -100, {0, 0, 4, false}}, MomentCase{"AtGo", 0, {0, 0, 4, false}},
                    MomentCase{"JustBeforeTheFirstKey", 999, {0, 0, 4, false}},
                    MomentCase{"AtTheFirstKey", 1000, {0, 1, 4, false}},
                    MomentCase{"WrongKeyDoesNotMoveIt", 1500, {0, 2, 4, false}},
                    MomentCase{"KeyAfterTheWrongOne", 1600, {0, 3, 4, false}},
                    MomentCase{"LastKeyBringsTheNextSentence", 1800, {1, 0, 2, false}},
                    MomentCase{"NextSentenceCountsFromItsAppearance", 2300, {1, 1, 2, false}},
                    MomentCase{"LastKeyWaitsForTheClockOfTheResult", 2499, {1, 2, 2, false}},
                    MomentCase{"FinishedByTheClock", 2500, {2, 0, 0, true}},
                    MomentCase{"LongAfter", 3'600'000, {2, 0, 0, true}}),
    caseName);

TEST(Ghost, FinishIsTheClockOfTheResultUnlessTheKeysTookLonger)
{
    History::RunRecord run = twoSentenceRun();
    EXPECT_EQ(Ghost::fromRun(run)->finishMs(), 2500);
    EXPECT_EQ(Ghost::fromRun(run)->time(), 250);
    // A clock that lost time (ticks are hundredths): the last key ends the run.
    run.time = 100;
    const std::optional<Ghost> ghost = Ghost::fromRun(run);
    EXPECT_EQ(ghost->finishMs(), 2400);
    EXPECT_TRUE(ghost->at(2400).finished);
    EXPECT_FALSE(ghost->at(2399).finished);
}

// Keys typed during the count-down count from Start, not from "GO!!": they leave the
// timeline as it is.
TEST(Ghost, KeysOfTheCountDownAreNotOnTheTimeline)
{
    History::RunRecord run = twoSentenceRun();
    History::KeyRecord early;
    early.sentence = -1;
    early.typed = QLatin1Char('k');
    early.outcome = KeyOutcome::BeforeFirstSentence;
    early.delayMs = 700;
    run.keys.insert(run.keys.begin(), early);
    const std::optional<Ghost> ghost = Ghost::fromRun(run);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->at(999).typed, 0);
    EXPECT_EQ(ghost->at(1000).typed, 1);
}

// A sentence with an empty guide takes no key: the ghost passes it with the sentence
// before it.
TEST(Ghost, PassesASentenceWithAnEmptyGuide)
{
    History::RunRecord run = RunBuilder()
                                 .sentence(100)
                                 .unit(QStringLiteral("か"), QStringLiteral("ka"), 100)
                                 .sentence(0)
                                 .sentence(300)
                                 .unit(QStringLiteral("に"), QStringLiteral("ni"), 100)
                                 .finished(10)
                                 .build();
    ASSERT_EQ(run.guides.size(), 3u);
    const std::optional<Ghost> ghost = Ghost::fromRun(run);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->sentenceCount(), 3);
    EXPECT_EQ(ghost->at(200), (Ghost::Position{2, 0, 2, false}));
    EXPECT_EQ(ghost->at(500), (Ghost::Position{2, 1, 2, false}));
}

TEST(Ghost, NoGhostWithoutACompletedRunOfSentences)
{
    History::RunRecord left = twoSentenceRun();
    left.completed = false;
    EXPECT_FALSE(Ghost::fromRun(left));
    History::RunRecord empty;
    empty.completed = true;
    EXPECT_FALSE(Ghost::fromRun(empty));
}

struct MarkCase
{
    const char *name;
    Ghost::Position ghost;
    int playerSentence;
    int playerGuideLength;
    GhostMark expected;
    const char16_t *hint;
};

class GhostMarkOf : public testing::TestWithParam<MarkCase>
{
};

TEST_P(GhostMarkOf, ShowsTheGhostAgainstThePlayer)
{
    const MarkCase &c = GetParam();
    const GhostMark mark = GhostMark::of(c.ghost, c.playerSentence, c.playerGuideLength);
    EXPECT_EQ(mark, c.expected);
    EXPECT_EQ(mark.hint(), QString::fromUtf16(c.hint));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GhostMarkOf,
    testing::Values(
        MarkCase{"SameSentenceSameGuide", {2, 3, 10, false}, 2, 10, {Kind::Here, 3, 0}, u""},
        MarkCase{"AtTheStartOfTheSentence", {0, 0, 10, false}, 0, 10, {Kind::Here, 0, 0}, u""},
        // "si" typed by the ghost, "shi" by the player: the same share of the guide.
        MarkCase{"OtherSpellingTakesTheSameShare", {0, 3, 6, false}, 0, 8, {Kind::Here, 4, 0}, u""},
        MarkCase{"ShareRoundsToTheNearestCharacter", {0, 2, 3, false}, 0, 4, {Kind::Here, 3, 0}, u""},
        MarkCase{"Ahead", {3, 1, 5, false}, 1, 10, {Kind::Ahead, 0, 2}, u"ゴースト 2 文先"},
        MarkCase{"Behind", {0, 4, 5, false}, 1, 10, {Kind::Behind, 0, 1}, u"ゴースト 1 文後ろ"},
        MarkCase{"Finished", {5, 0, 0, true}, 4, 10, {Kind::Finished, 0, 0}, u"ゴーストはゴール済み"}),
    caseName);

struct FinishCase
{
    const char *name;
    qint32 playerTime;
    qint32 ghostTime;
    const char16_t *line;
};

class GhostFinishLine : public testing::TestWithParam<FinishCase>
{
};

TEST_P(GhostFinishLine, SaysHowFarAheadOrBehind)
{
    const FinishCase &c = GetParam();
    EXPECT_EQ(ghostFinishLine(c.playerTime, c.ghostTime), QString::fromUtf16(c.line));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GhostFinishLine,
    testing::Values(FinishCase{"Ahead", 3000, 3320, u"ゴーストより 3.2 秒速くゴール"},
                    FinishCase{"Behind", 3150, 3000, u"ゴーストより 1.5 秒遅れてゴール"},
                    FinishCase{"RoundsToTenths", 3000, 3105, u"ゴーストより 1.1 秒速くゴール"},
                    FinishCase{"HalfATenthRoundsUp", 3005, 3000, u"ゴーストより 0.1 秒遅れてゴール"},
                    FinishCase{"OverAMinute", 1000, 8250, u"ゴーストより 72.5 秒速くゴール"},
                    FinishCase{"Tie", 3000, 3000, u"ゴーストと同時にゴール"},
                    FinishCase{"WithinAHalfTenthIsATie", 3004, 3000, u"ゴーストと同時にゴール"}),
    caseName);

} // namespace
