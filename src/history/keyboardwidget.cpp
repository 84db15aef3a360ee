/*
 * Draws a keyboard on the JIS or US layout, each key coloured by its miss rate or its slowness,
 * and lets one key be chosen by hovering, clicking or using the arrow keys. `buildLayout` turns
 * the rows of the chosen layout into `m_keys` in row order. `computeTotals` then folds the
 * per-character figures into per-key totals and the range of the chosen measure. Both run again
 * whenever the layout, the figures or the measure change, because which key a character belongs to
 * depends on the layout. Key geometry is derived from the widget's width and height on every call.
 */
#include "keyboardwidget.h"

#include "arrowkeys.h"
#include "weaknessscale.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each `Row` pairs, by position, the characters a key types without and with Shift.
struct Row
{
    QStringView plain;
    QStringView shifted; // a space where Shift types nothing of its own
    // Worked example: the JIS home row has an indent of 1.8, so its first key starts 1.8 key
    // widths in.
    double indent;       // in key widths
};

// The character keys of the two layouts, as the rows stand, with what Shift makes them type.
constexpr Row kJisRows[] = {
    {u"1234567890-^\\", u"!\"#$%&'() =~|", 0.0},
    {u"qwertyuiop@[", u"QWERTYUIOP`{", 1.5},
    {u"asdfghjkl;:]", u"ASDFGHJKL+*}", 1.8},
    {u"zxcvbnm,./_", u"ZXCVBNM<>?_", 2.3},
};
constexpr Row kUsRows[] = {
    {u"`1234567890-=", u"~!@#$%^&*()_+", 0.0},
    {u"qwertyuiop[]\\", u"QWERTYUIOP{}|", 1.5},
    {u"asdfghjkl;'", u"ASDFGHJKL:\"", 1.8},
    {u"zxcvbnm,./", u"ZXCVBNM<>?", 2.3},
};
// The space bar has a row of its own, row 4, after the four rows of characters.
constexpr int kRows = 5; // four rows of characters and the space bar
// The keyboard is 15 key widths wide; a row's indent plus its key count stays within that.
constexpr double kWidth = 15.0;

// In a `Row`'s `shifted` string, this character means the key types nothing of its own with Shift.
const QChar kSpace(u' ');

} // namespace

KeyboardWidget::KeyboardWidget(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking sends moves without a button held, so hovering over a key chooses it.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height follows width, so the keys stay square as the widget widens.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("キーボード"));
    buildLayout();
}

void KeyboardWidget::buildLayout()
{
    m_keys.clear();
    // Only the layout's rows are chosen here; the selection is left for the caller to adjust.
    const auto &rows = m_layout == Layout::Jis ? kJisRows : kUsRows;
    int rowIndex = 0;
    for (const Row &row : rows) {
        for (qsizetype i = 0; i < row.plain.size(); ++i) {
            const QChar shifted = row.shifted[i];
            // A key's left edge is its row's indent plus its place in the row, in key widths.
            m_keys.push_back({row.plain[i], shifted == kSpace ? QChar() : shifted, rowIndex, row.indent + double(i)});
        }
        ++rowIndex;
    }
    // The space bar starts 4 key widths in; `rectOf` draws it six keys wide.
    m_keys.push_back({kSpace, QChar(), kRows - 1, 4.0});
    // Totals depend on which keys exist, so they are recomputed for the new layout.
    computeTotals();
}

void KeyboardWidget::setKeys(const std::vector<History::KeyFigures> &keys)
{
    // The figures are kept so that a later change of layout or measure can fold them again.
    m_figures = keys;
    computeTotals();
}

void KeyboardWidget::setLayoutKind(Layout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    // The selection is dropped while the keys are rebuilt. It comes back only if the new layout
    // has the same key, and no `keySelected` is emitted either way.
    const QChar selected = m_selected;
    m_selected = QChar();
    buildLayout();
    if (!selected.isNull() && indexOf(selected) >= 0)
        m_selected = selected;
    // `updateGeometry` asks for a new layout pass, since the size hints may change with the keys.
    updateGeometry();
    update();
}

void KeyboardWidget::setMeasure(Measure measure)
{
    if (measure == m_measure)
        return;
    m_measure = measure;
    // Switching the measure changes the range that colours are placed in, so it is recomputed
    // here.
    computeTotals();
}

QString KeyboardWidget::keys() const
{
    QString plain;
    for (const Key &key : m_keys)
        plain.append(key.plain);
    return plain;
}

QChar KeyboardWidget::keyFor(QChar character) const
{
    // The first key in row order that types the character, plain or shifted, is the one returned.
    for (const Key &key : m_keys)
        if (key.plain == character || (!key.shifted.isNull() && key.shifted == character))
            return key.plain;
    return QChar();
}

int KeyboardWidget::indexOf(QChar key) const
{
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].plain == key)
            return int(i);
    return -1;
}

