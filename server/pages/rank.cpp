/*
 * Returns an empty rank when the counts fall outside 0..32767 or there are more wrong keys than
 * keys; otherwise it looks up the rank from the stored speed, the accuracy and whether any key was
 * wrong.
 */
#include "pages/rank.h"

#include "results/evaluation.h"

#include <limits>

namespace {

bool fitsCounter(qint32 v)
{
    return v >= 0 && v <= std::numeric_limits<qint16>::max();
}

} // namespace

QString rankOf(const Submission &s)
{
    if (!fitsCounter(s.allType) || !fitsCounter(s.diffType) || s.diffType > s.allType)
        return {};
    CourseFigures figures;
    figures.sngSpeed = float(s.speed);
    figures.sngParcent = float(s.parcent);
    return rankOfFigures(figures, s.diffType != 0);
}
