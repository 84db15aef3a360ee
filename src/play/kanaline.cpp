#include "kanaline.h"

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
    typed = std::clamp<qsizetype>(typed, 0, reading.size());
    if (typed == m_typed && reading == m_reading)
        return;
    m_reading = reading;
    m_typed = typed;
    update();
}

void KanaLine::paintEvent(QPaintEvent *)
{
    if (m_reading.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    const QString typed = m_reading.left(m_typed);
    const QString rest = m_reading.mid(m_typed);
    const int typedWidth = QFontMetrics(font()).horizontalAdvance(typed);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(typedColour());
    painter.drawText(rect(), flags, typed);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(typedWidth, 0, 0, 0), flags, rest);
}
