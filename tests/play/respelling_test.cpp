/*
 * Tests of respellGuide, respellingFor and DataLoad. Parameterized cases set fields of a default
 * SpellingChoices and compare respellGuide's output with an expected guide. A randomized test
 * checks respellGuide against a reference built from repeated QString::replace calls. Further
 * tests check that respellingFor copies the choices from Globals and when it gives none.
 * DataLoad's fixture checks that only the current row's romaji is rewritten and that the matcher
 * is loaded with it. A final test checks that a っ keeps its reading under every combination of
 * choices.
 */
#include "input/kanatable.h"
#include "input/kanaunits.h"
#include "play/respelling.h"
#include "casename.h"
#include "spellingchoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

// One parameterized case: name gives the test its name through caseName, choose sets fields on a
// fresh SpellingChoices, and romaji is expected to be respelled into expected.
struct RespellCase
{
    const char *name;
    // Fields that choose does not set keep the defaults of SpellingChoices, so an empty chooser
    // tests the first spelling of every choice.
    std::function<void(SpellingChoices &)> choose;
    const char *romaji;
    const char *expected;
};

class Respelling : public testing::TestWithParam<RespellCase>
{
};

TEST_P(Respelling, RewritesToTheChosenSpellings)
{
    const RespellCase &c = GetParam();
    SpellingChoices choices;
    // The choices must be set before respellGuide reads them; each run gets its own
    // SpellingChoices, so no case sees another's settings.
    c.choose(choices);
    EXPECT_EQ(respellGuide(QString::fromLatin1(c.romaji), choices), QString::fromLatin1(c.expected));
}

void firstChoices(SpellingChoices &) {}

void secondChoices(SpellingChoices &c)
{
    // Sets every choice to 1. For Zya and Tya, which have three values, 1 is the middle spelling,
    // so "zya" becomes "jya" rather than "ja".
    c.intZi = c.intTi = c.intTu = c.intSi = c.intFu = c.intLa = c.intZya = c.intTya = c.intSya = 1;
}

