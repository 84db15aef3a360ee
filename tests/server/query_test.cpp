/*
 * Tests RegistrationQuery::parse, which turns the query string the game sends into a Submission or
 * an error text. Round trips build a query from a GameCourse through gameState and
 * travellingQuery, then check that each field comes back. Text cases feed raw name and comment
 * bytes as other clients may encode them. Refusal cases edit a worked example query once and
 * expect one exact error. The fields must come in a fixed order under their exact keys, including
 * the spelling Cource.
 */
#include "registration/query.h"

#include "casename.h"
#include "gamerequest.h"

#include "common/version.h"
#include "results/evaluation.h"
#include "results/numbertext.h"

#include <gtest/gtest.h>

namespace {

// --- The game's own requests come back whole ---

struct RoundTripCase
{
    const char *name;
    GameCourse course;
};

// Each helper starts from a default GameCourse, the one the WorkedExample case sends, and changes
// only the fields it names.
GameCourse withNickname(QString nickname)
{
    GameCourse c;
    c.nickname = std::move(nickname);
    return c;
}

GameCourse withComment(QString comment)
{
    GameCourse c;
    c.comment = std::move(comment);
    return c;
}

// Also fixes newBest to false and timeChk to 3, so these round trips check HiScore and TimeChk
// with set values.
GameCourse withCounts(QString course, qint16 allType, qint16 diffType, qint32 evaluatedAt, qint32 sentAt)
{
    GameCourse c;
    c.course = std::move(course);
    c.allType = allType;
    c.diffType = diffType;
    c.evaluatedAt = evaluatedAt;
    c.sentAt = sentAt;
    c.newBest = false;
    c.timeChk = 3;
    return c;
}

// Names and comments holding &, =, %, #, + or the text of another key, such as &HiScore=1, must
// come back as the same text. They must not end their field early or set the other field.
const RoundTripCase kRoundTrips[] = {
    {"WorkedExample", GameCourse{}},
    {"NicknameWithAmpersand", withNickname(QStringLiteral("A&B"))},
    {"NicknameHoldingALaterKey", withNickname(QStringLiteral("x&HiScore=1"))},
    {"NicknameHoldingPercentAndHash", withNickname(QStringLiteral("100%#1"))},
    {"CommentWithEqualsAndPlus", withComment(QStringLiteral("1+1=2 & a+b=c"))},
    {"CommentHoldingEarlierKeys", withComment(QStringLiteral("&Name=x&Cource=normal&AllType=1"))},
    {"EmptyCommentSentAsASpace", withComment(QString())},
    {"JapaneseNicknameAndComment",
     [] {
         // Japanese text must survive being encoded by the game and decoded by the server.
         GameCourse c = withComment(QStringLiteral("ソ連表示～①"));
         c.nickname = QStringLiteral("そらきー");
         return c;
     }()},
    {"NegativePoints", withCounts(QStringLiteral("apply"), 20, 5, 1000, 1000)},
    {"TwoDecimalsAndLaterTime", withCounts(QStringLiteral("file"), 105, 5, 6000, 12345)},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTrip, GivesBackEveryField)
{
    const GameCourse &course = GetParam().course;
    // Expected values are read from the game state g rather than from course, so each field is
    // compared with what the game itself would hold and send.
    const Globals g = gameState(course);
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(travellingQuery(g, course.newBest));
    ASSERT_TRUE(parsed.submission.has_value()) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.error.isEmpty());

    const Submission &s = *parsed.submission;
    EXPECT_EQ(s.name, g.strUserName);
    EXPECT_EQ(s.course, g.strCourse);
    EXPECT_EQ(s.allType, g.intAllType);
    // TrueType is expected to be allType less diffType; for example 100 and 4 give 96, as in the
    // example query.
    EXPECT_EQ(s.trueType, g.intAllType - g.intDiffType);
    EXPECT_EQ(s.diffType, g.intDiffType);
    // The game holds these figures in single precision and the server in double. They are compared
    // by their printed text, because widening a float to a double need not print the same
    // decimals.
    EXPECT_EQ(NumberText::dbl(s.parcent), NumberText::single(g.sngParcent));
    EXPECT_EQ(NumberText::dbl(s.speed), NumberText::single(g.sngSpeed));
    // Time comes from the evaluated time in hundredths, divided by 100, so 6000 gives 60 seconds.
    // The later sentAt of 12345 in TwoDecimalsAndLaterTime must not show up here.
    EXPECT_EQ(s.time, double(course.evaluatedAt) / 100.0);
    EXPECT_EQ(NumberText::dbl(s.point), NumberText::single(g.sngPoint));
    // The check code is computed again from the counters at evaluation and the figures. A password
    // that differs from what the game computed fails here.
    EXPECT_EQ(s.password, checkCode(evaluatedCountersOf(g), figuresOf(g)));
    EXPECT_EQ(s.comment, g.strComment);
    EXPECT_EQ(s.hiScore, course.newBest);
    EXPECT_EQ(s.timeChk, course.timeChk);
    EXPECT_EQ(s.version, Version::number());
}

