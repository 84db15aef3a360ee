/*
 * Draws the kana chart as a grid of cells, each coloured by how weak the player is at that kana,
 * and lets one cell be chosen. The constructor lays out the cells once, `setUnits` swaps in new
 * figures and colour levels, and painting, hit testing and arrow-key moves all map a cell's column
 * and row to pixels through `cellRectAt`. All sizes are recomputed from the widget's current size
 * on each call, so nothing goes stale when the widget is resized. `m_selected` indexes `m_cells`
 * and is changed only through `selectKana`.
 */
#include "kanatablewidget.h"

#include "arrowkeys.h"
#include "input/kanatable.h"
#include "weaknessscale.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Rows 0 to 4 of the grid hold the chart; the contracted rows follow as rows 5 to 7.
constexpr int kChartRows = 5;       // あ い う え お
constexpr int kContractedRows = 3;  // ゃ ゅ ょ
// Worked example: with 40-pixel cells, the contracted block starts 0.35 × 40 = 14 pixels lower
// than it would without this gap.
constexpr double kBlockGap = 0.35;  // between the chart and the contracted rows, in cells

// The chart, a column per consonant row, read top to bottom; an empty place is a gap.
constexpr std::array<std::u16string_view, 16> kChartColumns = {
    u"あいうえお", u"かきくけこ", u"さしすせそ", u"たちつてと", u"なにぬねの", u"はひふへほ",
    u"まみむめも", u"や　ゆ　よ", u"らりるれろ", u"わ　　　を", u"がぎぐげご", u"ざじずぜぞ",
    u"だぢづでど", u"ばびぶべぼ", u"ぱぴぷぺぽ", u"んっ　　　",
};
// The kana of the い column that take a small ゃ, ゅ or ょ.
constexpr std::u16string_view kContractedHeads = u"きしちにひみりぎじぢびぴ";
// A contracted kana is built from a head in `kContractedHeads` and one of these tails, so each
// head yields three cells, one per tail.
constexpr std::array<char16_t, kContractedRows> kContractedTails = {u'ゃ', u'ゅ', u'ょ'};

} // namespace

KanaTableWidget::KanaTableWidget(QWidget *parent)
    : QWidget(parent)
{
    // Strong focus lets the arrow keys in `keyPressEvent` reach the widget after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("かなの表"));
    // A kana gets a cell only if `findKana` knows it and does not mark it rare, so a gap in the
    // grid can also mean a rare kana.
    const auto add = [this](const QString &kana, int column, int row) {
        const KanaSyllable *syllable = findKana(kana);
        if (syllable && !syllable->rare)
            m_cells.push_back({kana, column, row});
    };
    // Cells are pushed column by column, so `cells()` and the first cell chosen by the arrow keys
    // follow this order: あ, then い, and so on.
    for (std::size_t column = 0; column < kChartColumns.size(); ++column) {
        for (int row = 0; row < kChartRows; ++row) {
            const QChar kana(kChartColumns[column][std::size_t(row)]);
            // The full-width space marks a gap in `kChartColumns`, as in the や and わ columns.
            if (kana != QChar(u'　'))
                add(QString(kana), int(column), row);
        }
    }
    // Each contracted kana sits under the position of its head in `kContractedHeads`, not under
    // its chart column, so きゃ falls in column 0 below あ.
    for (std::size_t column = 0; column < kContractedHeads.size(); ++column)
        for (int row = 0; row < kContractedRows; ++row)
            add(QString(QChar(kContractedHeads[column])) + QChar(kContractedTails[std::size_t(row)]), int(column),
                kChartRows + row);
    // The chart's 16 columns outnumber the 12 contracted heads, so this comes to 16; it bounds the
    // width, the hit testing and the arrow walk.
    m_columns = int(std::max(kChartColumns.size(), kContractedHeads.size()));
}

