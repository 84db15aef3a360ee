/*
 * Tests a matcher that judges typed romaji one key code at a time against a loaded guide sentence.
 * Each key is judged Accepted, Refused, Miss or Escape, and comes with a sound. An accepted key
 * may rewrite the rest of the guide into another spelling of the same syllables, but the guide
 * always keeps what was typed as its head. Typist pairs a matcher with the Globals whose
 * intAllType the matcher raises on each judged key, so tests can check both that shared count and
 * the matcher's per-sentence intTypeCount. Table tests cover alternative spellings and rejected
 * keys; single tests cover sounds, Escape, the state before any sentence, counter limits,
 * non-Latin keys and restarting.
 */
#include "common/globals.h"
#include "input/romajimatcher.h"
#include "casename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Verdict = RomajiMatcher::Verdict;

// Going through unsigned char keeps bytes above 0x7F positive, so '\xFF' becomes key code 255
// rather than -1.
qint16 keyCode(char c)
{
    return qint16(static_cast<unsigned char>(c));
}

// A matcher over one guide, with its own course counter.
struct Typist
{
    // After loadSentence, intPos is 1, one past nothing typed; the Escape test relies on this.
    explicit Typist(const char *guide)
    {
        matcher.loadSentence(QString::fromLatin1(guide));
    }

    // Types keys one by one and returns how many were not accepted.
    int type(const std::string &keys)
    {
        // Refused and Miss both count here, so 0 means every key was accepted.
        int notAccepted = 0;
        for (const char c : keys) {
            if (matcher.judgeKey(keyCode(c)).verdict != Verdict::Accepted)
                ++notAccepted;
        }
        return notAccepted;
    }

    // Declared before matcher on purpose, since members are built in declaration order and the
    // matcher is given g.intAllType when it is constructed.
    Globals g;
    // The tests see g.intAllType change as keys are judged, so the matcher updates the caller's
    // counter rather than a copy of it.
    RomajiMatcher matcher{g.intAllType};
};

// name feeds caseName for the test's name; keys are typed in full against guide, and finalGuide is
// the guide expected afterwards.
struct SpellingCase
{
    const char *name;
    const char *guide;
    const char *keys;
    const char *finalGuide;
};

class AlternativeSpelling : public testing::TestWithParam<SpellingCase>
{
};

// Typing a whole syllable run in another accepted spelling: every key is accepted, the
// guide ends in the player's spelling, and the typed text is that guide.
TEST_P(AlternativeSpelling, AcceptsEveryKeyAndRewritesTheGuide)
{
    const SpellingCase &c = GetParam();
    Typist t(c.guide);

    EXPECT_EQ(t.type(c.keys), 0);
    EXPECT_EQ(t.matcher.guide(), QString::fromLatin1(c.finalGuide));
    EXPECT_EQ(t.matcher.typed(), QString::fromLatin1(c.keys));
    // intPos is one past the typed text: "chiketto" is 8 keys, which leaves intPos at 9.
    EXPECT_EQ(t.matcher.intPos(), qint16(std::string(c.keys).size() + 1));
    // Every judged key counts, so after an all-accepted run both counters equal the number of
    // keys.
    EXPECT_EQ(t.g.intAllType, qint16(std::string(c.keys).size()));
    EXPECT_EQ(t.matcher.intTypeCount(), t.g.intAllType);
}

// In every row finalGuide equals keys, because after a whole run the guide has become exactly the
// typed text.
INSTANTIATE_TEST_SUITE_P(
    Matcher, AlternativeSpelling,
    testing::Values(
        SpellingCase{"TiAsChi", "tiketto", "chiketto", "chiketto"},
        SpellingCase{"ChiAsTi", "chiketto", "tiketto", "tiketto"},
        SpellingCase{"TuAsTsu", "tuki", "tsuki", "tsuki"},
        SpellingCase{"TsuAsTu", "tsu", "tu", "tu"},
        SpellingCase{"ShiAsSi", "shinbun", "sinbun", "sinbun"},
        SpellingCase{"SiAsShiKeepsTheHead", "kasi", "kashi", "kashi"},
        SpellingCase{"JoAsZyo", "jouzu", "zyouzu", "zyouzu"},
        SpellingCase{"TyaAsChaByTwoRewrites", "tya", "cha", "cha"},
        SpellingCase{"TyaAsCya", "tya", "cya", "cya"},
        SpellingCase{"CyaAsTya", "cya", "tya", "tya"},
        SpellingCase{"ChaAsCya", "cha", "cya", "cya"},
        SpellingCase{"TyuAsChu", "tyuui", "chuui", "chuui"},
        SpellingCase{"SyuAsShu", "syumi", "shumi", "shumi"},
        SpellingCase{"ShaAsSya", "sha", "sya", "sya"},
        SpellingCase{"ShoAsSyo", "shogi", "syogi", "syogi"},
        SpellingCase{"ShuAsSyu", "shuukan", "syuukan", "syuukan"},
        SpellingCase{"ChuAsCyu", "chuui", "cyuui", "cyuui"},
        SpellingCase{"JaAsZya", "jama", "zyama", "zyama"},
        SpellingCase{"JaAsJya", "jama", "jyama", "jyama"},
        SpellingCase{"JyaAsJa", "jyama", "jama", "jama"},
        SpellingCase{"ZyaAsJa", "zyama", "jama", "jama"},
        SpellingCase{"ZyaAsJyaThroughJa", "zyuu", "jyuu", "jyuu"},
        SpellingCase{"ZiAsJi", "zikan", "jikan", "jikan"},
        SpellingCase{"JiAsZi", "jikan", "zikan", "zikan"},
        SpellingCase{"HuAsFu", "hune", "fune", "fune"},
        SpellingCase{"FuAsHu", "fune", "hune", "hune"},
        SpellingCase{"LaAsXa", "lalilulelo", "xaxixuxexo", "xaxixuxexo"},
        SpellingCase{"XaAsLa", "xaxixuxexo", "lalilulelo", "lalilulelo"},
        SpellingCase{"DirectTestWinsOverTheRow", "tu", "tu", "tu"},
        SpellingCase{"SeveralRewritesInOneGuide", "sinnbunnwoyomutuduki", "shinnbunnwoyomutsuduki",
                     "shinnbunnwoyomutsuduki"}),
    caseName);