void KeyboardWidget::computeTotals()
{
    m_totals.clear();
    QHash<QChar, int> mostTyped;
    QHash<QChar, double> slownessSum;
    QHash<QChar, int> certainCount;
    for (const History::KeyFigures &figures : m_figures) {
        // Each character's figures go to the key that types it on the current layout; characters
        // no key types are left out.
        const QChar key = keyFor(figures.key);
        if (key.isNull())
            continue;
        KeyTotals &totals = m_totals[key];
        totals.key = key;
        totals.typed += figures.typed;
        totals.misses += figures.misses;
        // Slowness is summed weighted by typings. Worked example: 30 typings at 1.2 and 10 at 2.0
        // give (36 + 20) / 40 = 1.4.
        slownessSum[key] += figures.slowness * figures.typed;
        // A key stays uncertain unless at least one of its characters is certain.
        if (!figures.uncertain)
            totals.uncertain = false;
        // The median delay is taken from the most typed character, with the first one kept on
        // ties. Starting from -1 means even a character typed zero times sets it.
        if (figures.typed > mostTyped.value(key, -1)) {
            mostTyped[key] = figures.typed;
            totals.medianDelayMs = figures.medianDelayMs;
        }
    }
    m_lowest = std::numeric_limits<double>::max();
    m_highest = std::numeric_limits<double>::lowest();
    for (KeyTotals &totals : m_totals) {
        // A key whose characters were never typed keeps zero rates, so nothing divides by zero.
        if (totals.typed > 0) {
            totals.missRate = double(totals.misses) / totals.typed;
            totals.slowness = slownessSum.value(totals.key) / totals.typed;
        }
        // The range spans only certain keys of the chosen measure, the same keys `keyColour`
        // ranks.
        if (!totals.uncertain) {
            const double value = m_measure == Measure::MissRate ? totals.missRate : totals.slowness;
            m_lowest = std::min(m_lowest, value);
            m_highest = std::max(m_highest, value);
        }
    }
    update();
}

KeyboardWidget::KeyTotals KeyboardWidget::totals(QChar key) const
{
    // A key with no figures gets empty totals carrying its character, marked uncertain by default.
    return m_totals.value(key, KeyTotals{key});
}

QColor KeyboardWidget::keyColour(QChar key) const
{
    const auto found = m_totals.constFind(key);
    // Keys with no figures or zero typings get the never-typed colour, and keys that are only
    // uncertain get the uncertain colour, whatever their rates.
    if (found == m_totals.cend() || found->typed == 0)
        return WeaknessScale::kNeverTyped;
    if (found->uncertain)
        return WeaknessScale::kUncertain;
    const double value = m_measure == Measure::MissRate ? found->missRate : found->slowness;
    return WeaknessScale::colour(WeaknessScale::level(value, m_lowest, m_highest));
}

int KeyboardWidget::smallestKey() const
{
    return fontMetrics().height() * 2;
}

int KeyboardWidget::keySizeFor(int width) const
{
    // The keys grow with the widget's width, from the size that suits the window's font
    // to twice that.
    const int smallest = smallestKey();
    // Worked example: a width of 610 gives 610 / 15.25 = 40, which is then kept between the
    // smallest key size and twice it.
    return std::clamp(int(width / (kWidth + 0.25)), smallest, smallest * 2);
}

int KeyboardWidget::keySize() const
{
    // Square keys that fit the height too, should the layout give less than asked.
    const int smallest = smallestKey();
    // The size fitted to the width is shrunk to fit the height over 5.25 rows, but never below the
    // smallest key.
    return std::max(smallest, std::min(keySizeFor(width()), int(height() / (kRows + 0.25))));
}

QRect KeyboardWidget::rectOf(const Key &key) const
{
    const int size = keySize();
    const int margin = size / 8;
    // The space bar is six keys wide; every other key is one key wide.
    const int width = key.plain == kSpace ? size * 6 : size;
    // Two pixels are taken off each key to leave a gap between neighbours. Worked example: with
    // 40-pixel keys, the JIS `a` key at 1.8 widths starts at 5 + 72 = 77.
    return QRect(margin + int(std::lround(key.left * size)), margin + key.row * size, width - 2, size - 2);
}

QRect KeyboardWidget::keyRect(QChar key) const
{
    const int index = indexOf(key);
    return index < 0 ? QRect() : rectOf(m_keys[std::size_t(index)]);
}

QSize KeyboardWidget::sizeHint() const
{
    // At the smallest keys; a wider widget draws larger keys.
    const int size = smallestKey();
    // The quarter key added to each side covers the margins of an eighth of a key on each side.
    return QSize(int(kWidth * size) + size / 4, kRows * size + size / 4);
}

bool KeyboardWidget::hasHeightForWidth() const
{
    return true;
}

