/*
 * Feeds historyChart lists of results with edge-case times and values, reads the cx and cy of each
 * circle in the SVG it returns, and checks that each lies within kChartPlot and that there are two
 * per result. The cases cover one result, two at the same moment, negative points, all zeros and
 * large values.
 */
#include "casename.h"
#include "pages/historychart.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Result
{
    qint64 atMs;
    double point;
    double speed;
};

struct ChartCase
{
    const char *name;
    std::vector<Result> results;
};

class HistoryChartTest : public testing::TestWithParam<ChartCase>
{
};

// Every dot lies within the plot, whatever the values.
TEST_P(HistoryChartTest, DrawsEveryResultInsideThePlot)
{
    QList<ReceivedResult> history;
    for (const Result &r : GetParam().results) {
        ReceivedResult registration;
        registration.receivedAtMs = r.atMs;
        registration.submission.point = r.point;
        registration.submission.speed = r.speed;
        history.append(registration);
    }
    const QString svg = historyChart(history);

    // Signs and decimals are accepted, so a dot placed outside, even at a negative coordinate,
    // still matches and then fails the bounds.
    static const QRegularExpression dot(QStringLiteral("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\""));
    int dots = 0;
    for (auto match = dot.globalMatch(svg); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const double x = m.captured(1).toDouble();
        const double y = m.captured(2).toDouble();
        EXPECT_GE(x, kChartPlot.left);
        EXPECT_LE(x, kChartPlot.right);
        EXPECT_GE(y, kChartPlot.top);
        EXPECT_LE(y, kChartPlot.bottom);
        ++dots;
    }
    // Each result draws one dot for points and one for speed, so three results give six.
    EXPECT_EQ(dots, 2 * GetParam().results.size()); // points and speed
}

// Milliseconds in a day, the unit of receivedAtMs.
constexpr qint64 kDay = 24 * 60 * 60 * 1000;
constexpr qint64 kStart = 1743508800000;

INSTANTIATE_TEST_SUITE_P(Table, HistoryChartTest,
                         testing::Values(ChartCase{"OneResult", {{kStart, 280, 5}}},
                                         ChartCase{"SameMoment", {{kStart, 280, 5}, {kStart, 300, 5.5}}},
                                         ChartCase{"Rising",
                                                   {{kStart, 60, 5}, {kStart + kDay, 280, 5},
                                                    {kStart + 9 * kDay, 2000, 10}}},
                                         ChartCase{"NegativePoints", {{kStart, -350, 2.5}, {kStart + kDay, -3.5, 0.5}}},
                                         ChartCase{"AllZero", {{kStart, 0, 0}, {kStart + kDay, 0, 0}}},
                                         ChartCase{"Huge", {{kStart, 32767, 33.3}, {kStart + kDay, 31000, 29}}}),
                         caseName);

} // namespace
