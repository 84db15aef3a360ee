/*
 * Checks RankingRequest, which turns a finished course in Globals into the ranking request address
 * and then into bytes for transport. address joins fourteen fields in a fixed order from the
 * server setting, the evaluation's results and the comment, and returns no address when the
 * evaluation produced no check code; prepareComment runs before it so that an empty comment
 * becomes one space. transportForm percent-encodes what an address cannot carry and writes
 * Japanese text as Shift-JIS bytes. finishedCourse reuses the evaluation's worked example, 280
 * points with code WSESFUUP.
 */
#include "common/shiftjis.h"
#include "results/evaluation.h"
#include "results/rankingrequest.h"

#include <gtest/gtest.h>

namespace {

// The address expected when the Globals leaves rankingServer at its default.
const QString kScript = QStringLiteral("http://localhost:8765/cgi-bin/senddata/senddata.cgi");

// The course of the worked example: 100 keys, 4 wrong, 20 seconds.
Globals finishedCourse()
{
    Globals g;
    g.strUserName = QStringLiteral("guest");
    g.strCourse = QStringLiteral("normal");
    g.intAllType = 100;
    g.intDiffType = 4;
    g.lngTime = 2000;
    evaluateCourse(g);
    return g;
}

TEST(RankingRequest, FourteenFieldsInTheirOrder)
{
    Globals g = finishedCourse();
    g.strComment = QStringLiteral("よろしく");
    RankingRequest::prepareComment(g);
    // The second argument is sent as HiScore, true giving 1; field names such as Cource and
    // Parcent are kept exactly as spelled here.
    EXPECT_EQ(RankingRequest::address(g, true),
              kScript + QStringLiteral("?Name=guest&Cource=normal&AllType=100&TrueType=96&DiffType=4&Parcent=96"
                                       "&Speed=5&Time=20&Point=280&Password=WSESFUUP&Comment=よろしく&HiScore=1"
                                       "&TimeChk=0&Version=1.5.0"));
}

TEST(RankingRequest, ValuesGoInUnescaped)
{
    Globals g = finishedCourse();
    g.strUserName = QStringLiteral("A&B");
    g.strComment = QStringLiteral("1+1=2 #tag");
    g.strCourse = QStringLiteral("file");
    g.intTimeChk = 3;
    // Values are copied in raw: '&', '+', '=', '#' and spaces inside a value are not escaped at
    // this stage.
    const QString address = RankingRequest::address(g, false).value();
    EXPECT_TRUE(address.contains(QStringLiteral("?Name=A&B&Cource=file&")));
    EXPECT_TRUE(address.contains(QStringLiteral("&Comment=1+1=2 #tag&HiScore=0&TimeChk=3&")));
}

TEST(RankingRequest, EmptyCommentBecomesASpaceAndStaysSo)
{
    Globals g = finishedCourse();
    // An empty comment is replaced by one space; a comment with text is left alone.
    RankingRequest::prepareComment(g);
    EXPECT_EQ(g.strComment, QStringLiteral(" "));
    EXPECT_TRUE(RankingRequest::address(g, false)->contains(QStringLiteral("&Comment= &HiScore=0")));

    g.strComment = QStringLiteral("もう一回");
    RankingRequest::prepareComment(g);
    EXPECT_EQ(g.strComment, QStringLiteral("もう一回"));
}

TEST(RankingRequest, NumberTexts)
{
    // 105 keys with 5 wrong in 60 s: accuracy 100 / 105 = 95.238, sent as 95.24, speed 1.75,
    // points (100 - 50) × 1.75 = 87.5; whole numbers drop their decimals, and negative points keep
    // their sign.
    const struct
    {
        qint16 allType;
        qint16 diffType;
        qint32 time;
        const char *expected;
    } cases[] = {
        {100, 0, 2500, "&Parcent=100&Speed=4&Time=25&Point=400&"},
        {105, 5, 6000, "&Parcent=95.24&Speed=1.75&Time=60&Point=87.5&"},
        {100, 4, 12345, "&Parcent=96&Speed=0.81&Time=123.45&Point=45.36&"},
        {20, 5, 1000, "&Parcent=75&Speed=2&Time=10&Point=-70&"},
    };
    for (const auto &c : cases) {
        Globals g = finishedCourse();
        g.intAllType = c.allType;
        g.intDiffType = c.diffType;
        g.lngTime = c.time;
        evaluateCourse(g);
        const QString address = RankingRequest::address(g, false).value();
        EXPECT_TRUE(address.contains(QString::fromLatin1(c.expected))) << address.toStdString();
    }
}

// The clock runs on while the result screen is open (here to 26.5 s, which would make
// the sixth check letter "A"): the request still carries the time and the check code
// that the result text shows.
TEST(RankingRequest, TimeAndCheckCodeAreTheOnesShown)
{
    Globals g = finishedCourse();
    // The code is read back from the result text after its label and must be eight letters.
    const QString shownCode = g.strResult.section(QStringLiteral("パスワード："), 1);
    ASSERT_EQ(shownCode.size(), 8);
    ASSERT_TRUE(g.strResult.contains(QStringLiteral("タイプタイム：20[sec]")));
    // Moving the clock after the evaluation must not reach the request, which takes its figures
    // from the evaluation.
    g.lngTime = 2650;
    const QString address = RankingRequest::address(g, false).value();
    EXPECT_TRUE(address.contains(QStringLiteral("&Time=20&Point=280&Password=") + shownCode + QLatin1Char('&')))
        << address.toStdString();
}

TEST(RankingRequest, NoRequestWithoutACheckCode)
{
    Globals g;
    g.intAllType = 32767;
    g.lngTime = 100;
    evaluateCourse(g);
    // 32767 keys in one second give points beyond 16 bits, so there is no code and therefore no
    // address.
    EXPECT_EQ(RankingRequest::address(g, true), std::nullopt);
}

TEST(RankingRequest, ServerAddressFromTheSettings)
{
    Globals g = finishedCourse();
    // The configured server keeps its own trailing slash and gets the script path appended.
    g.rankingServer = QStringLiteral("https://rank.example/");
    EXPECT_TRUE(RankingRequest::address(g, false)->startsWith(
        QStringLiteral("https://rank.example/cgi-bin/senddata/senddata.cgi?Name=guest&")));
}

TEST(RankingRequest, TransportFormCarriesShiftJisBytesWhole)
{
    // Letters, digits, '&', '=', '+' and the first '?' pass through; space, '#', '%', quotes,
    // angle brackets, other unsafe ASCII and control bytes become %XX; text is encoded as
    // Shift-JIS and every byte escaped, a trail byte equal to '\\' included; a character with no
    // Shift-JIS form becomes an escaped '?'.
    const struct
    {
        const char *name;
        QString address;
        QByteArray expected;
    } cases[] = {
        {"plain", QStringLiteral("http://h/x?Name=A&B=1+2"), QByteArray("http://h/x?Name=A&B=1+2")},
        {"space and hash", QStringLiteral("http://h/x?Comment= #1"), QByteArray("http://h/x?Comment=%20%231")},
        {"percent and quotes", QStringLiteral("?C=100%\"<>"), QByteArray("?C=100%25%22%3C%3E")},
        {"other unsafe", QStringLiteral("?C=\\^`{|}"), QByteArray("?C=%5C%5E%60%7B%7C%7D")},
        {"control bytes", QStringLiteral("?C=a\tb\x7f"), QByteArray("?C=a%09b%7F")},
        {"japanese as shift-jis", QStringLiteral("?Comment=よろしく"), QByteArray("?Comment=%82%E6%82%EB%82%B5%82%AD")},
        {"trail byte 0x5C stays encoded", QStringLiteral("?N=ソ"), QByteArray("?N=%83%5C")},
        {"no shift-jis form", QStringLiteral("?N=a😀b"), QByteArray("?N=a%3Fb")},
        // Negative points can give a check code with '?': only the first '?' stays raw.
        {"question marks in the values", QStringLiteral("http://h/x?P=AB?C&N=a?"),
         QByteArray("http://h/x?P=AB%3FC&N=a%3F")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RankingRequest::transportForm(c.address), c.expected) << c.name;
}

} // namespace
