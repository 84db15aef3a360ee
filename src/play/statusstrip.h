#pragma once

#include "courserun.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The strip under the course's text: time since "GO!!", keys per second over the last
// ten seconds and over the course, misses, sentence n / N and a bar over the course's
// romaji. It stands below the screen's own area, which keeps its size and places.
class StatusStrip : public QWidget
{
    Q_OBJECT

public:
    // The strip's height, in twips as the screen's layout.
    static constexpr int kHeightTwips = 360;

    explicit StatusStrip(QWidget *screen);

    // Shows every figure. A label whose text is unchanged is left alone.
    void showProgress(const CourseRun::Progress &progress);
    // Shows what a key changes: misses, sentence and bar. The time and the speeds move
    // with the clock and wait for the next showProgress, which keeps a key's repaint small.
    void showCounts(const CourseRun::Progress &progress);

private:
    QLabel *makeLabel(const char *name);

    QLabel *m_elapsed;
    QLabel *m_recentSpeed;
    QLabel *m_courseSpeed;
    QLabel *m_misses;
    QLabel *m_sentence;
    QProgressBar *m_progress;
};
