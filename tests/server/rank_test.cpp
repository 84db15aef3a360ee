#include "casename.h"
#include "pages/rank.h"

#include "results/evaluation.h"
#include "results/numbertext.h"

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

// Every boundary of the rank table, from a course's counters: the rank of the stored
// figures is the rank the game's evaluation gave the course, and the one expected.
struct BoundaryCase
{
    const char *name;
    qint16 allType;
    qint16 diffType;
    qint32 lngTime;
    const char *rank;
};

class RankBoundary : public testing::TestWithParam<BoundaryCase>
{
};

TEST_P(RankBoundary, IsTheEvaluationsRank)
{
    const BoundaryCase &c = GetParam();
    const CourseCounters counters{c.allType, c.diffType, c.lngTime};
    const CourseResult evaluated = evaluate(counters);
    // As the server stores it: the numbers as the game writes them, read back; the time
    // sent a few seconds after the evaluation.
    Submission s;
    s.allType = c.allType;
    s.trueType = c.allType - c.diffType;
    s.diffType = c.diffType;
    s.speed = NumberText::single(evaluated.figures.sngSpeed).toDouble();
    s.parcent = NumberText::single(evaluated.figures.sngParcent).toDouble();
    s.point = NumberText::single(evaluated.figures.sngPoint).toDouble();
    s.time = (c.lngTime + 321) / 100.0;
    EXPECT_EQ(evaluated.strRank, QString::fromLatin1(c.rank));
    EXPECT_EQ(rankOf(s), evaluated.strRank);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, RankBoundary,
    testing::Values(BoundaryCase{"Speed30", 300, 1, 1000, "SSSS"},
                    BoundaryCase{"Speed29_99", 2999, 1, 10000, "SSS+10"},
                    BoundaryCase{"Speed37_3", 373, 1, 1000, "SSSS+7"},
                    BoundaryCase{"Speed20", 200, 1, 1000, "SSS"},
                    BoundaryCase{"Speed19_99", 1999, 1, 10000, "SS+10"},
                    BoundaryCase{"Speed10", 100, 1, 1000, "SS"},
                    BoundaryCase{"Speed10_5HalfToEven", 105, 1, 1000, "SS"},
                    BoundaryCase{"Speed11_5HalfToEven", 115, 1, 1000, "SS++"},
                    BoundaryCase{"Speed12_5HalfToEven", 125, 1, 1000, "SS++"},
                    BoundaryCase{"Speed13_4", 134, 1, 1000, "SS+++"},
                    BoundaryCase{"Speed13_5HalfToEven", 135, 1, 1000, "SS+4"},
                    BoundaryCase{"Speed13_6", 136, 1, 1000, "SS+4"},
                    BoundaryCase{"Speed9_99NoWrongKey", 999, 0, 10000, "S"},
                    BoundaryCase{"Speed10NoWrongKey", 100, 0, 1000, "SS"},
                    BoundaryCase{"Speed9_99", 999, 1, 10000, "A+5"},
                    BoundaryCase{"Speed5", 500, 1, 10000, "A"},
                    BoundaryCase{"Speed6_5", 650, 1, 10000, "A++"},
                    BoundaryCase{"Speed4_99", 499, 1, 10000, "B++"},
                    BoundaryCase{"Speed3", 300, 1, 10000, "B"},
                    BoundaryCase{"Speed2_99Accuracy99_67", 299, 1, 10000, "C"},
                    BoundaryCase{"Accuracy71", 100, 29, 5000, "C"},
                    BoundaryCase{"Accuracy70", 100, 30, 5000, "D"},
                    BoundaryCase{"Accuracy31", 100, 69, 5000, "D"},
                    BoundaryCase{"Accuracy30", 100, 70, 5000, "E"},
                    BoundaryCase{"NothingTyped", 0, 0, 1000, "S"},
                    BoundaryCase{"NoClockTick", 10, 2, 0, "C"}),
    caseName);

} // namespace
