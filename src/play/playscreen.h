#pragma once

#include "common/globals.h"
#include "courserun.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;
class QTimer;

// The play screen: one course from the start button through "Ready!?" and "GO!!" to
// the result screen. Keys go to the course's matcher; the four timers drive the
// sentence check, the play clock, the count-down and the music loop.
class Main : public QDialog
{
    Q_OBJECT

public:
    Main(Globals &g, const QString &programFolder, QWidget *parent = nullptr);
    ~Main() override;

    const CourseRun &course() const { return m_run; }

    // Closes the screen: stops the effect and rewinds the music first.
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startClicked();
    void countDownTick();
    void sentenceCheckTick();
    void musicTick();
    void showSentence();
    void playEffect(RomajiMatcher::Sound sound);
    void showResult();

    Globals &m_g;
    QString m_programFolder;
    QElapsedTimer m_monotonic;
    CourseRun m_run;
    bool m_closing = false;

    QPushButton *m_startBtn;
    QLabel *m_label1;
    QLabel *m_label2;
    QLabel *m_label3;
    QLabel *m_label4;
    QTimer *m_timer1;
    QTimer *m_timer2;
    QTimer *m_timer3;
    QTimer *m_timer4;
};
