#pragma once

#include <QtGlobal>

#include <limits>

// The course counters are 16-bit. An increment or addition that would take one past
// its range is skipped: the counter keeps its value and never wraps to the other end.
// Returns whether the addition took place.
inline bool addToCounter(qint16 &counter, int amount)
{
    const int sum = int(counter) + amount;
    if (sum > std::numeric_limits<qint16>::max() || sum < std::numeric_limits<qint16>::min())
        return false;
    counter = qint16(sum);
    return true;
}
