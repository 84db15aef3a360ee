/*
 * Checks evaluateCourse, which reads the key counts and clock ticks from a Globals and fills in
 * speed, points, accuracy, rank and the multi-line result text, and returns a CourseResult whose
 * check code is absent when the points leave the 16-bit range. Each case builds a Globals with
 * course, runs the evaluation, then compares the fields and single lines of strResult split on
 * newlines. The cases pin down the rank thresholds and plus marks, the rounding used for the check
 * code and for shown numbers, the sign of negative remainders and courses without keys or time.
 * RankStrPlus is also checked on its own.
 */
#include "results/evaluation.h"
#include "casename.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Only the three inputs the evaluation reads are set; lngTime counts hundredths of a second, as
// the worked example shows (2000 ticks give 20[sec]).
Globals course(qint16 allType, qint16 diffType, qint32 time)
{
    Globals g;
    g.intAllType = allType;
    g.intDiffType = diffType;
    g.lngTime = time;
    return g;
}

QStringList lines(const Globals &g)
{
    // strResult has no trailing newline, so splitting gives one entry per line;
    // QStringList::value(n) returns an empty string past the end instead of failing.
    return g.strResult.split(QLatin1Char('\n'));
}

// 100 keys, 4 of them wrong, in 20 seconds.
TEST(Evaluation, WorkedExample)
{
    // Speed 100 / 20 s = 5; points (96 correct - 10 per wrong key × 4) × 5 = 280; accuracy 96 /
    // 100 = 96 %.
    Globals g = course(100, 4, 2000);
    const CourseResult result = evaluateCourse(g);

    EXPECT_EQ(g.sngSpeed, 5.0f);
    EXPECT_EQ(g.sngPoint, 280.0f);
    EXPECT_EQ(g.sngParcent, 96.0f);
    EXPECT_EQ(g.strRank, QStringLiteral("A"));
    // Each of the first seven letters is 65 plus a value mod 26: 100 gives 22 (W), 96 gives 18
    // (S), 4 gives E, accuracy 96 gives S, speed 5 gives F, 20 s gives U and 280 points give 20
    // (U); the eighth letter comes from their average.
    EXPECT_EQ(result.checkCode, std::optional<QString>(QStringLiteral("WSESFUUP")));
    EXPECT_EQ(lines(g), (QStringList{
                            QStringLiteral("タイプ総数：100打"),
                            QStringLiteral("正打数：96打"),
                            QStringLiteral("誤打数：4打"),
                            QStringLiteral("正解率：96%"),
                            QStringLiteral("タイプ速度：5[打/sec]"),
                            QStringLiteral("タイプタイム：20[sec]"),
                            QStringLiteral("コメント：速く打てています。練習するとさらに伸びますよ＾＾"),
                            QStringLiteral("点数：280"),
                            QStringLiteral("パスワード：WSESFUUP"),
                        }));
    EXPECT_FALSE(g.strResult.endsWith(QLatin1Char('\n')));
}

// One row of the rank table: the course figures and the rank and comment text they must produce.
struct RankCase
{
    const char *name;
    qint16 allType;
    qint16 diffType;
    qint32 time;
    const char *rank;
    const char *comment;
};

class Rank : public testing::TestWithParam<RankCase>
{
};

TEST_P(Rank, FirstRowWhoseConditionHolds)
{
    const RankCase &c = GetParam();
    Globals g = course(c.allType, c.diffType, c.time);
    evaluateCourse(g);
    EXPECT_EQ(g.strRank, QString::fromLatin1(c.rank));
    EXPECT_EQ(lines(g).value(6), QStringLiteral("コメント：") + QString::fromUtf8(c.comment));
}

constexpr const char *kSSSS = "ついに見つけた・・・　あなたは神だ！";
constexpr const char *kSSS = "おぉ！！あなたはタイピングのプロだ！！";
constexpr const char *kSS = "すばらしい！！あなたはプロ並みのタイピング力だ！！";
constexpr const char *kS = "パーフェクト！　正確さも採点の重要な要素の1つです";
constexpr const char *kA = "速く打てています。練習するとさらに伸びますよ＾＾";
constexpr const char *kB = "速度は凡人並みです。これから大幅に伸びますよ。";
constexpr const char *kC = "タイプミスを減らせるようにがんばりましょう。";
constexpr const char *kD = "かなりタイプミスが多いです。がんばれ！！";
constexpr const char *kE = "調子がかなり悪かったようですね・・・";

