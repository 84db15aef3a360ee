#include "common/globals.h"
#include "input/kanatable.h"
#include "input/romajimatcher.h"
#include "casename.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

namespace {

using Verdict = RomajiMatcher::Verdict;

// A matcher over one guide, with the input method's spellings on or off.
struct Typist
{
    Typist(const QString &guide, bool ime, const QString &sentence = {})
    {
        matcher.setImeSpellings(ime);
        matcher.loadSentence(guide, sentence);
    }

    // Types keys one by one and returns how many were not accepted.
    int type(const QString &keys)
    {
        int notAccepted = 0;
        for (const QChar c : keys)
            if (matcher.judgeKey(qint16(c.unicode())).verdict != Verdict::Accepted)
                ++notAccepted;
        return notAccepted;
    }

    // Types keys one by one and returns the place of the first that was not accepted,
    // or -1 when every key was.
    int firstRefused(const QString &keys)
    {
        int first = -1;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (matcher.judgeKey(qint16(keys[i].unicode())).verdict != Verdict::Accepted && first < 0)
                first = int(i);
        return first;
    }

    bool complete() const { return matcher.typed() == matcher.guide(); }

    Globals g;
    RomajiMatcher matcher{g.intAllType};
};

QStringList ownSpellings(const KanaSyllable &unit)
{
    QStringList spellings;
    if (&unit != &kanaSmallTu())
        for (const QStringView s : unit.spellings())
            spellings.append(s.toString());
    return spellings;
}

// The unit spelled s between "ka" and "ta", where every spelling of every unit stands:
// っ typed alone or by doubling the t of "ta", ん as "n" before it.
QString inContext(const QString &s)
{
    return QStringLiteral("ka") + s + QStringLiteral("ta");
}

// What the game's own table accepts in place of a spelling the guide shows (besides
// the guide's own): the rows of alternatives read as whole syllables.
QSet<QString> tableAlternatives(const QString &shown)
{
    static const QList<QStringList> groups = {
        {QStringLiteral("zi"), QStringLiteral("ji")},   {QStringLiteral("ti"), QStringLiteral("chi")},
        {QStringLiteral("hu"), QStringLiteral("fu")},   {QStringLiteral("tu"), QStringLiteral("tsu")},
        {QStringLiteral("si"), QStringLiteral("shi")},  {QStringLiteral("la"), QStringLiteral("xa")},
        {QStringLiteral("li"), QStringLiteral("xi")},   {QStringLiteral("lu"), QStringLiteral("xu")},
        {QStringLiteral("le"), QStringLiteral("xe")},   {QStringLiteral("lo"), QStringLiteral("xo")},
        {QStringLiteral("sya"), QStringLiteral("sha")}, {QStringLiteral("syu"), QStringLiteral("shu")},
        {QStringLiteral("syo"), QStringLiteral("sho")}, {QStringLiteral("cha"), QStringLiteral("cya")},
        {QStringLiteral("chu"), QStringLiteral("cyu")}, {QStringLiteral("cho"), QStringLiteral("cyo")},
    };
    QSet<QString> accepted;
    for (const QStringList &group : groups)
        if (group.contains(shown))
            for (const QString &s : group)
                accepted.insert(s);
    // ja/zya/jya: "jya" does not lead back to "zya"; tya/cya reach cha, but cha not tya.
    for (const QString &vowel : {QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("o")}) {
        if (shown == u'j' + vowel || shown == QStringLiteral("zy") + vowel)
            accepted += {u'j' + vowel, QStringLiteral("zy") + vowel, QStringLiteral("jy") + vowel};
        if (shown == QStringLiteral("jy") + vowel)
            accepted += {u'j' + vowel, QStringLiteral("jy") + vowel};
        if (shown == QStringLiteral("ty") + vowel || shown == QStringLiteral("cy") + vowel)
            accepted += {QStringLiteral("ty") + vowel, QStringLiteral("cy") + vowel, QStringLiteral("ch") + vowel};
    }
    return accepted;
}

// Every unit of the table, shown in every spelling and typed in every spelling.
// With the input method's spellings on, each is accepted key for key and the guide
// ends as typed; off, exactly the game's own alternatives are.
TEST(ImeSpellings, EveryUnitInEverySpellingAcceptsEveryOther)
{
    int pairs = 0;
    for (const KanaSyllable &unit : kanaSyllables()) {
        QStringList spellings = typedSpellings(unit);
        if (&unit == &kanaSmallTu())
            spellings.append(QStringLiteral("t")); // doubling the t of "ta"
        for (const QString &shown : spellings) {
            for (const QString &typed : spellings) {
                const QString guide = inContext(shown);
                const QString keys = inContext(typed);
                SCOPED_TRACE(qPrintable(unit.kana.toString() + u' ' + guide + QStringLiteral(" typed ") + keys));

                Typist ime(guide, true);
                EXPECT_EQ(ime.type(keys), 0);
                EXPECT_EQ(ime.matcher.guide(), keys);
                EXPECT_TRUE(ime.complete());

                // The game's own table rewrites pieces of the guide, not kana units: it
                // is held to its syllables, the table's spellings of a unit of its own.
                const QStringList own = ownSpellings(unit);
                if (own.contains(shown) && own.contains(typed)) {
                    Typist table(guide, false);
                    const bool expected = shown == typed || tableAlternatives(shown).contains(typed);
                    EXPECT_EQ(table.type(keys) == 0, expected);
                }
                ++pairs;
            }
        }
    }
    EXPECT_GT(pairs, 1000);
}

struct ContextCase
{
    const char *name;
    const char16_t *guide;
    const char16_t *keys;
    int firstRefused;           // the first key not accepted; -1 when every key is
    const char16_t *finalGuide; // nullptr: not checked
    const char16_t *sentence = u"";
};

class ImeContext : public testing::TestWithParam<ContextCase>
{
};

TEST_P(ImeContext, TypesAsAnInputMethodReads)
{
    const ContextCase &c = GetParam();
    Typist t(QString::fromUtf16(c.guide), true, QString::fromUtf16(c.sentence));
    EXPECT_EQ(t.firstRefused(QString::fromUtf16(c.keys)), c.firstRefused);
    if (c.finalGuide) {
        EXPECT_EQ(t.matcher.guide(), QString::fromUtf16(c.finalGuide));
    }
    EXPECT_TRUE(t.matcher.guide().startsWith(t.matcher.typed()));
}

INSTANTIATE_TEST_SUITE_P(
    Matcher, ImeContext,
    testing::Values(
        // ん: "n" only where no syllable starts with it; "nn" anywhere; the n after "nn" is new
        ContextCase{"KonnichihaWithThreeN", u"konnnichiha", u"konnnichiha", -1, u"konnnichiha"},
        ContextCase{"KonnichihaWithTwoNIsWrong", u"konnnichiha", u"konnichiha", 4, nullptr},
        ContextCase{"NBeforeAConsonantTypedNn", u"sanmoji", u"sannmoji", -1, u"sannmoji"},
        ContextCase{"NnBeforeAConsonantTypedN", u"sannmoji", u"sanmoji", -1, u"sanmoji"},
        ContextCase{"NApostrophe", u"sinnya", u"shin'ya", -1, u"shin'ya"},
        ContextCase{"NBeforeYIsWrong", u"sinnya", u"sinya", 3, nullptr},
        ContextCase{"NBeforeAVowelIsWrong", u"sennenn", u"senenn", 3, nullptr},
        ContextCase{"XnBeforeAVowel", u"sennenn", u"sexnenn", -1, u"sexnenn"},
        ContextCase{"KonyaNeedsNn", u"konnya", u"konya", 3, nullptr},
        ContextCase{"NnAtTheEnd", u"usomohoubenn", u"usomohoubenn", -1, u"usomohoubenn"},
        ContextCase{"XnAtTheEnd", u"usomohoubenn", u"usomohoubexn", -1, u"usomohoubexn"},
        // a single n at the end is not yet ん for an input method: the guide asks for nn
        ContextCase{"SingleNAtTheEndIsShownAsNn", u"usomohouben", u"usomohoubenn", -1, u"usomohoubenn"},
        ContextCase{"NBeforeASymbol", u"hon!", u"honn!", -1, u"honn!"},
        ContextCase{"NnBeforeASymbolTypedN", u"honn!", u"hon!", -1, u"hon!"},
        ContextCase{"NBeforeASpace", u"hon to", u"honn to", -1, u"honn to"},
        ContextCase{"NBeforeASmallTuByDoubling", u"sanntti", u"sancchi", -1, u"sancchi"},
        // っ: doubled next consonant, t before ch, typed alone
        ContextCase{"TtiAsCchi", u"kotti", u"kocchi", -1, u"kocchi"},
        ContextCase{"TtiAsTchi", u"kotti", u"kotchi", -1, u"kotchi"},
        ContextCase{"CchiAsTti", u"kocchi", u"kotti", -1, u"kotti"},
        ContextCase{"XtuAlone", u"kitte", u"kixtute", -1, u"kixtute"},
        ContextCase{"LtsuAlone", u"kitte", u"kiltsute", -1, u"kiltsute"},
        ContextCase{"XtuShownTypedDoubled", u"kixtute", u"kitte", -1, u"kitte"},
        ContextCase{"DoubledLetterMustMatch", u"kitte", u"kikte", 2, nullptr},
        ContextCase{"DoubledNIsNoSmallTu", u"kitte", u"kinte", 2, nullptr},
        // the spellings that the game's own table refuses
        ContextCase{"ThiForTexi", u"pa-thi-", u"pa-texi-", -1, u"pa-texi-"},
        ContextCase{"TyaAfterChaChoice", u"chairo", u"tyairo", -1, u"tyairo"},
        ContextCase{"TyoAfterChoChoice", u"chotto", u"tyotto", -1, u"tyotto"},
        ContextCase{"CheJeShe", u"tyekkuzyettosyefu", u"chekkujettoshefu", -1, u"chekkujettoshefu"},
        ContextCase{"WiWe", u"wisuki-wesuto", u"whisuki-uxesuto", -1, u"whisuki-uxesuto"},
        ContextCase{"CaCuCo", u"kakuko", u"cacuco", -1, u"cacuco"},
        ContextCase{"QuForKu", u"kuma", u"quma", -1, u"quma"},
        ContextCase{"ContractedKanaByKana", u"kyaku", u"kixyaku", -1, u"kixyaku"},
        ContextCase{"ShaAsSiLya", u"sha", u"silya", -1, u"silya"},
        ContextCase{"FaAsFuXa", u"fa", u"fuxa", -1, u"fuxa"},
        // what stays refused
        ContextCase{"ChaIsNotZya", u"cha", u"zya", 0, nullptr},
        ContextCase{"UpperCaseIsNeverASpelling", u"ka", u"KA", 0, u"ka"},
        ContextCase{"EnglishWordsStayAsTheyStand", u"matplotlib detya-to", u"matpxotlib decha-to", 4,
                    nullptr, u"matplotlib でチャート"},
        ContextCase{"KanaAfterAnEnglishWord", u"matplotlib detya-to", u"matplotlib decha-to", -1,
                    u"matplotlib decha-to", u"matplotlib でチャート"}),
    caseName);

// A key that no spelling takes leaves everything but the counters as it was.
TEST(ImeSpellings, RefusedKeyChangesNothing)
{
    Typist t(QStringLiteral("sya"), true);
    ASSERT_EQ(t.type(QStringLiteral("s")), 0);
    const RomajiMatcher::Outcome outcome = t.matcher.judgeKey(qint16(u'k'));
    EXPECT_EQ(outcome.verdict, Verdict::Refused);
    EXPECT_EQ(outcome.sound, RomajiMatcher::Sound::Miss);
    EXPECT_FALSE(outcome.rewritten);
    EXPECT_EQ(t.matcher.guide(), QStringLiteral("sya"));
    EXPECT_EQ(t.matcher.typed(), QStringLiteral("s"));
    EXPECT_EQ(t.matcher.intPos(), 2);
    EXPECT_EQ(t.matcher.intTypeCount(), 2);

    // A character of its own has no other spelling: a plain miss.
    Typist digit(QStringLiteral("3ko"), true);
    EXPECT_EQ(digit.matcher.judgeKey(qint16(u'4')).verdict, Verdict::Miss);
}

// The choice takes effect with the next sentence, so a sentence is judged one way from
// its first key to its last.
TEST(ImeSpellings, TurningItOnActsFromTheNextSentence)
{
    Typist t(QStringLiteral("sanmon"), false);
    t.matcher.setImeSpellings(true);
    EXPECT_EQ(t.type(QStringLiteral("sannmon")), 1);
    t.matcher.clearTyped();
    t.matcher.loadSentence(QStringLiteral("sanmon"));
    EXPECT_EQ(t.type(QStringLiteral("sannmon")), 0);
}

// A rewrite that would make the guide longer than the position can follow is refused:
// the guide's own spelling can still be typed to its end.
TEST(ImeSpellings, NeverGrowsTheGuidePastItsLimit)
{
    const qsizetype vowels = RomajiMatcher::kMaxGuideLength - 3;
    Typist t(QString(vowels, u'a') + QStringLiteral("kka"), true);
    ASSERT_EQ(t.matcher.guide().size(), RomajiMatcher::kMaxGuideLength);
    EXPECT_EQ(t.type(QString(vowels, u'a')), 0);
    // "kk" becoming "xtu" would take three characters where one stands.
    EXPECT_NE(t.matcher.judgeKey(qint16(u'x')).verdict, Verdict::Accepted);
    EXPECT_EQ(t.matcher.guide().size(), RomajiMatcher::kMaxGuideLength);
}

} // namespace