INSTANTIATE_TEST_SUITE_P(GameRequests, RoundTrip, testing::ValuesIn(kRoundTrips), caseName);

// 200 keys, 28 wrong, 60 seconds: -359.64 points round to -360, whose letter is the
// character 65 - 22, "+". It travels as it is and must not come back as a space.
TEST(RoundTripCheckCode, PlusSignSurvives)
{
    GameCourse course;
    course.allType = 200;
    course.diffType = 28;
    course.evaluatedAt = 6000;
    course.sentAt = 6000;
    const Globals g = gameState(course);
    // Pinning the code first means that, if the letters change, the test fails here rather than on
    // a query that no longer holds a plus.
    ASSERT_EQ(checkCode(countersOf(g), figuresOf(g)), QStringLiteral("SQCIDI+F"));

    const QByteArray query = travellingQuery(g, course.newBest);
    // The plus travels unescaped between two fields. parse must keep a raw + as a plus, unlike
    // form decoding, where + stands for a space.
    EXPECT_TRUE(query.contains("&Password=SQCIDI+F&"));
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(query);
    ASSERT_TRUE(parsed.submission.has_value()) << parsed.error.toStdString();
    EXPECT_EQ(parsed.submission->password, QStringLiteral("SQCIDI+F"));
}

// --- Texts as other clients may send them ---

struct TextCase
{
    const char *name;
    const char *rawName;
    const char *rawComment;
    QString nickname;
    QString comment;
};

// Puts the given bytes into the Name and Comment values unchanged, so a case can send escapes, raw
// Shift-JIS bytes or a plus exactly as written. The other fields are the worked example's, except
// that HiScore is 0.
QByteArray queryWith(QByteArrayView rawName, QByteArrayView rawComment)
{
    return "Name=" + rawName.toByteArray()
           + "&Cource=normal&AllType=100&TrueType=96&DiffType=4&Parcent=96&Speed=5&Time=20&Point=280"
             "&Password=WSESFUUP&Comment="
           + rawComment.toByteArray() + "&HiScore=0&TimeChk=0&Version=1.5.0";
}

// Escapes are accepted in lower case too. %26 and %3D decode to & and = inside a value without
// splitting it. In RawShiftJisBytes the second byte, 0x5C, is the ASCII backslash, so the decoder
// must read it as part of the two-byte character. Spaces inside a name are kept, %5C alone stays a
// backslash and ~ stays a tilde.
const TextCase kTexts[] = {
    {"PlusIsNotASpace", "a+b", "1+1", QStringLiteral("a+b"), QStringLiteral("1+1")},
    {"LowerCaseEscapes", "%82%b1%82%eb", "%82%c6", QStringLiteral("ころ"), QStringLiteral("と")},
    {"EscapedAmpersandAndEquals", "A%26Cource%3Dx", "%26HiScore%3D1", QStringLiteral("A&Cource=x"),
     QStringLiteral("&HiScore=1")},
    {"RawShiftJisBytes", "\x83\x5C", "\x95\x5C", QStringLiteral("ソ"), QStringLiteral("表")},
    {"EmptyComment", "a", "", QStringLiteral("a"), QString()},
    {"SpacedNickname", "%20a%20", "%20", QStringLiteral(" a "), QStringLiteral(" ")},
    {"BackslashStaysBackslash", "a%5Cb", "~", QStringLiteral("a\\b"), QStringLiteral("~")},
};

class Texts : public testing::TestWithParam<TextCase>
{
};

TEST_P(Texts, DecodeToTheirText)
{
    const TextCase &c = GetParam();
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(queryWith(c.rawName, c.rawComment));
    ASSERT_TRUE(parsed.submission.has_value()) << parsed.error.toStdString();
    EXPECT_EQ(parsed.submission->name, c.nickname);
    EXPECT_EQ(parsed.submission->comment, c.comment);
    // Version is the last field. Reading it as 1.5.0 shows that the raw name and comment did not
    // shift the fields after them.
    EXPECT_EQ(parsed.submission->version, QStringLiteral("1.5.0"));
}

INSTANTIATE_TEST_SUITE_P(Table, Texts, testing::ValuesIn(kTexts), caseName);

// --- Queries that are refused ---

// The worked example's query as the game sends it.
const QByteArray kExample = "Name=guest&Cource=normal&AllType=100&TrueType=96&DiffType=4&Parcent=96&Speed=5"
                            "&Time=20&Point=280&Password=WSESFUUP&Comment=%82%E6%82%EB%82%B5%82%AD"
                            "&HiScore=1&TimeChk=0&Version=1.5.0";

struct RefusalCase
{
    const char *name;
    const char *from; // replaced once in the example; empty: the whole query
    const char *to;
    const char *error;
};