// Refused means a rewrite row exists for the window but the key does not trigger it; Miss means no
// row applies at all.
struct RejectCase
{
    const char *name;
    const char *guide;
    const char *typedFirst; // accepted keys typed before the key under test
    char key;
    Verdict verdict;
};

class RejectedKey : public testing::TestWithParam<RejectCase>
{
};

// A key that is not accepted changes neither the guide nor the typed text, gives the
// miss sound and is counted like any other.
TEST_P(RejectedKey, LeavesTheSentenceAloneAndIsCounted)
{
    const RejectCase &c = GetParam();
    Typist t(c.guide);
    // The prefix must be fully accepted, or the state before the key under test would not be the
    // one the case describes.
    ASSERT_EQ(t.type(c.typedFirst), 0);
    // Snapshots taken so the test can show that the rejected key moved neither the guide nor the
    // position.
    const QString guideBefore = t.matcher.guide();
    const qint16 posBefore = t.matcher.intPos();

    const RomajiMatcher::Outcome outcome = t.matcher.judgeKey(keyCode(c.key));

    EXPECT_EQ(outcome.verdict, c.verdict);
    EXPECT_EQ(outcome.sound, RomajiMatcher::Sound::Miss);
    EXPECT_EQ(t.matcher.guide(), guideBefore);
    EXPECT_EQ(t.matcher.typed(), QString::fromLatin1(c.typedFirst));
    EXPECT_EQ(t.matcher.intPos(), posBefore);
    // A rejected key is still counted: for "shuukan", "s" and then 'f' come to 2 keys on both
    // counters.
    const qint16 keys = qint16(std::string(c.typedFirst).size() + 1);
    EXPECT_EQ(t.g.intAllType, keys);
    EXPECT_EQ(t.matcher.intTypeCount(), keys);
}

INSTANTIATE_TEST_SUITE_P(
    Matcher, RejectedKey,
    testing::Values(
        // A row exists for the window, but the key is not its trigger.
        RejectCase{"ZiWithQ", "zi", "", 'q', Verdict::Refused},
        RejectCase{"TiWithX", "ti", "", 'x', Verdict::Refused},
        // "shu"/"chu" after their first letter: the rows of the whole syllable decide,
        // so "f" does not turn them into "sfu"/"cfu".
        RejectCase{"ShuWithF", "shuukan", "s", 'f', Verdict::Refused},
        RejectCase{"ChuWithF", "chuui", "c", 'f', Verdict::Refused},
        // No row for any window.
        RejectCase{"CaseIsNeverFolded", "a", "", 'A', Verdict::Miss},
        RejectCase{"BackRowsNeedTheFirstLetterTyped", "si", "", 'h', Verdict::Miss},
        RejectCase{"NoRowFromChaToTya", "cha", "", 't', Verdict::Miss},
        RejectCase{"NoRowFromJyaToZya", "jya", "", 'z', Verdict::Miss},
        RejectCase{"KeyAfterTheSentenceIsComplete", "abc", "abc", 'd', Verdict::Miss},
        RejectCase{"WindowCutAtTheEnd", "kat", "ka", 'c', Verdict::Miss},
        RejectCase{"Backspace", "abc", "a", '\b', Verdict::Miss},
        RejectCase{"Enter", "abc", "a", '\r', Verdict::Miss},
        RejectCase{"ControlCombination", "abc", "", '\x01', Verdict::Miss},
        RejectCase{"Space", "ab", "", ' ', Verdict::Miss}),
    caseName);

