/*
 * Pairs steady_clock for monotonic time with Qt's epoch-millisecond wall clock.
 */
#include "registration/clock.h"

#include <QDateTime>

ServerClock ServerClock::system()
{
    return {[] { return std::chrono::steady_clock::now(); }, [] { return QDateTime::currentMSecsSinceEpoch(); }};
}