// StepsRunInTableOrder traces the order: with intZi 1, "zija" first becomes "jija" in the zi step,
// then the zya step at its first choice turns "ja" into "zya", giving "jizya".
INSTANTIATE_TEST_SUITE_P(
    Steps, Respelling,
    testing::Values(
        RespellCase{"FirstChoices", firstChoices, "jitichitsushihuxaxixuxexojajujochachuchoshashusho",
                    "zitititusifulalilulelozyazyuzyotyatyutyosyasyusyo"},
        RespellCase{"SecondChoices", secondChoices, "zititusifulalilulelozyazyuzyotyatyutyosyasyusyo",
                    "jichitsushihuxaxixuxexojyajyujyochachuchoshashusho"},
        RespellCase{"ZyaThirdChoice", [](SpellingChoices &g) { g.intZya = 2; }, "jyuu zyo zya jya", "juu jo ja ja"},
        RespellCase{"ZyaSecondChoiceFromJa", [](SpellingChoices &g) { g.intZya = 1; }, "jama", "jyama"},
        RespellCase{"TyaFirstChoice", [](SpellingChoices &) {}, "chotto cyokinn", "tyotto tyokinn"},
        RespellCase{"TyaThirdChoice", [](SpellingChoices &g) { g.intTya = 2; }, "tya cha tyu chu tyo cho",
                    "cya cya cyu cyu cyo cyo"},
        RespellCase{"TiInsideALongerSyllable", [](SpellingChoices &g) { g.intTi = 1; g.intTya = 1; }, "tiketto matti",
                    "chiketto matchi"},
        RespellCase{"StepsRunInTableOrder", [](SpellingChoices &g) { g.intZi = 1; }, "zija", "jizya"},
        RespellCase{"CaseIsNotFolded", [](SpellingChoices &) {}, "JI Hu CHA", "JI Hu CHA"},
        // "hu" becomes "fu", but not the tail of "shu" or "chu".
        RespellCase{"HuOfShuAndChuStays", [](SpellingChoices &g) { g.intSya = 1; }, "shuukan chuui hune syufu",
                    "shuukan tyuui fune shufu"},
        RespellCase{"ShuFollowedByHu", [](SpellingChoices &) {}, "shuhu", "syufu"},
        RespellCase{"SyaFirstChoice", [](SpellingChoices &) {}, "shashinn shukudai shousetsu syu",
                    "syasinn syukudai syousetu syu"},
        RespellCase{"SyaSecondChoice", [](SpellingChoices &g) { g.intSya = 1; }, "syasinn syukudai syousetu sha",
                    "shasinn shukudai shousetu sha"},
        // The sya step runs after the fu step: "syufu" becomes "syuhu", then "shuhu".
        RespellCase{"SyaStepRunsLast", [](SpellingChoices &g) { g.intFu = 1; g.intSya = 1; }, "syufu",
                    "shuhu"},
        RespellCase{"SyaOnlyBeforeAUO", secondChoices, "sye she syi", "sye she syi"},
        // The letter of a っ follows the syllable's new first letter.
        RespellCase{"SokuonBeforeTyaThirdChoice", [](SpellingChoices &g) { g.intTya = 2; }, "mattya matcha",
                    "maccya maccya"},
        RespellCase{"SokuonBeforeTyaFirstChoice", [](SpellingChoices &) {}, "maccha matcha", "mattya mattya"},
        RespellCase{"SokuonBeforeTi", [](SpellingChoices &) {}, "macchi matchi", "matti matti"},
        RespellCase{"SokuonBeforeChiKeepsT", [](SpellingChoices &g) { g.intTi = 1; }, "matti", "matchi"},
        RespellCase{"SokuonBeforeZi", [](SpellingChoices &) {}, "mojji", "mozzi"},
        RespellCase{"SokuonBeforeZya", [](SpellingChoices &g) { g.intZya = 1; }, "kozzya kojja", "kojjya kojjya"},
        RespellCase{"SokuonBeforeFu", [](SpellingChoices &) {}, "uhhu", "uffu"},
        RespellCase{"SokuonBeforeHu", [](SpellingChoices &g) { g.intFu = 1; }, "uffu", "uhhu"}),
    caseName);