int KeyboardWidget::heightForWidth(int width) const
{
    const int size = keySizeFor(width);
    // This uses the same size as `keySizeFor`, so the height the layout gives matches the keys
    // drawn.
    return kRows * size + size / 4;
}

QSize KeyboardWidget::minimumSizeHint() const
{
    // The minimum equals the preferred size, so keys never shrink below `smallestKey`.
    return sizeHint();
}

void KeyboardWidget::selectKey(QChar key)
{
    // A key that is not on the current layout, or is already chosen, changes nothing and emits no
    // signal.
    if (key == m_selected || indexOf(key) < 0)
        return;
    m_selected = key;
    update();
    Q_EMIT keySelected(key);
}

void KeyboardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor text = palette().color(QPalette::WindowText);
    const int size = keySize();
    QFont label = font();
    label.setPixelSize(std::max(QFontInfo(font()).pixelSize(), size * 2 / 5));
    QFont small = font();
    // Shifted characters are drawn at a quarter of a key, and at no less than 7 pixels.
    small.setPixelSize(std::max(7, size / 4));
    for (const Key &key : m_keys) {
        const QRect r = rectOf(key);
        painter.fillRect(r, keyColour(key.plain));
        // Hatching goes only on keys that were typed but stay uncertain, which are the keys
        // `keyColour` gave the uncertain colour.
        if (m_totals.contains(key.plain) && m_totals.value(key.plain).uncertain && m_totals.value(key.plain).typed > 0)
            painter.fillRect(r, QBrush(QColor(120, 120, 120), Qt::BDiagPattern));
        painter.setPen(QColor(150, 150, 150));
        painter.drawRect(r);
        painter.setPen(text);
        painter.setFont(label);
        // Letters are captioned in upper case and the space bar by name; other keys show their own
        // character.
        const QString caption = key.plain == kSpace ? QStringLiteral("スペース")
                              : key.plain.isLetter() ? QString(key.plain.toUpper())
                                                     : QString(key.plain);
        painter.drawText(r, Qt::AlignCenter, caption);
        // Letters skip the corner mark because their shifted form is just the upper-case caption.
        if (!key.shifted.isNull() && !key.plain.isLetter() && key.shifted != key.plain) {
            painter.setFont(small);
            // The shifted character sits in the top left corner, a tenth of the key's width in
            // from its edge.
            painter.drawText(r.adjusted(r.width() / 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString(key.shifted));
        }
    }
    if (!m_selected.isNull()) {
        QPen pen(hasFocus() ? palette().color(QPalette::Highlight) : text);
        pen.setWidth(std::max(2, size / 12));
        painter.setPen(pen);
        // The outline is drawn last so no later key covers it.
        painter.drawRect(keyRect(m_selected).adjusted(1, 1, -1, -1));
    }
}

int KeyboardWidget::indexAt(const QPoint &point) const
{
    // The first key whose rectangle contains the point is returned; the gaps between keys give -1.
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (rectOf(m_keys[i]).contains(point))
            return int(i);
    return -1;
}

void KeyboardWidget::mousePressEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index >= 0) {
        setFocus(Qt::MouseFocusReason);
        // Clicks outside any key are not passed on to `QWidget`.
        selectKey(m_keys[std::size_t(index)].plain);
    }
}

void KeyboardWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    // While hovering, each key the pointer enters becomes the selection and emits `keySelected`.
    if (index >= 0)
        selectKey(m_keys[std::size_t(index)].plain);
}

void KeyboardWidget::keyPressEvent(QKeyEvent *event)
{
    const std::optional<QPoint> step = arrowStep(event->key());
    if (!step) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int dx = step->x();
    const int dy = step->y();
    // Every arrow key is taken, even when the edge of the keyboard stops the move.
    event->accept();
    const int current = indexOf(m_selected);
    if (current < 0) {
        // With nothing chosen, the first key of the top row is picked, whatever the direction.
        selectKey(m_keys.front().plain);
        return;
    }
    const Key &from = m_keys[std::size_t(current)];
    if (dx != 0) {
        // `m_keys` is in row order, so the neighbour in the vector is the neighbour on the row.
        // The row check stops the move at either end of a row.
        const int next = current + dx;
        if (next >= 0 && next < int(m_keys.size()) && m_keys[std::size_t(next)].row == from.row)
            selectKey(m_keys[std::size_t(next)].plain);
        return;
    }
    // Up or down: the key of the next row whose middle is nearest.
    const int row = from.row + dy;
    // Rows are offset by their indents, so keys are matched by the horizontal middle of the key.
    const double middle = rectOf(from).center().x();
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].row != row)
            continue;
        const double distance = std::abs(rectOf(m_keys[i]).center().x() - middle);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    // Moving down from the space bar, or up from the top row, finds no row there and leaves the
    // selection as it is.
    if (best >= 0)
        selectKey(m_keys[std::size_t(best)].plain);
}