void KanaTableWidget::setUnits(const std::vector<History::UnitFigures> &units)
{
    // Both maps are rebuilt from scratch, so a kana missing from the new units loses its old
    // figures and any pointer returned by `figures` is no longer usable.
    m_figures.clear();
    m_levels.clear();
    // A first pass finds the range of weakness over the certain units only, because each level is
    // placed within that range.
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    for (const History::UnitFigures &unit : units) {
        m_figures.insert(unit.unit, unit);
        if (!unit.uncertain) {
            lowest = std::min(lowest, unit.weakness);
            highest = std::max(highest, unit.weakness);
        }
    }
    // Levels exist only for certain units; `cellColour` reaches `m_levels` only for ranked kana.
    for (const History::UnitFigures &unit : units)
        if (!unit.uncertain)
            m_levels.insert(unit.unit, WeaknessScale::level(unit.weakness, lowest, highest));
    // Cells are repainted with the new colours.
    update();
}

QStringList KanaTableWidget::cells() const
{
    QStringList kana;
    for (const Cell &cell : m_cells)
        kana.append(cell.kana);
    return kana;
}

KanaTableWidget::CellState KanaTableWidget::cellState(const QString &kana) const
{
    // A kana counts as never typed both when it has no figures and when its figures show zero
    // typings.
    const auto figures = m_figures.constFind(kana);
    if (figures == m_figures.cend() || figures->typed == 0)
        return CellState::NeverTyped;
    return figures->uncertain ? CellState::Uncertain : CellState::Ranked;
}

QColor KanaTableWidget::cellColour(const QString &kana) const
{
    switch (cellState(kana)) {
    case CellState::NeverTyped: return WeaknessScale::kNeverTyped;
    case CellState::Uncertain: return WeaknessScale::kUncertain;
    case CellState::Ranked: break;
    }
    // Only ranked kana get here; `setUnits` gave each of them a level, while a missing one would
    // read as 0.0.
    return WeaknessScale::colour(m_levels.value(kana));
}

const History::UnitFigures *KanaTableWidget::figures(const QString &kana) const
{
    const auto found = m_figures.constFind(kana);
    // The pointer points into `m_figures` and stays valid only until the next `setUnits`; units
    // outside the chart can be found here too.
    return found == m_figures.cend() ? nullptr : &found.value();
}

QRect KanaTableWidget::cellRect(const QString &kana) const
{
    for (const Cell &cell : m_cells)
        if (cell.kana == kana)
            return cellRectAt(cell.column, cell.row);
    // A kana with no cell gets an empty rectangle.
    return {};
}

QString KanaTableWidget::selectedKana() const
{
    return m_selected >= 0 ? m_cells[std::size_t(m_selected)].kana : QString();
}

void KanaTableWidget::selectKana(const QString &kana)
{
    // A kana without a cell gives index -1, which clears the selection without emitting
    // `kanaSelected`.
    const auto found = std::find_if(m_cells.cbegin(), m_cells.cend(), [&](const Cell &c) { return c.kana == kana; });
    const int index = found == m_cells.cend() ? -1 : int(found - m_cells.cbegin());
    // Choosing the already chosen cell neither repaints nor emits the signal again.
    if (index == m_selected)
        return;
    m_selected = index;
    update();
    if (index >= 0)
        Q_EMIT kanaSelected(kana);
}

int KanaTableWidget::smallestCell() const
{
    // Two lines of the widget's font make a cell large enough for a kana.
    return fontMetrics().height() * 2;
}

int KanaTableWidget::cellSize() const
{
    // The cells grow with the widget, keeping square, from the size that suits the
    // window's font to twice that; the legend under them grows along.
    const int smallest = smallestCell();
    // The extra quarter cell across pays for a margin of an eighth of a cell on each side. Down,
    // the extra cell holds the legend.
    const double across = width() / (m_columns + 0.25);
    const double down = height() / (kChartRows + kContractedRows + kBlockGap + 1.0);
    // Worked example: at 800 × 400 pixels, across is 800 / 16.25 ≈ 49 and down is 400 / 9.35 ≈ 42,
    // so with a 32-pixel smallest cell the size is 42, within 32 to 64.
    return std::clamp(int(std::min(across, down)), smallest, smallest * 2);
}

