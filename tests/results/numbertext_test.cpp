/*
 * Pins down the NumberText helpers that the result text and the check code rely on: half-to-even
 * rounding, also into an integer type that reports when the value does not fit;
 * half-away-from-zero rounding at a number of decimals; two-decimal text without a leading zero;
 * and short texts of floats with seven and doubles with fifteen significant digits. Each test runs
 * a table of inputs and expected outputs and tags any failure with its input.
 */
#include "results/numbertext.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, RoundHalfEven)
{
    // Only exact halves go to the even neighbour; 2.5001 lies above the half and rounds up, -0.6
    // rounds to -1.
    const std::pair<double, double> cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {92.5, 92}, {93.5, 94},
        {45.5, 46}, {46.5, 46}, {0.4999, 0}, {2.5001, 3}, {-0.6, -1},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NumberText::roundHalfEven(in), out) << in;
}

TEST(NumberText, RoundHalfEvenToAnIntegerTypeThatMustHoldIt)
{
    // The range is checked after rounding: 32767.5 rounds to 32768 and does not fit, while
    // -32768.5 rounds to the even -32768, which does.
    EXPECT_EQ(NumberText::roundHalfEvenTo<qint16>(32767.4), std::optional<qint16>(32767));
    EXPECT_EQ(NumberText::roundHalfEvenTo<qint16>(32767.5), std::nullopt);
    EXPECT_EQ(NumberText::roundHalfEvenTo<qint16>(-32768.5), std::optional<qint16>(-32768));
    EXPECT_EQ(NumberText::roundHalfEvenTo<qint16>(-32769.0), std::nullopt);
}

TEST(NumberText, TwoDecimalsRoundHalvesAwayFromZero)
{
    // Values below one lose the leading zero (".50", "-.13"); 1.005 and 99.995 are expected to
    // round up as their decimal forms read, and 99.995 carries into a third integer digit.
    const std::pair<double, const char *> cases[] = {
        {96.0, "96.00"}, {100.0, "100.00"}, {0.5, ".50"},  {0.0, ".00"},
        {0.025, ".03"},  {1.005, "1.01"},   {0.125, ".13"}, {95.238095238, "95.24"},
        {-0.125, "-.13"}, {99.995, "100.00"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NumberText::formatTwoDecimals(in), QString::fromLatin1(out)) << in;
    EXPECT_EQ(NumberText::roundHalfAway(0.125, 2), 0.13);
    EXPECT_EQ(NumberText::roundHalfAway(12.345, 2), 12.35);
    EXPECT_EQ(NumberText::roundHalfAway(-2.675, 2), -2.68);
}

// Huge values are written whole: every digit, the point and two decimals.
TEST(NumberText, TwoDecimalsOfHugeValues)
{
    // The largest double has 309 integer digits; the text must hold them all with no stray NUL
    // characters and read back to the same value.
    for (const double v : {1e62, -1e100, 1.7976931348623157e308}) {
        const QString text = NumberText::formatTwoDecimals(v);
        EXPECT_FALSE(text.contains(QChar(0))) << v;
        EXPECT_TRUE(text.endsWith(QStringLiteral(".00"))) << v;
        EXPECT_EQ(text.toDouble(), v) << text.toStdString();
    }
}

TEST(NumberText, SinglesWithSevenSignificantDigits)
{
    // 12345678 keeps seven significant digits and pads the rest with zero; negative zero shows
    // without a sign.
    const std::pair<float, const char *> cases[] = {
        {96.0f, "96"},       {4.57f, "4.57"},         {0.5f, "0.5"},   {280.0f, "280"},
        {-70.0f, "-70"},     {1.1f, "1.1"},           {0.0f, "0"},     {-0.0f, "0"},
        {12345678.0f, "12345680"}, {0.0001f, "0.0001"}, {33.33333f, "33.33333"}, {1.0f / 3.0f, "0.3333333"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NumberText::single(in), QString::fromLatin1(out)) << in;
}

TEST(NumberText, DoublesWithFifteenSignificantDigits)
{
    // 0.1 + 0.2 is not exactly 0.3 as a double, but fifteen significant digits hide the
    // difference.
    const std::pair<double, const char *> cases[] = {
        {20.0, "20"}, {45.67, "45.67"}, {123.45, "123.45"}, {0.01, "0.01"}, {0.1 + 0.2, "0.3"}, {60.0, "60"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NumberText::dbl(in), QString::fromLatin1(out)) << in;
}

} // namespace
