#include "pages/rank.h"

#include "results/evaluation.h"

#include <cmath>
#include <limits>

namespace {

bool fitsCounter(qint32 v)
{
    return v >= 0 && v <= std::numeric_limits<qint16>::max();
}

qint32 hundredths(double seconds)
{
    const double v = std::round(seconds * 100.0);
    if (!(v >= 0.0 && v <= double(std::numeric_limits<qint32>::max())))
        return 0;
    return qint32(v);
}

// The play clock when the game graded the course. The game sends that time; results
// stored before it did carry the later clock of the moment the request was built, with
// the speed of the evaluation. So the clock is the one around keys / speed that gives the
// reported speed; failing that, the time sent.
qint32 clockOfEvaluation(const Submission &s)
{
    if (s.speed > 0.0) {
        const double estimate = std::round(double(s.allType) * 100.0 / s.speed);
        for (const double candidate : {estimate, estimate - 1.0, estimate + 1.0}) {
            if (candidate <= 0.0 || candidate > double(std::numeric_limits<qint32>::max()))
                continue;
            const CourseCounters counters{qint16(s.allType), qint16(s.diffType), qint32(candidate)};
            if (evaluateFigures(counters).sngSpeed == float(s.speed))
                return qint32(candidate);
        }
    }
    return hundredths(s.time);
}

} // namespace

QString rankOf(const Submission &s)
{
    if (!fitsCounter(s.allType) || !fitsCounter(s.diffType) || s.diffType > s.allType)
        return {};
    const CourseCounters counters{qint16(s.allType), qint16(s.diffType), clockOfEvaluation(s)};
    return evaluate(counters).strRank;
}
