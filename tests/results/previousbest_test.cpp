#include "results/previousbest.h"
#include "casename.h"

#include <gtest/gtest.h>

namespace {

struct LineCase
{
    const char *name;
    std::optional<float> previous;
    float points;
    QString line;
};

class PersonalBestLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(PersonalBestLine, TellsTheBestOrTheGain)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(personalBestLine(PreviousBest{c.previous}, c.points), c.line);
}

const LineCase kLines[] = {
    {"FirstResultOfTheCourse", std::nullopt, 245.5f, QStringLiteral("自己ベスト：なし（このコースの初めての記録です）")},
    {"Below", 250.5f, 245.5f, QStringLiteral("自己ベスト：250.5")},
    // As high as the best is no new best.
    {"Equal", 250.5f, 250.5f, QStringLiteral("自己ベスト：250.5")},
    {"Above", 233.0f, 245.3f, QStringLiteral("自己ベスト更新！ +12.3（これまでの自己ベスト：233）")},
    // 100.4f - 100 is 0.4000015 in floats: the gain reads as the result text reads.
    {"SmallGainWithoutNoise", 100.0f, 100.4f, QStringLiteral("自己ベスト更新！ +0.4（これまでの自己ベスト：100）")},
    {"FromNegative", -52.25f, 10.0f, QStringLiteral("自己ベスト更新！ +62.25（これまでの自己ベスト：-52.25）")},
};

INSTANTIATE_TEST_SUITE_P(Lines, PersonalBestLine, testing::ValuesIn(kLines), caseName);

} // namespace