// Each step replaces every occurrence left to right, on the result of the step before,
// exactly as repeated QString::replace calls would. Random guides over the letters the
// steps look at, under every combination of choices, against that reference. The guides
// hold no っ (no letter twice in a row, no "tch"): there the letter of the っ follows too.
TEST(Respelling, AgreesWithPlainSubstringReplacement)
{
    // Builds the expected guide step by step in a fixed order. Each pair replaces every occurrence
    // in the text left by the pair before it, so a later step also sees what an earlier step
    // wrote.
    const auto reference = [](QString text, const SpellingChoices &c) {
        using Pairs = std::vector<std::pair<const char *, const char *>>;
        const auto apply = [&text](const Pairs &pairs) {
            for (const auto &[from, to] : pairs)
                text.replace(QLatin1String(from), QLatin1String(to));
        };
        apply(c.intZi == 0 ? Pairs{{"ji", "zi"}} : Pairs{{"zi", "ji"}});
        apply(c.intTi == 0 ? Pairs{{"chi", "ti"}} : Pairs{{"ti", "chi"}});
        apply(c.intTu == 0 ? Pairs{{"tsu", "tu"}} : Pairs{{"tu", "tsu"}});
        apply(c.intSi == 0 ? Pairs{{"shi", "si"}} : Pairs{{"si", "shi"}});
        if (c.intFu != 0) {
            apply(Pairs{{"fu", "hu"}});
        } else {
            // The fu step at its first choice turns "hu" into "fu" except after 's' or 'c', where
            // the "hu" is the tail of "shu" or "chu". Worked example: in "shuhu", the "hu" at 1
            // follows 's' and stays, and the "hu" at 3 becomes "fu", giving "shufu". The sya step
            // then makes it "syufu".
            for (qsizetype at = 0; (at = text.indexOf(QLatin1String("hu"), at)) >= 0; at += 2) {
                // The at == 0 test comes first so that at(at - 1) is never read before the start
                // of the text. Only the 'h' is overwritten, so the length and the next search
                // position stay valid.
                if (at == 0 || (text.at(at - 1) != u's' && text.at(at - 1) != u'c'))
                    text[at] = u'f';
            }
        }
        apply(c.intLa == 0 ? Pairs{{"xa", "la"}, {"xi", "li"}, {"xu", "lu"}, {"xe", "le"}, {"xo", "lo"}}
                           : Pairs{{"la", "xa"}, {"li", "xi"}, {"lu", "xu"}, {"le", "xe"}, {"lo", "xo"}});
        apply(c.intZya == 0   ? Pairs{{"jya", "zya"}, {"ja", "zya"}, {"jyu", "zyu"}, {"ju", "zyu"}, {"jyo", "zyo"}, {"jo", "zyo"}}
              : c.intZya == 1 ? Pairs{{"zya", "jya"}, {"ja", "jya"}, {"zyu", "jyu"}, {"ju", "jyu"}, {"zyo", "jyo"}, {"jo", "jyo"}}
                              : Pairs{{"zya", "ja"}, {"jya", "ja"}, {"zyu", "ju"}, {"jyu", "ju"}, {"zyo", "jo"}, {"jyo", "jo"}});
        apply(c.intTya == 0   ? Pairs{{"cha", "tya"}, {"cya", "tya"}, {"chu", "tyu"}, {"cyu", "tyu"}, {"cho", "tyo"}, {"cyo", "tyo"}}
              : c.intTya == 1 ? Pairs{{"tya", "cha"}, {"cya", "cha"}, {"tyu", "chu"}, {"cyu", "chu"}, {"tyo", "cho"}, {"cyo", "cho"}}
                              : Pairs{{"tya", "cya"}, {"cha", "cya"}, {"tyu", "cyu"}, {"chu", "cyu"}, {"tyo", "cyo"}, {"cho", "cyo"}});
        apply(c.intSya == 0 ? Pairs{{"sha", "sya"}, {"shu", "syu"}, {"sho", "syo"}}
                            : Pairs{{"sya", "sha"}, {"syu", "shu"}, {"syo", "sho"}});
        return text;
    };

    // Only the letters that the steps' patterns contain, so random guides hit the patterns often.
    const QString letters = QStringLiteral("zjitcshufxlayoe");
    // A fixed seed makes every run draw the same guides, and a failing guide is printed by the
    // assertion below.
    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        QString guide;
        // Lengths run from 0 to 39, so the empty guide is among the cases.
        const int length = int(random() % 40);
        while (guide.size() < length) {
            const QChar letter = letters.at(random() % letters.size());
            // A letter that repeats the last one, or makes "tc", is dropped and drawn again. The
            // loop still ends, because most of the 15 letters differ from the last one.
            const bool doubling = !guide.isEmpty() && (guide.back() == letter || (guide.back() == u't' && letter == u'c'));
            if (!doubling)
                guide.append(letter);
        }
        SpellingChoices c;
        c.intZi = qint16(random() % 2);
        c.intTi = qint16(random() % 2);
        c.intTu = qint16(random() % 2);
        c.intSi = qint16(random() % 2);
        c.intFu = qint16(random() % 2);
        c.intLa = qint16(random() % 2);
        // Zya and Tya take three values and the rest two, matching the two- and three-way branches
        // of the reference.
        c.intZya = qint16(random() % 3);
        c.intTya = qint16(random() % 3);
        c.intSya = qint16(random() % 2);
        // ASSERT stops at the first mismatch, so one bad guide does not flood the output.
        ASSERT_EQ(respellGuide(guide, c), reference(guide, c)) << guide.toStdString();
    }
}

