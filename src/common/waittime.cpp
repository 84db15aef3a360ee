#include "waittime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void WaitTime(qint32 ms)
{
    QElapsedTimer clock;
    clock.start();
    // The timer wakes the loop at the end of the wait when no other event comes.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(ms + 1);
    while (clock.elapsed() <= ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
