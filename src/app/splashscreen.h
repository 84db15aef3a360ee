#pragma once

#include <QWidget>

// The splash screen, up while the game starts: the title, the version and a picture.
// Any key that types a character, or a click on its frame, closes it early; closing it
// again (the start-up does when it is done) does nothing.
class SplashScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SplashScreen(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_frame;
};
