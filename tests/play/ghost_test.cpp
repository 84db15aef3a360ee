/*
 * Checks the ghost that replays a best run against the player. A Ghost is built either from a
 * history RunRecord or from a ranking server's JSON replay, and at(ms) tells where that run stood
 * at a moment since "GO!!". GhostMark::of sets such a Position against the player's sentence and
 * guide length to give a mark or a sentence-distance hint. ghostFinishLine words the gap between
 * two finish times. The same table of moments runs against both sources, so a run and its replay
 * must place the ghost alike.
 */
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
    // The run's time is in hundredths, so 250 puts the clock's finish at 2500 ms, 100 ms after the
    // last key at 2400.
    run.time = 250;
    return run;
}

struct MomentCase
{
    const char *name;
    qint64 ms;
    // Written as {sentence, characters typed, guide length, finished}; at 1800 the last key of
    // "kata" lands, so the case expects {1, 0, 2, false}, with 2 the length of "ni".
    Ghost::Position expected;
};

// The same run as the ranking server's replay gives it: each key's moment since "GO!!",
// its sentence and the characters typed after it (a key of the count-down first).
const QByteArray kTwoSentenceReplay =
    R"({"id":7,"name":"そら","course":"normal","point":50,"totalMs":2500,)"
    R"("sentences":[{"shownAtMs":0,"doneAtMs":1800},{"shownAtMs":1800,"doneAtMs":2400}],)"
    R"("keys":[[-300,0,0],[1000,0,1],[1200,0,2],[1400,0,2],[1600,0,3],[1800,0,4],[2300,1,1],[2400,1,2]]})";

// Each moment case runs once per source, so both builders must agree on every Position and on
// time().
enum class Source { HistoryRun, RankingReplay };

std::optional<Ghost> twoSentenceGhost(Source source)
{
    return source == Source::HistoryRun ? Ghost::fromRun(twoSentenceRun()) : Ghost::fromReplay(kTwoSentenceReplay);
}

class GhostAtMoment : public testing::TestWithParam<std::tuple<Source, MomentCase>>
{
};

// The player's own run and a ranking entry's replay of it race alike.
TEST_P(GhostAtMoment, IsWhereTheRunWas)
{
    // Combine hands each test a (Source, MomentCase) tuple, giving 2 × 11 = 22 tests.
    const auto &[source, c] = GetParam();
    const std::optional<Ghost> ghost = twoSentenceGhost(source);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->at(c.ms), c.expected);
    // time() is in hundredths: the run's 250 and the replay's totalMs of 2500 must both give 250.
    EXPECT_EQ(ghost->time(), 250);
}

// At 2499 every key is in, but finished waits for the clock's 2500; from then on the ghost stays
// past the last sentence with nothing to type.
INSTANTIATE_TEST_SUITE_P(
    Table, GhostAtMoment,
    testing::Combine(
        testing::Values(Source::HistoryRun, Source::RankingReplay),
        testing::Values(MomentCase{"BeforeGo", -100, {0, 0, 4, false}}, MomentCase{"AtGo", 0, {0, 0, 4, false}},
                        MomentCase{"JustBeforeTheFirstKey", 999, {0, 0, 4, false}},
                        MomentCase{"AtTheFirstKey", 1000, {0, 1, 4, false}},
                        MomentCase{"WrongKeyDoesNotMoveIt", 1500, {0, 2, 4, false}},
                        MomentCase{"KeyAfterTheWrongOne", 1600, {0, 3, 4, false}},
                        MomentCase{"LastKeyBringsTheNextSentence", 1800, {1, 0, 2, false}},
                        MomentCase{"NextSentenceCountsFromItsAppearance", 2300, {1, 1, 2, false}},
                        MomentCase{"LastKeyWaitsForTheClockOfTheResult", 2499, {1, 2, 2, false}},
                        MomentCase{"FinishedByTheClock", 2500, {2, 0, 0, true}},
                        MomentCase{"LongAfter", 3'600'000, {2, 0, 0, true}})),
    [](const auto &info) {
        // The source prefix keeps the two halves of the combination apart, since gtest needs a
        // distinct name per test.
        return std::string(std::get<0>(info.param) == Source::HistoryRun ? "Run_" : "Replay_")
               + std::get<1>(info.param).name;
    });

TEST(Ghost, ReplayNamesItsRunner)
{
    // Passed the optional Opponent, fromReplay also fills in the replay's name and course.
    Ghost::Opponent opponent;
    ASSERT_TRUE(Ghost::fromReplay(kTwoSentenceReplay, &opponent));
    EXPECT_EQ(opponent.name, QStringLiteral("そら"));
    EXPECT_EQ(opponent.course, QStringLiteral("normal"));
}

