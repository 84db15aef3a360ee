#pragma once

#include <QAbstractButton>
#include <QColor>

class QSvgRenderer;

// A button that shows a picture: the menu's course and command buttons. The picture is
// scaled to the button, so it stays sharp at any screen scale. The focused button is
// framed, since players move through the menu with Tab and press Space or Enter.
class PictureButton : public QAbstractButton
{
    Q_OBJECT

public:
    // picture: an SVG resource. When it cannot be drawn, the button shows text on
    // background instead.
    PictureButton(const QString &picture, const QString &text, const QColor &background, QWidget *parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The button has received the keyboard focus (by mouse, Tab or the program).
    void focusReceived();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QSvgRenderer *m_renderer;
    QColor m_background;
    bool m_hovered = false;
};
