/*
 * Checks TextLimits::problem and characterCount. problem returns the Japanese message for a
 * nickname or comment that may not be sent, or an empty string when it may; characterCount counts
 * code points rather than UTF-16 units. The table covers the limits of 32 and 100 characters, the
 * C0, DEL and C1 control ranges and the characters just outside them. It also checks that a
 * control character is reported ahead of an excess length.
 */
#include "results/textlimits.h"

#include "casename.h"

#include <gtest/gtest.h>

namespace {

using TextLimits::Text;

struct LimitCase
{
    const char *name;
    Text which;
    QString text;
    const char *problem; // empty: may be sent
};

// Builds test texts of an exact number of characters.
QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

const LimitCase kCases[] = {
    {"NicknameAtTheLimit", Text::Nickname, repeated(QStringLiteral("あ"), 32), ""},
    {"NicknameOneOver", Text::Nickname, repeated(QStringLiteral("a"), 33),
     "ニックネームは32文字までです（今は33文字です）"},
    {"EmptyNickname", Text::Nickname, QString(), ""},
    // A character outside the Basic Multilingual Plane is one character, not two.
    {"SurrogatePairsCountOnce", Text::Nickname, repeated(QStringLiteral("😀"), 32), ""},
    {"CommentAtTheLimit", Text::Comment, repeated(QStringLiteral("よ"), 100), ""},
    {"CommentOneOver", Text::Comment, repeated(QStringLiteral("よ"), 101),
     "コメントは100文字までです（今は101文字です）"},
    {"CommentOfASpace", Text::Comment, QStringLiteral(" "), ""},
    {"Tab", Text::Nickname, QStringLiteral("a\tb"), "ニックネームに制御文字（U+0009）は使えません"},
    {"LineFeed", Text::Comment, QStringLiteral("a\nb"), "コメントに制御文字（U+000A）は使えません"},
    {"Nul", Text::Comment, QStringLiteral("a") + QChar(u'\0'), "コメントに制御文字（U+0000）は使えません"},
    {"UnitSeparator", Text::Comment, QStringLiteral("\x1F"), "コメントに制御文字（U+001F）は使えません"},
    {"Delete", Text::Nickname, QStringLiteral("a\x7F"), "ニックネームに制御文字（U+007F）は使えません"},
    {"C1First", Text::Nickname, QString(QChar(0x80)), "ニックネームに制御文字（U+0080）は使えません"},
    {"C1Last", Text::Comment, QString(QChar(0x9F)), "コメントに制御文字（U+009F）は使えません"},
    // Just outside the control ranges.
    {"SpaceTildeAndNoBreakSpace", Text::Comment, QStringLiteral(" ~") + QChar(0xA0), ""},
    // A control character is named even in a text that is also too long.
    {"ControlInALongText", Text::Nickname, repeated(QStringLiteral("a"), 40) + QStringLiteral("\r"),
     "ニックネームに制御文字（U+000D）は使えません"},
};

class Limits : public testing::TestWithParam<LimitCase>
{
};

TEST_P(Limits, NameTheProblem)
{
    const LimitCase &c = GetParam();
    // The expected messages are Japanese literals, so they are read as UTF-8; an empty literal
    // becomes an empty QString, meaning the text may be sent.
    EXPECT_EQ(TextLimits::problem(c.which, c.text), QString::fromUtf8(c.problem));
}

INSTANTIATE_TEST_SUITE_P(Table, Limits, testing::ValuesIn(kCases), caseName);

TEST(TextLimits, CountsCodePoints)
{
    EXPECT_EQ(TextLimits::characterCount(u"abc"), 3);
    // The emoji is a surrogate pair of two UTF-16 units but counts as one character.
    EXPECT_EQ(TextLimits::characterCount(u"a😀b"), 3);
    // A lone surrogate is a character of its own.
    EXPECT_EQ(TextLimits::characterCount(QString(QChar(0xD800)) + QStringLiteral("a")), 2);
}

} // namespace