struct BadReplayCase
{
    const char *name;
    const char *json;
};

class BadReplay : public testing::TestWithParam<BadReplayCase>
{
};

TEST_P(BadReplay, IsNoGhost)
{
    // Each case lacks or breaks something a ghost needs: JSON at all, totalMs, a non-empty
    // sentence list, sentence indexes inside it, numeric triples as keys, or moments that don't go
    // back.
    EXPECT_FALSE(Ghost::fromReplay(QByteArray(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadReplay,
    testing::Values(BadReplayCase{"NotJson", "<html>404</html>"},
                    BadReplayCase{"ServerError", R"({"error":"no such result"})"},
                    BadReplayCase{"NoSentences", R"({"totalMs":100,"sentences":[],"keys":[[10,0,1]]})"},
                    BadReplayCase{"NoTime", R"({"sentences":[{}],"keys":[[10,0,1]]})"},
                    BadReplayCase{"SentenceOutOfRange", R"({"totalMs":100,"sentences":[{}],"keys":[[10,1,1]]})"},
                    BadReplayCase{"NegativeSentence", R"({"totalMs":100,"sentences":[{}],"keys":[[10,-1,1]]})"},
                    BadReplayCase{"KeysGoBackInTime",
                                  R"({"totalMs":100,"sentences":[{}],"keys":[[20,0,1],[10,0,2]]})"},
                    BadReplayCase{"KeyNotATriple", R"({"totalMs":100,"sentences":[{}],"keys":[[10,0]]})"},
                    BadReplayCase{"KeyOfText", R"({"totalMs":100,"sentences":[{}],"keys":[["10","0","1"]]})"}),
    caseName);

TEST(Ghost, FinishIsTheClockOfTheResultUnlessTheKeysTookLonger)
{
    History::RunRecord run = twoSentenceRun();
    // Dereferenced without a check, since twoSentenceRun is complete and has sentences.
    EXPECT_EQ(Ghost::fromRun(run)->finishMs(), 2500);
    EXPECT_EQ(Ghost::fromRun(run)->time(), 250);
    // A clock that lost time (ticks are hundredths): the last key ends the run.
    run.time = 100;
    const std::optional<Ghost> ghost = Ghost::fromRun(run);
    // finishMs takes the later of the clock (100 hundredths, 1000 ms) and the last key at 2400, so
    // here the last key decides.
    EXPECT_EQ(ghost->finishMs(), 2400);
    EXPECT_TRUE(ghost->at(2400).finished);
    // finished turns true exactly at finishMs, not a millisecond before.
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
    // A count-down key's delay is counted from Start; its 700 ms must neither shift the timeline
    // nor count as typed, so at(999) still shows nothing.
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
    // Traced: "ka" keys at 100 and 200, the empty sentence takes none, "ni" keys at 500 and 600.
    // By 200 the ghost has passed the empty sentence as well and stands at sentence 2 with a guide
    // of 2.
    History::RunRecord run = RunBuilder()
                                 .sentence(100)
                                 .unit(QStringLiteral("か"), QStringLiteral("ka"), 100)
                                 .sentence(0)
                                 .sentence(300)
                                 .unit(QStringLiteral("に"), QStringLiteral("ni"), 100)
                                 .finished(10)
                                 .build();
    // The empty sentence keeps a guide entry of its own, which is why sentenceCount reports three.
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
    // A record marked completed but holding no sentences still gives no ghost.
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
    // Written as {kind, character index on the player's guide, sentences apart}.
    GhostMark expected;
    const char16_t *hint;
};

class GhostMarkOf : public testing::TestWithParam<MarkCase>
{
};

TEST_P(GhostMarkOf, ShowsTheGhostAgainstThePlayer)
{
    const MarkCase &c = GetParam();
    // hint() is empty for Here and names the gap or the finish otherwise.
    const GhostMark mark = GhostMark::of(c.ghost, c.playerSentence, c.playerGuideLength);
    EXPECT_EQ(mark, c.expected);
    EXPECT_EQ(mark.hint(), QString::fromUtf16(c.hint));
}

// Here scales the ghost's share to the player's guide: 3 of 6 on a guide of 8 is 4, and 2 of 3 on
// 4 is 2.67, rounded to 3. Ahead and Behind give the sentence gap (3 − 1 = 2, 1 − 0 = 1), and a
// finished ghost is Finished whatever sentence the player is on.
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
    // Both times are in hundredths: 3320 − 3000 = 320, which reads as 3.2 seconds.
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

// The gap is rounded to tenths with halves up: 105 gives 1.1 and 5 gives 0.1, while 4 rounds to
// zero and reads as a tie. 7250 stays in seconds as 72.5, with no minutes.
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