QFont KanaTableWidget::legendFont() const
{
    QFont legend = font();
    // The legend text is 3/10 of a cell but never smaller than the window's font, so it stays
    // readable at the smallest cells.
    legend.setPixelSize(std::max(QFontInfo(font()).pixelSize(), cellSize() * 3 / 10));
    return legend;
}

QRect KanaTableWidget::cellRectAt(int column, int row) const
{
    const int size = cellSize();
    // Worked example: with 40-pixel cells the margin is 5, and row 5 sits at 5.35 × 40 = 214 plus
    // 5. Each cell is one pixel short of `size` so that neighbours do not overlap.
    const int margin = size / 8;
    const int y = row < kChartRows ? row * size : int((row + kBlockGap) * size);
    return QRect(margin + column * size, margin + y, size - 1, size - 1);
}

int KanaTableWidget::legendTop() const
{
    const int size = cellSize();
    // The legend begins 0.3 cell below the last contracted row. With 40-pixel cells, 8.65 × 40 =
    // 346 plus the 5-pixel margin gives 351.
    return int((kChartRows + kContractedRows + kBlockGap + 0.3) * size) + size / 8;
}

QSize KanaTableWidget::sizeHint() const
{
    // At the smallest cells; a larger widget draws larger cells.
    const int size = smallestCell();
    // This repeats `legendTop` at the smallest cell size, because `legendTop` works from the
    // current cell size.
    const int legendTop = int((kChartRows + kContractedRows + kBlockGap + 0.3) * size) + size / 8;
    // The legend gets two lines of the window's font, and the eighth of a cell at the end is the
    // bottom margin.
    return QSize(m_columns * size + size / 4, legendTop + fontMetrics().height() * 2 + size / 8);
}

QSize KanaTableWidget::minimumSizeHint() const
{
    // The minimum equals the preferred size, so the cells are never squeezed below `smallestCell`.
    return sizeHint();
}

void KanaTableWidget::drawLegend(QPainter &painter) const
{
    painter.setFont(legendFont());
    const QFontMetrics metrics = painter.fontMetrics();
    // Each swatch is a square one text line high, so the swatches line up with the labels.
    const int swatch = metrics.height();
    int x = cellSize() / 8;
    const int y = legendTop();
    // Each label moves `x` past its own text plus half a swatch, so the legend flows left to right
    // in the order the calls are made.
    const auto label = [&](const QString &text) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
        x += metrics.horizontalAdvance(text) + swatch / 2;
    };
    label(QStringLiteral("得意"));
    // Five swatches sample the scale at the levels 0, 0.25, 0.5, 0.75 and 1, running between the
    // two end labels.
    for (int step = 0; step <= 4; ++step) {
        painter.fillRect(QRect(x, y, swatch, swatch), WeaknessScale::colour(step / 4.0));
        x += swatch;
    }
    x += swatch / 3;
    label(QStringLiteral("苦手"));
    x += swatch / 2;
    const QRect uncertain(x, y, swatch, swatch);
    painter.fillRect(uncertain, WeaknessScale::kUncertain);
    // The hatching repeats the pattern that `paintEvent` lays over uncertain cells.
    painter.fillRect(uncertain, QBrush(QColor(120, 120, 120), Qt::BDiagPattern));
    x += swatch + swatch / 3;
    label(QStringLiteral("回数が少なく判定できない"));
    const QRect never(x, y, swatch, swatch);
    painter.fillRect(never, WeaknessScale::kNeverTyped);
    painter.setPen(QColor(170, 170, 170));
    // The never-typed swatch gets a grey border, which cells with no figures also have.
    painter.drawRect(never.adjusted(0, 0, -1, -1));
    x += swatch + swatch / 3;
    label(QStringLiteral("まだ打っていない"));
}

void KanaTableWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont kanaFont = font();
    // Kana are drawn at 2/5 of a cell, and at no less than 8 pixels.
    kanaFont.setPixelSize(std::max(8, cellSize() * 2 / 5));
    painter.setFont(kanaFont);
    const QColor text = palette().color(QPalette::WindowText);
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        const QRect r = cellRectAt(cell.column, cell.row);
        const CellState state = cellState(cell.kana);
        painter.fillRect(r, cellColour(cell.kana));
        // Hatching over the flat colour sets uncertain kana apart from ranked ones.
        if (state == CellState::Uncertain)
            painter.fillRect(r, QBrush(QColor(120, 120, 120), Qt::BDiagPattern));
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(r);
        // Kana never typed are drawn in grey text, so they read as inactive.
        painter.setPen(state == CellState::NeverTyped ? QColor(150, 150, 150) : text);
        painter.drawText(r, Qt::AlignCenter, cell.kana);
    }
    if (m_selected >= 0) {
        const Cell &cell = m_cells[std::size_t(m_selected)];
        // The outline uses the highlight colour only while the widget has focus, so it shows
        // whether the arrow keys will act here.
        QPen pen(hasFocus() ? palette().color(QPalette::Highlight) : text);
        pen.setWidth(std::max(2, cellSize() / 12));
        painter.setPen(pen);
        // The outline is inset by a pixel so it stays inside the cell's own rectangle.
        painter.drawRect(cellRectAt(cell.column, cell.row).adjusted(1, 1, -1, -1));
    }
    drawLegend(painter);
}

int KanaTableWidget::cellIndexAt(int column, int row) const
{
    // This is a linear search; the grid holds at most 16 × 8 places.
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].column == column && m_cells[i].row == row)
            return int(i);
    return -1;
}

void KanaTableWidget::mousePressEvent(QMouseEvent *event)
{
    // The first cell that contains the point wins; cell rectangles do not overlap, so there is at
    // most one.
    for (const Cell &cell : m_cells) {
        if (cellRectAt(cell.column, cell.row).contains(event->position().toPoint())) {
            setFocus(Qt::MouseFocusReason);
            selectKana(cell.kana);
            return;
        }
    }
    // A click on a gap or the margin goes on to `QWidget`.
    QWidget::mousePressEvent(event);
}

void KanaTableWidget::keyPressEvent(QKeyEvent *event)
{
    const std::optional<QPoint> step = arrowStep(event->key());
    if (!step) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int dx = step->x();
    const int dy = step->y();
    // With no cells there is nothing to choose, so the arrow key is dropped.
    if (m_cells.empty())
        return;
    if (m_selected < 0) {
        // The first arrow press with nothing chosen picks the first cell, whatever the direction.
        selectKana(m_cells.front().kana);
        return;
    }
    // The next cell that way, over the gaps of the chart; at its edge the choice stays.
    const Cell &from = m_cells[std::size_t(m_selected)];
    // Moves cross between the chart and the contracted rows as though they were one grid of 8
    // rows: down from お (column 0, row 4) lands on きゃ.
    const int rows = kChartRows + kContractedRows;
    // Worked example: down from や (column 7, row 0), step 1 finds the gap at row 1 and step 2
    // reaches ゆ. The limit of 15 steps covers the widest span.
    for (int step = 1; step < std::max(m_columns, rows); ++step) {
        const int column = from.column + dx * step;
        const int row = from.row + dy * step;
        if (column < 0 || column >= m_columns || row < 0 || row >= rows)
            break;
        const int index = cellIndexAt(column, row);
        if (index >= 0) {
            selectKana(m_cells[std::size_t(index)].kana);
            break;
        }
    }
    // An arrow key is taken even when the edge is hit and nothing moves, so it does not reach the
    // parent.
    event->accept();
}