TEST(RespellingFor, TakesTheChoicesOfTheSettings)
{
    Globals g;
    // intInputView 1 is needed for respellingFor to give any choices at all.
    g.intInputView = 1;
    g.intZi = 1;
    g.intTi = 2;
    g.intTu = 3;
    g.intSi = 4;
    g.intFu = 5;
    // Each field gets its own value, so a field read from the wrong setting shows up. The array
    // below lists La before Zya and Sya last, which is why intSya gets 9.
    g.intSya = 9;
    g.intLa = 6;
    g.intZya = 7;
    g.intTya = 8;
    const std::optional<SpellingChoices> c = respellingFor(g);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ((std::array{c->intZi, c->intTi, c->intTu, c->intSi, c->intFu, c->intLa, c->intZya, c->intTya, c->intSya}),
              (std::array<qint16, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(RespellingFor, OnlyWhenTurnedOnAndNotForMania)
{
    struct Case
    {
        const char *course;
        qint16 inputView;
        bool applies;
    };
    // "mania" is refused but "Mania" applies, so the course name is compared with case. Input
    // views 0 and 2 are both refused, so only 1 turns the respelling on.
    const Case cases[] = {
        {"normal", 1, true}, {"file", 1, true},    {"mania", 1, false},
        {"normal", 0, false}, {"Mania", 1, true},  {"normal", 2, false},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case's course and view, since all the cases share one test.
        SCOPED_TRACE(testing::Message() << c.course << " " << c.inputView);
        Globals g;
        g.strCourse = QString::fromLatin1(c.course);
        g.intInputView = c.inputView;
        EXPECT_EQ(respellingFor(g).has_value(), c.applies);
    }
}

class DataLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Row 0's "jikan" is left unchanged by the default choices, while row 1's "tsuki" is
        // changed by the tu step.
        list.strQuestion[0] = {QStringLiteral("時間"), QStringLiteral("jikan")};
        list.strQuestion[1] = {QStringLiteral("月"), QStringLiteral("tsuki")};
        g.strCourse = QStringLiteral("normal");
    }

    Globals g;
    QuestionList list;
    // matcher is declared after g, so g is already constructed when matcher reads g.intAllType.
    RomajiMatcher matcher{g.intAllType};
};

TEST_F(DataLoadTest, RespellsTheCurrentRowInPlaceAndStartsTheGuide)
{
    g.intInputView = 1;
    list.intQuestion = 1;

    // Default choices turn "tsuki" into "tuki". DataLoad returns the current row's sentence and
    // loads the rewritten romaji into the matcher.
    EXPECT_EQ(DataLoad(list, respellingFor(g), matcher), QStringLiteral("月"));
    EXPECT_EQ(list.strQuestion[1][1], QStringLiteral("tuki"));
    EXPECT_EQ(list.strQuestion[0][1], QStringLiteral("jikan")); // other rows wait their turn
    EXPECT_EQ(matcher.guide(), QStringLiteral("tuki"));
    EXPECT_EQ(matcher.intPos(), 1);
}

TEST_F(DataLoadTest, ShowsTheFileSpellingWhenRespellingIsOff)
{
    g.intInputView = 0;
    EXPECT_EQ(DataLoad(list, respellingFor(g), matcher), QStringLiteral("時間"));
    EXPECT_EQ(matcher.guide(), QStringLiteral("jikan"));

    // The same matcher is reused; the second DataLoad replaces the guide loaded by the first.
    g.intInputView = 1;
    g.strCourse = QStringLiteral("mania");
    EXPECT_EQ(DataLoad(list, respellingFor(g), matcher), QStringLiteral("時間"));
    EXPECT_EQ(matcher.guide(), QStringLiteral("jikan"));
}

// A guide that the chosen spellings would make longer than the matcher can follow keeps
// the file's spelling, which can be typed to its end; one at the limit is respelled.
TEST_F(DataLoadTest, RespellingNeverMakesAGuideTooLongToFinish)
{
    g.intInputView = 1;
    g.intSi = 1; // si -> shi, one letter more a syllable
    const struct
    {
        const char *name;
        QString romaji;
        QString guide;
    } cases[] = {
        {"grows past the limit", QStringLiteral("si").repeated(16383), QStringLiteral("si").repeated(16383)},
        {"grows to the limit", QStringLiteral("si").repeated(10922), QStringLiteral("shi").repeated(10922)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only row 0 is overwritten and played, so each case sets intQuestion to it again.
        list.strQuestion[0][1] = c.romaji;
        list.intQuestion = 0;
        DataLoad(list, respellingFor(g), matcher);
        EXPECT_EQ(matcher.guide(), c.guide);
        EXPECT_LE(matcher.guide().size(), RomajiMatcher::kMaxGuideLength);
    }
}

TEST_F(DataLoadTest, RowOutsideTheListChangesNothing)
{
    matcher.loadSentence(QStringLiteral("abc"));
    // -1 and kRows lie just outside the rows 0 to kRows - 1. DataLoad gives no sentence and leaves
    // the guide "abc" loaded above.
    for (const qint16 row : {qint16(-1), qint16(QuestionList::kRows)}) {
        list.intQuestion = row;
        EXPECT_FALSE(DataLoad(list, respellingFor(g), matcher).has_value());
        EXPECT_EQ(matcher.guide(), QStringLiteral("abc"));
    }
}

} // namespace

// Every syllable that a っ can stand before, written with the doubled letter or, before
// "ch", with "t", and then respelled under every combination of choices, reads as the
// same kana: っ and the same syllable. Plain replacement left "mattya" as "matcya",
// which reads ま t ちゃ. Spellings that the rewrite changes even without a っ ("whu",
// a rare う, has "hu" in it) are left out: that is not a matter of the っ.
TEST(Respelling, KeepsTheSokuonOfEverySyllable)
{
    const std::vector<SpellingChoices> combinations = everySpellingChoice();
    // A guide keeps its reading only if every combination of choices leaves its kana unchanged.
    const auto keepsItsReading = [&combinations](const QString &guide) {
        const QString reading = kanaReading(guide);
        return std::ranges::all_of(combinations,
                                   [&](const SpellingChoices &c) { return kanaReading(respellGuide(guide, c)) == reading; });
    };

    std::vector<QString> guides;
    for (const KanaSyllable &syllable : kanaSyllables()) {
        // Small kana and marks are skipped, since the doubled-letter form is built only for full
        // syllables.
        if (syllable.group == KanaGroup::Small || syllable.group == KanaGroup::Mark)
            continue;
        for (QStringView spelling : syllable.spellings()) {
            const QChar first = spelling.front();
            // Spellings that start with a vowel or n get no doubled letter. A spelling whose plain
            // form "a" + spelling already changes its reading under some choice is dropped too.
            if (QStringLiteral("aiueon").contains(first) || !keepsItsReading(QStringLiteral("a") + spelling.toString()))
                continue;
            // The first letter is doubled: "ka" gives "akka". Spellings that start with "ch" also
            // get the "t" form, such as "atcha".
            guides.push_back(QStringLiteral("a") + first + spelling.toString());
            if (spelling.startsWith(u"ch"))
                guides.push_back(QStringLiteral("at") + spelling.toString());
        }
    }
    // Every row of consonants is there, with the spellings the rewrite trades.
    for (const char *guide : {"akka", "attya", "accha", "atcha", "acchi", "azzi", "ajji", "ajja", "affu", "ahhu", "assha"})
        EXPECT_NE(std::ranges::find(guides, QString::fromLatin1(guide)), guides.end()) << guide;

    for (const QString &guide : guides) {
        const QString reading = kanaReading(guide);
        // Each guide must read as あっ before it is respelled, so that a change after respelling can
        // only come from the rewrite.
        ASSERT_TRUE(reading.startsWith(QStringLiteral("あっ"))) << guide.toStdString() << " reads " << reading.toStdString();
        for (const SpellingChoices &c : combinations) {
            const QString respelled = respellGuide(guide, c);
            ASSERT_EQ(kanaReading(respelled), reading) << guide.toStdString() << " respelled " << respelled.toStdString();
        }
    }
}
