/*
 * Draws a player's results as an inline SVG line chart. historyChart spreads the results along x
 * by their receive times and builds two Axis values: points, whose lower end is at most 0, and
 * speed, which starts at 0. Both axes share the same kIntervals + 1 grid heights, so one
 * horizontal line carries a left label and a right label. Grid, labels, legend and date texts come
 * first. Then series() draws the speed line and the points line, so the points dots lie on top.
 */
#include "pages/historychart.h"

#include "pages/html.h"


#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The viewBox size; the plot area inside it comes from kChartPlot.
constexpr double kWidth = 520;
constexpr double kHeight = 250;
constexpr double kLeft = kChartPlot.left;
constexpr double kRight = kChartPlot.right;
constexpr double kTop = kChartPlot.top;
constexpr double kBottom = kChartPlot.bottom;
// Four intervals give five grid lines and five labels per axis.
constexpr int kIntervals = 4;
constexpr QStringView kPointsColour = u"#1f6fd1";
constexpr QStringView kSpeedColour = u"#f08a00";

// An axis from low to high in kIntervals steps of 1, 2 or 5 times a power of ten, that
// holds every value from min to max.
struct Axis
{
    double low;
    double step;

    // Starting from the power of ten just below span/4, it tries 1, 2 and 5 times that step, then
    // the same times ten, and so on, until four steps from the floored low end reach max. Example:
    // min 0 and max 280 give span 280 and a first step of 10; 10, 20 and 50 fall short (40, 80,
    // 200), and 100 gives {0, 100} with a top of 400. A span of at least 1 keeps log10 finite when
    // min equals max.
    static Axis around(double min, double max)
    {
        const double span = std::max(max - min, 1.0);
        double step = std::pow(10.0, std::floor(std::log10(span / kIntervals)));
        for (int i = 0;; ++i) {
            const double s = step * std::pow(10.0, i / 3) * std::array{1.0, 2.0, 5.0}[i % 3];
            const double low = std::floor(min / s) * s;
            if (low + kIntervals * s >= max)
                return {low, s};
        }
    }

    double high() const { return low + kIntervals * step; }
    // SVG y grows downward, so low maps to kBottom and high maps to kTop.
    double y(double v) const { return kBottom - (v - low) / (high() - low) * (kBottom - kTop); }
};

QString coordinate(double v)
{
    // Coordinates are written with one decimal.
    return QString::number(v, 'f', 1);
}

// xs, values and tooltips must have the same length. The group's fill and stroke colour both the
// polyline and the circles; the polyline overrides fill with none so it stays a line.
QString series(const QList<double> &xs, const QList<double> &values, const Axis &axis, QStringView colour,
               const QStringList &tooltips)
{
    QString points;
    QString dots;
    for (qsizetype i = 0; i < xs.size(); ++i) {
        const QString x = coordinate(xs[i]);
        const QString y = coordinate(axis.y(values[i]));
        // Each point is followed by a space, and trimmed() removes the last one.
        points += x + QLatin1Char(',') + y + QLatin1Char(' ');
        dots += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"3.5\"><title>%3</title></circle>")
                    .arg(x, y, Html::escape(tooltips[i]));
    }
    return QStringLiteral("<g fill=\"%1\" stroke=\"%1\"><polyline fill=\"none\" stroke-width=\"2\" points=\"%2\"/>"
                          "%3</g>\n")
        .arg(colour, points.trimmed(), dots);
}

} // namespace