// Each step types a prefix, then one key that forces a rewrite. For example, "tuki" with "t" typed
// and then 's' becomes "tsuki", with "ts" typed.
TEST(Matcher, WorkedRewritesKeepTheTypedHead)
{
    struct Step
    {
        const char *guide;
        const char *typedFirst;
        char key;
        const char *guideAfter;
    };
    const Step steps[] = {
        {"tiketto", "", 'c', "chiketto"}, {"tuki", "t", 's', "tsuki"}, {"syumi", "s", 'h', "shumi"},
        {"jama", "", 'z', "zyama"},       {"jama", "j", 'y', "jyama"}, {"jyama", "j", 'a', "jama"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.guide);
        Typist t(s.guide);
        ASSERT_EQ(t.type(s.typedFirst), 0);
        EXPECT_EQ(t.matcher.judgeKey(keyCode(s.key)).verdict, Verdict::Accepted);
        EXPECT_EQ(t.matcher.guide(), QString::fromLatin1(s.guideAfter));
        EXPECT_EQ(t.matcher.typed(), QString::fromLatin1(s.typedFirst) + QLatin1Char(s.key));
        // This is the invariant behind every rewrite: the new guide begins with everything typed
        // so far.
        EXPECT_TRUE(t.matcher.guide().startsWith(t.matcher.typed()));
    }
}

TEST(Matcher, AcceptedKeyGivesTheAcceptSound)
{
    Typist t("ka");
    const RomajiMatcher::Outcome outcome = t.matcher.judgeKey(keyCode('k'));
    EXPECT_EQ(outcome.verdict, Verdict::Accepted);
    EXPECT_EQ(outcome.sound, RomajiMatcher::Sound::Accept);
}

// Escape is reported as its own verdict with no sound, touches neither counter, and leaves intPos
// at 1.
TEST(Matcher, EscapeIsNeitherJudgedNorCounted)
{
    Typist t("ka");
    const RomajiMatcher::Outcome outcome = t.matcher.judgeKey(RomajiMatcher::kEscape);
    EXPECT_EQ(outcome.verdict, Verdict::Escape);
    EXPECT_EQ(outcome.sound, RomajiMatcher::Sound::None);
    EXPECT_EQ(t.g.intAllType, 0);
    EXPECT_EQ(t.matcher.intTypeCount(), 0);
    EXPECT_EQ(t.matcher.intPos(), 1);
}

// During the count-down no sentence is loaded yet: the key is a miss, counted, and
// leaves no trace in the typed text.
TEST(Matcher, KeyBeforeTheFirstSentenceIsACountedMiss)
{
    Globals g;
    RomajiMatcher matcher(g.intAllType);
    // An intPos of 0 marks that no sentence has been loaded yet.
    ASSERT_EQ(matcher.intPos(), 0);

    const RomajiMatcher::Outcome outcome = matcher.judgeKey(keyCode('a'));

    EXPECT_EQ(outcome.verdict, Verdict::Miss);
    EXPECT_EQ(outcome.sound, RomajiMatcher::Sound::Miss);
    EXPECT_TRUE(matcher.typed().isEmpty());
    EXPECT_EQ(g.intAllType, 1);
    EXPECT_EQ(matcher.intTypeCount(), 1);
}

// Both counters are qint16 values that stop at 32767 instead of wrapping to negative.
TEST(Matcher, CountersStopAtTheTopOfTheirRange)
{
    Typist t("a");
    // Starting from 32766, two missed keys raise the shared count only to 32767.
    t.g.intAllType = 32766;
    t.type("xx");
    EXPECT_EQ(t.g.intAllType, 32767);

    // intTypeCount already holds 2 from "xx", so these 32767 misses would carry it to 32769; it
    // stops at 32767, and one more key leaves it there.
    for (int i = 0; i < 32767; ++i)
        t.matcher.judgeKey(keyCode('x'));
    EXPECT_EQ(t.matcher.intTypeCount(), 32767);
    t.matcher.judgeKey(keyCode('x'));
    EXPECT_EQ(t.matcher.intTypeCount(), 32767);
    EXPECT_EQ(t.g.intAllType, 32767);
}

TEST(Matcher, NonLatinKeysCompareExactly)
{
    Typist t("");
    t.matcher.loadSentence(QStringLiteral("あ"));
    // Keys are compared as UTF-16 code units as they stand, so 'い' misses against 'あ' while 'あ'
    // itself is accepted.
    EXPECT_EQ(t.matcher.judgeKey(qint16(u'い')).verdict, Verdict::Miss);
    EXPECT_EQ(t.matcher.judgeKey(qint16(u'あ')).verdict, Verdict::Accepted);
    EXPECT_EQ(t.matcher.typed(), QStringLiteral("あ"));
}

TEST(Matcher, NewSentenceRestartsAtItsFirstCharacter)
{
    Typist t("ab");
    t.type("ab");
    // The typed text and the per-sentence count are cleared before the next sentence; intAllType
    // is not reset, so it ends at 2 + 2 = 4.
    t.matcher.clearTyped();
    t.matcher.resetTypeCount();
    t.matcher.loadSentence(QStringLiteral("cd"));
    EXPECT_EQ(t.matcher.intPos(), 1);
    EXPECT_EQ(t.type("cd"), 0);
    EXPECT_EQ(t.matcher.typed(), QStringLiteral("cd"));
    EXPECT_EQ(t.matcher.intTypeCount(), 2);
    EXPECT_EQ(t.g.intAllType, 4);
}

} // namespace