INSTANTIATE_TEST_SUITE_P(
    Evaluation, Rank,
    testing::Values(
        // Speed thresholds are "at least".
        RankCase{"Speed30", 300, 1, 1000, "SSSS", kSSSS},
        RankCase{"Speed29_9", 299, 1, 1000, "SSS+10", kSSS},
        RankCase{"Speed20", 200, 1, 1000, "SSS", kSSS},
        RankCase{"Speed10WithWrongKeys", 100, 1, 1000, "SS", kSS},
        RankCase{"Speed9_9WithWrongKeys", 99, 1, 1000, "A+5", kA},
        RankCase{"Speed5", 50, 1, 1000, "A", kA},
        RankCase{"Speed3", 30, 1, 1000, "B", kB},
        // Plus marks: the difference rounded halves to even, "+n" above 3.
        RankCase{"Speed12_5", 125, 1, 1000, "SS++", kSS},
        RankCase{"Speed13_4", 134, 1, 1000, "SS+++", kSS},
        RankCase{"Speed13_6", 136, 1, 1000, "SS+4", kSS},
        RankCase{"Speed37", 370, 1, 1000, "SSSS+7", kSSSS},
        RankCase{"Speed5_5", 55, 1, 1000, "A", kA},
        RankCase{"Speed6_5", 65, 1, 1000, "A++", kA},
        // Without a wrong key below 10 keys per second: "S"; the speed rows come first.
        RankCase{"NoWrongKey9_99", 999, 0, 10000, "S", kS},
        RankCase{"NoWrongKey10", 1000, 0, 10000, "SS", kSS},
        RankCase{"NoWrongKeySlow", 10, 0, 1000, "S", kS},
        // Below 3 keys per second the accuracy decides, "more than".
        RankCase{"Accuracy71", 100, 29, 5000, "C", kC},
        RankCase{"Accuracy70", 100, 30, 5000, "D", kD},
        RankCase{"Accuracy31", 100, 69, 5000, "D", kD},
        RankCase{"Accuracy30", 100, 70, 5000, "E", kE}),
    caseName);

// Counts of zero or below leave the rank as it is, one to three append that many '+', and larger
// counts append '+' followed by the number.
TEST(Evaluation, RankStrPlus)
{
    const std::pair<qint16, const char *> cases[] = {
        {-2, "A"}, {0, "A"}, {1, "A+"}, {2, "A++"}, {3, "A+++"}, {4, "A+4"}, {7, "A+7"}, {32767, "A+32767"},
    };
    for (const auto &[count, rank] : cases) {
        QString strRank = QStringLiteral("A");
        RankStrPlus(strRank, count);
        EXPECT_EQ(strRank, QString::fromLatin1(rank)) << count;
    }
}

TEST(Evaluation, NegativePointsGiveACheckCharacterBelowA)
{
    // 15 correct keys minus 50 for the wrong ones, at 2 keys per second: -70 points.
    Globals g = course(20, 5, 1000);
    const CourseResult result = evaluateCourse(g);
    EXPECT_EQ(g.sngPoint, -70.0f);
    EXPECT_EQ(lines(g).value(7), QStringLiteral("点数：-70"));
    ASSERT_TRUE(result.checkCode.has_value());
    // C++ remainder keeps the dividend's sign, so a negative remainder puts the letter below 'A'
    // rather than wrapping into the alphabet.
    EXPECT_EQ(result.checkCode->at(6).unicode(), 65 - 18); // -70 mod 26 is -18

    // -26 at 2 keys per second: -52, a multiple of 26 gives "A".
    Globals multiple = course(18, 4, 900);
    const CourseResult multipleResult = evaluateCourse(multiple);
    EXPECT_EQ(multiple.sngPoint, -52.0f);
    EXPECT_EQ(multipleResult.checkCode->at(6), QLatin1Char('A'));
}

