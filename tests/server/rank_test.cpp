#include "casename.h"
#include "pages/rank.h"

#include <gtest/gtest.h>

namespace {

struct RankCase
{
    const char *name;
    qint32 allType;
    qint32 diffType;
    double speed; // as the game reported it
    double time;  // as the game sent it
    const char *rank;
};

class RankTest : public testing::TestWithParam<RankCase>
{
};

TEST_P(RankTest, IsTheOneTheGameShowed)
{
    Submission s;
    s.allType = GetParam().allType;
    s.trueType = GetParam().allType - GetParam().diffType;
    s.diffType = GetParam().diffType;
    s.speed = GetParam().speed;
    s.time = GetParam().time;
    EXPECT_EQ(rankOf(s), QString::fromLatin1(GetParam().rank));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RankTest,
    testing::Values(RankCase{"FiveKeysASecondWithMistakes", 100, 4, 5, 20, "A"},
                    RankCase{"NoMistakesBelowTen", 180, 0, 9, 20, "S"},
                    RankCase{"HalfGoesToEven", 250, 5, 12.5, 20, "SS++"},
                    // Sent after a long comment prompt: the time is later than the one the
                    // speed was graded at (250 / 25.37 would be 9.85, "A+5").
                    RankCase{"TimeSentAfterThePrompt", 250, 5, 12.5, 25.37, "SS++"},
                    RankCase{"ManyMistakesSlowly", 100, 80, 1, 100, "E"},
                    RankCase{"NoTime", 10, 0, 0, 0, "S"},
                    RankCase{"MoreMistakesThanKeys", 10, 11, 1, 10, ""},
                    RankCase{"TooManyKeys", 40000, 0, 40, 1000, ""}),
    caseName);

} // namespace