// The first missing key in order is the one named, so an empty query reports Name. A key without
// its = counts as missing. Counts are plain decimal digits with no sign, point or blank, and
// 4294967296, which is 2^32, is out of range. Decimal fields need digits on both sides of any
// point and take no exponent, inf, nan or comma. A name made only of blanks, half or full width,
// is empty.
const RefusalCase kRefusals[] = {
    {"EmptyQuery", "", "", "missing field Name"},
    {"MissingName", "Name=guest&", "", "missing field Name"},
    {"NameNotFirst", "Name=guest&Cource=normal", "Cource=normal&Name=guest", "field Name out of order"},
    {"SpeedBeforeParcent", "Parcent=96&Speed=5", "Speed=5&Parcent=96", "field Speed out of order"},
    {"MissingTimeChk", "&TimeChk=0", "", "missing field TimeChk"},
    {"MissingVersion", "&Version=1.5.0", "", "missing field Version"},
    {"KeyWithoutEquals", "&Time=20", "&Time20", "missing field Time"},
    {"CorrectedKeySpelling", "&Cource=", "&Course=", "missing field Cource"},
    {"PercentWithoutHex", "Name=guest", "Name=gu%Gest", "bad percent-escape in Name"},
    {"PercentWithOneDigit", "%AD&HiScore", "%A&HiScore", "bad percent-escape in Comment"},
    {"PercentAtTheEnd", "Version=1.5.0", "Version=1.5.0%", "bad percent-escape in Version"},
    {"TruncatedShiftJis", "%82%AD&HiScore", "%82&HiScore", "Comment is not valid Shift-JIS"},
    {"ByteOutsideShiftJis", "Name=guest", "Name=%FF", "Name is not valid Shift-JIS"},
    {"LetterInACount", "AllType=100", "AllType=1O0", "AllType is not a number"},
    {"EmptyCount", "TrueType=96", "TrueType=", "TrueType is not a number"},
    {"DecimalCount", "DiffType=4", "DiffType=4.0", "DiffType is not a number"},
    {"PlusSignedCount", "TimeChk=0", "TimeChk=+0", "TimeChk is not a number"},
    {"CountBeyond32Bits", "AllType=100", "AllType=4294967296", "AllType is out of range"},
    {"Exponent", "Point=280", "Point=2.8e2", "Point is not a number"},
    {"Infinity", "Speed=5", "Speed=inf", "Speed is not a number"},
    {"NotANumber", "Parcent=96", "Parcent=nan", "Parcent is not a number"},
    {"LeadingBlank", "Time=20", "Time=%2020", "Time is not a number"},
    {"NoDigitBeforePoint", "Speed=5", "Speed=.5", "Speed is not a number"},
    {"NoDigitAfterPoint", "Speed=5", "Speed=5.", "Speed is not a number"},
    {"DecimalComma", "Parcent=96", "Parcent=95,24", "Parcent is not a number"},
    {"FullWidthDigits", "AllType=100", "AllType=%82%50%82%4F%82%4F", "AllType is not a number"},
    {"NulInTheName", "Name=guest", "Name=gu%00est", "Name holds the character U+0000"},
    {"NulInTheComment", "Comment=%82%E6", "Comment=%00%82%E6", "Comment holds the character U+0000"},
    {"EmptyName", "Name=guest", "Name=", "Name is empty"},
    {"BlankName", "Name=guest", "Name=%20%20", "Name is empty"},
    {"FullWidthBlankName", "Name=guest", "Name=%81%40", "Name is empty"},
    {"HiScoreTwo", "HiScore=1", "HiScore=2", "HiScore is not 0 or 1"},
    {"HiScoreWord", "HiScore=1", "HiScore=true", "HiScore is not 0 or 1"},
    // A comment holding "&HiScore=" ends there, and what follows is no 0 or 1: refused,
    // not misread.
    {"CommentHoldingTheNextKeyIsRefused", "Comment=%82%E6", "Comment=a%26b&HiScore=1&x", "HiScore is not 0 or 1"},
};

class Refusals : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(Refusals, NameWhatIsWrong)
{
    const RefusalCase &c = GetParam();
    QByteArray query = kExample;
    // An empty from means the case gives the whole query in to, as EmptyQuery does.
    if (qstrlen(c.from) == 0) {
        query = c.to;
    } else {
        // A from that is not in the example would leave the query valid. Asserting that it is
        // present makes such a case fail on its own line.
        ASSERT_TRUE(query.contains(c.from));
        // Replaces only the first occurrence of from.
        query.replace(query.indexOf(c.from), qsizetype(qstrlen(c.from)), c.to);
    }
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(query);
    // A refused query yields no submission, and the error text must match exactly.
    EXPECT_FALSE(parsed.submission.has_value());
    EXPECT_EQ(parsed.error, QString::fromUtf8(c.error));
}

INSTANTIATE_TEST_SUITE_P(Table, Refusals, testing::ValuesIn(kRefusals), caseName);

} // namespace
