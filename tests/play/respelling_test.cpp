#include "play/respelling.h"
#include "casename.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

struct RespellCase
{
    const char *name;
    std::function<void(SpellingChoices &)> choose;
    const char *romaji;
    const char *expected;
};

void PrintTo(const RespellCase &c, std::ostream *os)
{
    *os << c.name;
}

class Respelling : public testing::TestWithParam<RespellCase>
{
};

TEST_P(Respelling, RewritesToTheChosenSpellings)
{
    const RespellCase &c = GetParam();
    SpellingChoices choices;
    c.choose(choices);
    EXPECT_EQ(respellGuide(QString::fromLatin1(c.romaji), choices), QString::fromLatin1(c.expected));
}

void firstChoices(SpellingChoices &) {}

void secondChoices(SpellingChoices &c)
{
    c.intZi = c.intTi = c.intTu = c.intSi = c.intFu = c.intLa = c.intZya = c.intTya = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Respelling,
    testing::Values(
        RespellCase{"FirstChoices", firstChoices, "jitichitsushihuxaxixuxexojajujochachucho",
                    "zitititusifulalilulelozyazyuzyotyatyutyo"},
        RespellCase{"SecondChoices", secondChoices, "zititusifulalilulelozyazyuzyotyatyutyo",
                    "jichitsushihuxaxixuxexojyajyujyochachucho"},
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
        RespellCase{"HuOfShuAndChuStays", [](SpellingChoices &) {}, "shuukan chuui hune syufu",
                    "shuukan tyuui fune syufu"},
        RespellCase{"ShuFollowedByHu", [](SpellingChoices &) {}, "shuhu", "shufu"},
        RespellCase{"SyaIsNeverRespelled", secondChoices, "sya sha", "sya sha"}),
    caseName);

TEST(RespellingFor, TakesTheChoicesOfTheSettings)
{
    Globals g;
    g.intInputView = 1;
    g.intZi = 1;
    g.intTi = 2;
    g.intTu = 3;
    g.intSi = 4;
    g.intFu = 5;
    g.intSya = 9; // has no step of its own
    g.intLa = 6;
    g.intZya = 7;
    g.intTya = 8;
    const std::optional<SpellingChoices> c = respellingFor(g);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ((std::array{c->intZi, c->intTi, c->intTu, c->intSi, c->intFu, c->intLa, c->intZya, c->intTya}),
              (std::array<qint16, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(RespellingFor, OnlyWhenTurnedOnAndNotForMania)
{
    struct Case
    {
        const char *course;
        qint16 inputView;
        bool applies;
    };
    const Case cases[] = {
        {"normal", 1, true}, {"file", 1, true},    {"mania", 1, false},
        {"normal", 0, false}, {"Mania", 1, true},  {"normal", 2, false},
    };
    for (const Case &c : cases) {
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
        list.strQuestion[0] = {QStringLiteral("時間"), QStringLiteral("jikan")};
        list.strQuestion[1] = {QStringLiteral("月"), QStringLiteral("tsuki")};
        g.strCourse = QStringLiteral("normal");
    }

    Globals g;
    QuestionList list;
    RomajiMatcher matcher{g.intAllType};
};

TEST_F(DataLoadTest, RespellsTheCurrentRowInPlaceAndStartsTheGuide)
{
    g.intInputView = 1;
    list.intQuestion = 1;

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

    g.intInputView = 1;
    g.strCourse = QStringLiteral("mania");
    EXPECT_EQ(DataLoad(list, respellingFor(g), matcher), QStringLiteral("時間"));
    EXPECT_EQ(matcher.guide(), QStringLiteral("jikan"));
}

TEST_F(DataLoadTest, RowOutsideTheListChangesNothing)
{
    matcher.loadSentence(QStringLiteral("abc"));
    for (const qint16 row : {qint16(-1), qint16(QuestionList::kRows)}) {
        list.intQuestion = row;
        EXPECT_FALSE(DataLoad(list, respellingFor(g), matcher).has_value());
        EXPECT_EQ(matcher.guide(), QStringLiteral("abc"));
    }
}

} // namespace
