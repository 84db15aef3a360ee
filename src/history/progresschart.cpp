/*
 * Draws one course's completed runs as three stacked charts (points, speed, accuracy) that share
 * one horizontal axis of runs, with dates under the last chart. setProgress stores a copy and
 * schedules a repaint; paintEvent then calls drawPanel for each entry of panels() and drawDates
 * once. Each panel gets its rectangle from plotArea and its vertical scale from axisOf over all
 * points, and xOf spreads the runs evenly across the width. pointPosition repeats those calls for
 * panel 0, so it lands on the drawn point. With no points, paintEvent paints only a message and
 * returns before drawDates, which reads the first and last point.
 */
#include "progresschart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// One chart: its title, the CoursePoint member it plots (read as point.*value), and its line
// colour.
struct Panel
{
    const char16_t *title;
    float History::CoursePoint::*value;
    QColor colour;
};

// Sets both the size of panels() and how many equal bands plotArea splits the height into.
constexpr int kPanels = 3;
const QColor kBestColour(230, 150, 0);

// Round numbers for the axis of a chart: about four steps between low and high.
double niceStep(double range)
{
    // A zero range (all values equal) or a NaN fails this test and gets a step of 1.
    if (!(range > 0))
        return 1;
    const double raw = range / 4;
    // Example: range 37 gives raw 9.25 and magnitude 1, and the first factor with 9.25 <= factor ×
    // 1 is 10, so the step is 10; range 3 gives raw 0.75, magnitude 0.1 and step 1.0.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= factor * magnitude)
            return factor * magnitude;
    return 10 * magnitude;
}

// The figures of a chart's axis: round numbers around the lowest and highest value.
struct Axis
{
    double low;
    double high;
    double step;

    // Maps low to the area's bottom and high to its top; axisOf keeps high at least one step above
    // low, so the division is never by zero.
    double y(double value, const QRectF &area) const
    {
        return area.bottom() - area.height() * (value - low) / (high - low);
    }
};

Axis axisOf(const std::vector<History::CoursePoint> &points, float History::CoursePoint::*value)
{
    // Starting at the float extremes lets the first point set both bounds.
    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    for (const History::CoursePoint &p : points) {
        lowest = std::min(lowest, p.*value);
        highest = std::max(highest, p.*value);
    }
    const double step = niceStep(double(highest) - lowest);
    // Example: values 62 to 95 give range 33, step 10, low 60 and high 100; all values at 80 give
    // step 1, low 80 and high 81, so a flat line lies on the bottom edge.
    const double low = std::floor(lowest / step) * step;
    return {low, std::max(low + step, std::ceil(highest / step) * step), step};
}

const std::array<Panel, kPanels> &panels()
{
    // Built once on first use. The order is the top-to-bottom order of the panels, and both
    // drawPanel's best marks and pointPosition take panel 0 to be the points chart.
    static const std::array<Panel, kPanels> kPanelList = {{
        {u"得点", &History::CoursePoint::point, QColor(40, 110, 200)},
        {u"速度（打/秒）", &History::CoursePoint::speed, QColor(40, 150, 80)},
        {u"正確さ（%）", &History::CoursePoint::parcent, QColor(190, 70, 60)},
    }};
    return kPanelList;
}

} // namespace

