/*
 * Draws a kana reading on one line, the typed part in typedColour() and the rest in the widget's
 * text colour. showReading() stores the reading and the typed count and repaints only when either
 * changes. view() shows the whole reading at the widget's font when it fits. Otherwise it keeps
 * only the last kKeptTyped typed kana behind an ellipsis, shrinks the font, and elides the rest on
 * the right.
 */
#include "kanaline.h"

#include "platform/textfit.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

KanaLine::KanaLine(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KanaLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KanaLine::showReading(const QString &reading, qsizetype typed)
{
    // Keeps left() and mid() in view() within the reading.
    typed = std::clamp<qsizetype>(typed, 0, reading.size());
    if (typed == m_typed && reading == m_reading)
        return;
    m_reading = reading;
    m_typed = typed;
    update();
}

KanaLine::View KanaLine::view() const
{
    const QFont base = font();
    const int room = width();
    if (QFontMetrics(base).horizontalAdvance(m_reading) <= room)
        return {m_reading.left(m_typed), m_reading.mid(m_typed), base};

    const qsizetype from = std::max<qsizetype>(0, m_typed - kKeptTyped);
    View shown{(from > 0 ? QStringLiteral("…") : QString()) + m_reading.mid(from, m_typed - from), m_reading.mid(m_typed),
               base};
    shown.font = TextFit::fittingFont(base, shown.typed + shown.rest, room);
    // The font shrinks to no less than three quarters of the widget's: 12 points stops at 9.
    const double smallest = base.pointSizeF() * 0.75;
    if (shown.font.pointSizeF() < smallest)
        shown.font.setPointSizeF(smallest);
    const QFontMetrics metrics(shown.font);
    const int typedWidth = metrics.horizontalAdvance(shown.typed);
    // Only the untyped rest is cut, so the kana just typed stay in sight.
    if (typedWidth + metrics.horizontalAdvance(shown.rest) > room)
        shown.rest = metrics.elidedText(shown.rest, Qt::ElideRight, room - typedWidth);
    return shown;
}

void KanaLine::paintEvent(QPaintEvent *)
{
    if (m_reading.isEmpty())
        return;
    const View shown = view();
    QPainter painter(this);
    painter.setFont(shown.font);
    const int typedWidth = QFontMetrics(shown.font).horizontalAdvance(shown.typed);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(typedColour());
    painter.drawText(rect(), flags, shown.typed);
    painter.setPen(palette().color(QPalette::WindowText));
    // The rest starts where the typed part ends, so the two read as one line.
    painter.drawText(rect().adjusted(typedWidth, 0, 0, 0), flags, shown.rest);
}