TEST(Evaluation, CheckCodeRoundsHalvesToEven)
{
    struct Case
    {
        const char *name;
        qint16 allType;
        qint16 diffType;
        qint32 time;
        int index;
        int value; // the value that the character at index stands for
    };
    // Indices 3, 4 and 5 are the letters for accuracy, speed and seconds; each value is rounded
    // half to even before the mod 26, so 200 keys with 15 wrong give 92.5 % and the letter for 92.
    const Case cases[] = {
        {"accuracy 92.5 counts as 92", 200, 15, 2000, 3, 92},
        {"accuracy 93.5 counts as 94", 200, 13, 2000, 3, 94},
        {"seconds 45.5 count as 46", 100, 1, 4550, 5, 46},
        {"seconds 46.5 count as 46", 100, 1, 4650, 5, 46},
        {"speed 2.5 counts as 2", 25, 1, 1000, 4, 2},
        {"speed 3.5 counts as 4", 35, 1, 1000, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Globals g = course(c.allType, c.diffType, c.time);
        const std::optional<QString> code = evaluateCourse(g).checkCode;
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(code->at(c.index), QChar(char16_t(65 + c.value % 26)));
    }
}

TEST(Evaluation, CheckCodeLastLetterAveragesTheRemainders)
{
    // Remainders 22, 18, 4, 18, 5, 20, 20: 107 / 7 + 65 = 80.29, "P".
    Globals g = course(100, 4, 2000);
    EXPECT_EQ(evaluateCourse(g).checkCode->back(), QLatin1Char('P'));

    // 26 keys, none wrong, in 13 s: remainders 0, 0, 0, 100 % 26 = 22, 2, 13, 52 % 26 = 0.
    // 37 / 7 + 65 = 70.29, "F".
    Globals h = course(26, 0, 1300);
    EXPECT_EQ(evaluateCourse(h).checkCode, std::optional<QString>(QStringLiteral("AAAWCNAF")));
}

TEST(Evaluation, SpeedAndAccuracyRoundHalvesAwayFromZero)
{
    // 1 key in 8 s: 0.125 keys per second shows as 0.13.
    Globals slow = course(1, 0, 800);
    evaluateCourse(slow);
    // Shown values round half away from zero at two decimals, unlike the values behind the
    // check-code letters.
    EXPECT_EQ(slow.sngSpeed, 0.13f);
    EXPECT_EQ(lines(slow).value(4), QStringLiteral("タイプ速度：0.13[打/sec]"));

    // 1 correct key of 4000: 0.025 % shows as 0.03.
    Globals sloppy = course(4000, 3999, 100000);
    evaluateCourse(sloppy);
    EXPECT_EQ(sloppy.sngParcent, 0.03f);
    EXPECT_EQ(lines(sloppy).value(3), QStringLiteral("正解率：0.03%"));
    EXPECT_EQ(lines(sloppy).value(5), QStringLiteral("タイプタイム：1000[sec]"));
}

TEST(Evaluation, SecondsKeepTheirHundredths)
{
    // 4567 ticks are 45.67 s, kept with their hundredths; 100 / 45.67 is about 2.1896, shown as
    // 2.19.
    Globals g = course(100, 4, 4567);
    evaluateCourse(g);
    EXPECT_EQ(lines(g).value(5), QStringLiteral("タイプタイム：45.67[sec]"));
    EXPECT_EQ(lines(g).value(4), QStringLiteral("タイプ速度：2.19[打/sec]"));
}

// Without keys or without clock ticks the undefined values show as 0.
TEST(Evaluation, CourseWithoutKeysOrTimeDoesNotFail)
{
    Globals none = course(0, 0, 0);
    const CourseResult result = evaluateCourse(none);
    EXPECT_EQ(none.sngSpeed, 0.0f);
    EXPECT_EQ(none.sngParcent, 0.0f);
    EXPECT_EQ(none.sngPoint, 0.0f);
    EXPECT_EQ(lines(none).value(3), QStringLiteral("正解率：0%"));
    EXPECT_EQ(lines(none).value(4), QStringLiteral("タイプ速度：0[打/sec]"));
    EXPECT_EQ(lines(none).value(7), QStringLiteral("点数：0"));
    // Zero points lie inside 16 bits, so a code still forms.
    EXPECT_TRUE(result.checkCode.has_value());

    // With no time the speed is 0, below 3, so the accuracy 48 / 50 = 96 %, above 70, picks C.
    Globals noTime = course(50, 2, 0);
    evaluateCourse(noTime);
    EXPECT_EQ(noTime.sngSpeed, 0.0f);
    EXPECT_EQ(noTime.sngParcent, 96.0f);
    EXPECT_EQ(noTime.strRank, QStringLiteral("C"));
}

// Points beyond 16 bits cannot form a check code; the result says so.
TEST(Evaluation, PointsOutside16BitsGiveNoCheckCode)
{
    // 100 ticks are one second, so the points are 32767 × 32767, far past what a qint16 holds.
    Globals fast = course(32767, 0, 100); // 32767 keys per second
    const CourseResult result = evaluateCourse(fast);
    EXPECT_FALSE(result.checkCode.has_value());
    // Without a code the password line shows kNoCheckCodeText after its label.
    EXPECT_EQ(lines(fast).value(8), QStringLiteral("パスワード：") + kNoCheckCodeText);

    // Very many wrong keys: the points are worked out without a 16-bit overflow.
    Globals sloppy = course(32767, 10000, 3276700);
    const CourseResult sloppyResult = evaluateCourse(sloppy);
    EXPECT_EQ(sloppy.sngPoint, -77233.0f);
    EXPECT_FALSE(sloppyResult.checkCode.has_value());

    // At 2 keys per second: 32766 points still form a code, 32768 do not.
    Globals inside = course(16383, 0, 819150);
    EXPECT_TRUE(evaluateCourse(inside).checkCode.has_value());
    EXPECT_EQ(inside.sngPoint, 32766.0f);
    Globals outside = course(16384, 0, 819200);
    EXPECT_FALSE(evaluateCourse(outside).checkCode.has_value());
    EXPECT_EQ(outside.sngPoint, 32768.0f);
}

} // namespace
