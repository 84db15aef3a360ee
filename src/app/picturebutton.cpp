/*
 * Implements a focusable button that draws an SVG scaled into its rectangle, or, when the SVG
 * cannot be drawn, a rounded box in the background colour with the bold label. Enter and leave
 * events keep m_hovered for a faint white wash, and focus adds an orange frame in the inset
 * margin. Gaining focus emits focusReceived; Enter and Return click like Space.
 */
#include "picturebutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

constexpr qreal kCornerRadius = 8.0;
// Both the focus frame's width and the picture's inset, so the frame drawn in that margin never
// covers the picture.
constexpr qreal kFocusPen = 3.0;
const QColor kFocusColour(255, 120, 0);

} // namespace

PictureButton::PictureButton(const QString &picture, const QString &text, const QColor &background, QWidget *parent)
    : QAbstractButton(parent)
    , m_renderer(new QSvgRenderer(picture, this))
    , m_background(background)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize PictureButton::sizeHint() const
{
    // With no drawable picture, the hint falls back to a fixed size.
    return m_renderer->isValid() ? m_renderer->defaultSize() : QSize(153, 57);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed, the picture sinks a little to the lower right.
    const int shift = isDown() ? 2 : 0;
    // Pressed, the left and top inset is 3 + 2 = 5 and the right and bottom is -3 + 2 = -1: the
    // same size, moved 2 pixels right and down.
    const QRectF area = QRectF(rect()).adjusted(kFocusPen + shift, kFocusPen + shift, -kFocusPen + shift,
                                                -kFocusPen + shift);

    if (m_renderer->isValid()) {
        m_renderer->render(&painter, area);
    } else {
        QPainterPath shape;
        shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
        painter.fillPath(shape, m_background);
        painter.setPen(QPen(m_background.darker(160), 1.5));
        painter.drawPath(shape);
        QFont font = this->font();
        font.setBold(true);
        // The label is 40% of the area's height: an area 50 pixels high gives 20-pixel text.
        font.setPixelSize(int(area.height() * 0.4));
        painter.setFont(font);
        painter.setPen(m_background.darker(300));
        painter.drawText(area, Qt::AlignCenter, text());
    }

    if (m_hovered && isEnabled()) {
        QPainterPath shape;
        shape.addRoundedRect(area, kCornerRadius, kCornerRadius);
        painter.fillPath(shape, QColor(255, 255, 255, 50));
    }
    if (hasFocus()) {
        painter.setPen(QPen(kFocusColour, kFocusPen));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen, so the 3-pixel stroke lies wholly inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(kFocusPen / 2, kFocusPen / 2, -kFocusPen / 2, -kFocusPen / 2),
                                kCornerRadius + 2, kCornerRadius + 2);
    }
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    Q_EMIT focusReceived();
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