QString historyChart(const QList<ReceivedResult> &history)
{
    // No results give an empty string, not an empty chart.
    if (history.isEmpty())
        return {};

    // history is oldest first, so the first and last entries are the time span's ends.
    const qint64 first = history.front().receivedAtMs;
    const qint64 last = history.back().receivedAtMs;
    QList<double> xs, points, speeds;
    QStringList pointTips, speedTips;
    for (qsizetype i = 0; i < history.size(); ++i) {
        const ReceivedResult &r = history[i];
        // Along the time; results that all came at one moment, one after the other.
        double share = 0.5;
        // A single result sits at the middle. Several results received at one millisecond are
        // spread by index; for example, three of them get shares 0, 0.5 and 1.
        if (last > first)
            share = double(r.receivedAtMs - first) / double(last - first);
        else if (history.size() > 1)
            share = double(i) / double(history.size() - 1);
        xs.append(kLeft + share * (kRight - kLeft));
        points.append(r.submission.point);
        speeds.append(r.submission.speed);
        const QString when = Html::dateTime(r.receivedAtMs);
        pointTips.append(when + QStringLiteral("　点数 ") + Html::number(r.submission.point));
        speedTips.append(when + QStringLiteral("　タイプ速度 ") + Html::number(r.submission.speed) +
                         QStringLiteral(" 打/sec"));
    }
    // Points can be negative: a minimum of -3.5 extends the axis below 0. Otherwise the axis
    // starts at 0 or lower.
    const Axis pointAxis = Axis::around(std::min(0.0, *std::min_element(points.begin(), points.end())),
                                        *std::max_element(points.begin(), points.end()));
    const Axis speedAxis = Axis::around(0.0, *std::max_element(speeds.begin(), speeds.end()));

    QString grid;
    QString labels;
    // Grid line i and both labels at that height use the same i, so each speed label reads
    // speedAxis at the height where the points axis has its own value.
    for (int i = 0; i <= kIntervals; ++i) {
        const double y = pointAxis.y(pointAxis.low + i * pointAxis.step);
        grid += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>")
                    .arg(coordinate(kLeft), coordinate(y), coordinate(kRight));
        // Left labels end 6 units left of the plot; right labels start 6 units right of it. The +4
        // lowers the baseline so the text sits around its line.
        labels += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" fill=\"%3\">%4</text>")
                    .arg(coordinate(kLeft - 6), coordinate(y + 4), kPointsColour,
                         Html::number(pointAxis.low + i * pointAxis.step));
        labels += QStringLiteral("<text x=\"%1\" y=\"%2\" fill=\"%3\">%4</text>")
                    .arg(coordinate(kRight + 6), coordinate(y + 4), kSpeedColour,
                         Html::number(speedAxis.low + i * speedAxis.step));
    }
    // The days at both ends; the times too when both ends fall on one day.
    const auto day = [](qint64 ms) { return Html::date(ms); };
    // Dates that match as days switch both end labels to the date with time.
    const bool oneDay = day(first) == day(last);
    const auto end = [&](qint64 ms) { return oneDay ? Html::dateTime(ms) : day(ms); };
    // When all results came at one moment, one label is centred. Otherwise the first label starts
    // at the left edge and the second ends at the right edge.
    QString dates = QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\">%4</text>")
                        .arg(coordinate(last > first ? kLeft : (kLeft + kRight) / 2), coordinate(kBottom + 20),
                             last > first ? QStringLiteral("start") : QStringLiteral("middle"), end(first));
    if (last > first) {
        dates += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>")
                     .arg(coordinate(kRight), coordinate(kBottom + 20), end(last));
    }
    const QString legend =
        QStringLiteral("<text x=\"%1\" y=\"18\" fill=\"%2\">● 点数（左）</text>"
                       "<text x=\"%3\" y=\"18\" text-anchor=\"end\" fill=\"%4\">● タイプ速度 [打/sec]（右）</text>")
            .arg(coordinate(kLeft), kPointsColour, coordinate(kRight), kSpeedColour);

    // Eight arguments fill %1 to %8 in one pass. The speed series comes before the points series,
    // so points are painted above speed.
    return QStringLiteral("<svg class=\"chart\" viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"点数とタイプ速度の推移\" "
                          "font-size=\"13\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                          "<g stroke=\"#d6e6f5\" stroke-width=\"1\">%3</g>\n%4\n%5\n%6\n%7%8</svg>\n")
        .arg(coordinate(kWidth), coordinate(kHeight), grid, labels, legend, dates,
             series(xs, speeds, speedAxis, kSpeedColour, speedTips),
             series(xs, points, pointAxis, kPointsColour, pointTips));
}
