#pragma once

#include "store/store.h"

#include <QList>
#include <QString>

// A chart of points and speed over time for one player's results in one course, as an
// inline SVG element drawn here, so that the page needs no script: points on the left
// axis, speed on the right, the time of each result along the bottom. history is oldest
// first; every result becomes a dot with its values as a tooltip.
QString historyChart(const QList<ReceivedResult> &history);

// Where the dots go, in the chart's own units: between the axes' labels, below the
// legend and above the dates.
struct ChartPlot
{
    double left;
    double right;
    double top;
    double bottom;
};
inline constexpr ChartPlot kChartPlot{56, 464, 34, 214};