ProgressChart::ProgressChart(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("成績の推移"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ProgressChart::setProgress(const History::CourseProgress &progress)
{
    m_progress = progress;
    // Only schedules a repaint; all drawing happens in paintEvent.
    update();
}

QSize ProgressChart::sizeHint() const
{
    // Both size hints scale with the font's line height, so the charts grow with larger fonts.
    const int line = fontMetrics().height();
    return QSize(line * 36, line * 24);
}

QSize ProgressChart::minimumSizeHint() const
{
    const int line = fontMetrics().height();
    return QSize(line * 20, line * 15);
}

QRectF ProgressChart::plotArea(int panel) const
{
    const int line = fontMetrics().height();
    // The left margin is wide enough for a seven-character axis figure plus half a line.
    const double left = fontMetrics().horizontalAdvance(QStringLiteral("00000.0")) + line / 2.0;
    const double right = width() - line;
    const double top = line / 2.0;
    const double bottom = height() - line * 2.0; // the dates under the last panel
    // The usable height is split evenly. Each panel gives 1.2 lines to its title and leaves 0.6
    // line below, and the size is clamped to at least 1 so the rectangle is never empty on a tiny
    // widget.
    const double panelHeight = (bottom - top) / kPanels;
    const double titleHeight = line * 1.2;
    return QRectF(left, top + panel * panelHeight + titleHeight, std::max(1.0, right - left),
                  std::max(1.0, panelHeight - titleHeight - line * 0.6));
}

double ProgressChart::xOf(std::size_t index, const QRectF &area) const
{
    const std::size_t count = m_progress.points.size();
    // A single run goes in the centre, because count − 1 would be zero.
    if (count <= 1)
        return area.center().x();
    // Example: 5 runs in an area 400 wide land at 0, 100, 200, 300 and 400 from its left.
    return area.left() + area.width() * double(index) / double(count - 1);
}

QPointF ProgressChart::pointPosition(std::size_t index) const
{
    if (index >= m_progress.points.size())
        return {};
    // Uses the same area and axis as drawPanel(0), so the result matches the drawn point only
    // while the size and font are unchanged since the last paint.
    const QRectF area = plotArea(0);
    const Axis axis = axisOf(m_progress.points, &History::CoursePoint::point);
    return QPointF(xOf(index, area), axis.y(m_progress.points[index].point, area));
}

void ProgressChart::drawPanel(QPainter &painter, int index) const
{
    const Panel &panel = panels()[std::size_t(index)];
    const QRectF area = plotArea(index);
    const auto &points = m_progress.points;
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().color(QPalette::WindowText);

    const Axis axis = axisOf(points, panel.value);
    const auto yOf = [&](double value) { return axis.y(value, area); };
    const double step = axis.step;

    painter.setPen(text);
    // The title sits in the band that plotArea reserves above the area.
    painter.drawText(QPointF(area.left(), area.top() - metrics.descent() - 2), QString::fromUtf16(panel.title));

    // The grid and its figures.
    painter.setPen(QColor(220, 220, 220));
    // Half a step of slack keeps the top grid line, which the repeated additions can overshoot
    // slightly.
    for (double value = axis.low; value <= axis.high + step / 2; value += step) {
        const double y = yOf(value);
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(text);
        // One decimal only when the step is fractional, such as 0.5.
        const QString label = QString::number(value, 'f', step < 1 ? 1 : 0);
        // The figure is right-aligned in the left margin, a third of a line clear of the area and
        // centred on its grid line.
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, area.left() - metrics.height() / 3.0, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(area);

    // The runs: a line, and a dot each while they stand apart.
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF at(xOf(i, area), yOf(points[i].*panel.value));
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(panel.colour, 2));
    painter.drawPath(path);
    // Dots need neighbouring runs at least three dot radii apart. Example: a 15-pixel font gives
    // radius 3 and needs 9 pixels, but 41 runs over 300 pixels are only 7.5 apart, so only the
    // line is drawn.
    const double spacing = points.size() > 1 ? area.width() / double(points.size() - 1) : area.width();
    const double dot = metrics.height() / 5.0;
    if (spacing >= dot * 3) {
        painter.setBrush(panel.colour);
        for (std::size_t i = 0; i < points.size(); ++i)
            painter.drawEllipse(QPointF(xOf(i, area), yOf(points[i].*panel.value)), dot, dot);
    }
    // The personal bests, on the points.
    if (index == 0) {
        painter.setPen(QPen(kBestColour.darker(130), 1.5));
        painter.setBrush(kBestColour);
        // Ends at the last run flagged as a personal best in point order, and the legend shows
        // that run's score.
        const History::CoursePoint *last = nullptr;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!points[i].personalBest)
                continue;
            const QPointF at(xOf(i, area), yOf(points[i].point));
            painter.drawEllipse(at, dot * 1.8, dot * 1.8);
            last = &points[i];
        }
        // The legend of the marks, in the title line at the right.
        if (last) {
            const QString label = QStringLiteral("自己ベスト（最高 %1 点）").arg(QString::number(double(last->point), 'f', 0));
            const double labelWidth = metrics.horizontalAdvance(label);
            const double baseline = area.top() - metrics.descent() - 2;
            // The legend's mark sits three radii left of the label and is raised a third of the
            // ascent to line up with the text.
            painter.drawEllipse(QPointF(area.right() - labelWidth - dot * 3, baseline - metrics.ascent() / 3.0), dot * 1.8,
                                dot * 1.8);
            painter.setPen(text);
            painter.drawText(QPointF(area.right() - labelWidth, baseline), label);
        }
    }
    // Resetting the brush and antialiasing makes the next panel's grid and frame draw unfilled and
    // sharp.
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void ProgressChart::drawDates(QPainter &painter) const
{
    const auto &points = m_progress.points;
    const QRectF area = plotArea(kPanels - 1);
    const QFontMetrics metrics = fontMetrics();
    // Each date gets 1.3 times the width of a sample date, which leaves gaps between labels.
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("2026/12/31")) * 1.3;
    const std::size_t room = std::max<std::size_t>(1, std::size_t(area.width() / labelWidth));
    // every is the ceiling of runs over room. Example: 50 runs with room for 12 labels give every
    // 5, which labels runs 0, 5, …, 45.
    const std::size_t every = std::max<std::size_t>(1, (points.size() + room - 1) / room);
    // Runs of a day or two are told apart by their time.
    const bool shortSpan = points.front().startedAt.daysTo(points.back().startedAt) < 2;
    const QString format = shortSpan ? QStringLiteral("M/d H:mm") : QStringLiteral("yyyy/M/d");
    painter.setPen(palette().color(QPalette::WindowText));
    for (std::size_t i = 0; i < points.size(); i += every) {
        const QString date = points[i].startedAt.toLocalTime().toString(format);
        const double x = xOf(i, area);
        const double w = metrics.horizontalAdvance(date);
        // Clamped so that a label near either edge stays inside the widget.
        const double left = std::clamp(x - w / 2, 0.0, width() - w);
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + metrics.height() / 4.0));
        painter.drawText(QPointF(left, area.bottom() + metrics.height() * 1.2), date);
    }
}

void ProgressChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (m_progress.points.empty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("このコースはまだ最後まで遊んでいません。"));
        return;
    }
    // Panels are drawn first and the dates last, below the bottom panel.
    for (int panel = 0; panel < kPanels; ++panel)
        drawPanel(painter, panel);
    drawDates(painter);
}

