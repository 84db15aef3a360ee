#include "verification.h"

#include "results/evaluation.h"
#include "results/numbertext.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace {

// The course names the game sends, compared exactly.
const QStringList kCourses{
    QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
    QStringLiteral("mania"),  QStringLiteral("file"),
};
const QString kOwnFileCourse = QStringLiteral("file");

constexpr qint32 kCounterMax = std::numeric_limits<qint16>::max();
// The speed of every key typed in the first hundredth of a second.
constexpr double kSpeedMax = kCounterMax * 100.0;

// Three numbers joined by ".", each written as the game writes it: decimal digits,
// no sign and no leading zero.
bool isVersion(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
    }
    return true;
}

// The game's counters are 16-bit and never wrap; every wrong key is also a key.
bool countsAgree(const Submission &s)
{
    return s.diffType >= 0 && s.diffType <= s.allType && s.allType <= kCounterMax
           && s.trueType == s.allType - s.diffType && s.timeChk >= 0 && s.timeChk <= kCounterMax;
}

// The play clock, in hundredths of a second, that the Time sent stands for. The game
// registers at least half a second after the result screen opens, with the clock still
// running, so even a course that ended before the first tick sends a positive Time.
std::optional<qint32> clockOfTime(double time)
{
    if (!(time > 0.0))
        return std::nullopt;
    const std::optional<qint32> hundredths = NumberText::roundHalfEvenTo<qint32>(time * 100.0);
    // Whole hundredths only, as the game writes them; this also turns away a Time
    // that rounds to no tick at all.
    if (!hundredths || NumberText::dbl(double(*hundredths) / 100.0) != NumberText::dbl(time))
        return std::nullopt;
    return hundredths;
}

// Whether the number sent is the game's text of the figure. The game writes a single
// float with 7 significant digits, which need not read back as the same float, so the
// texts are compared rather than the numbers.
bool writtenAs(double sent, float figure)
{
    return NumberText::dbl(sent) == NumberText::single(figure);
}

// The clock reading, from 0 up to the clock of the request, at which the evaluation
// would have given the speed sent, if any reading does. The evaluation gives 0 before
// the first tick and, from there on, a speed that never rises as the clock runs on: the
// earliest reading whose speed is not above the one sent is the only candidate, and the
// request's own clock stands in when even its speed is higher.
qint32 evaluationClock(CourseCounters counters, float sentSpeed)
{
    if (sentSpeed == 0.0f)
        return 0;
    const auto speedAt = [&counters](qint32 clock) {
        counters.lngTime = clock;
        return evaluateFigures(counters).sngSpeed;
    };
    qint32 low = 1;
    qint32 high = counters.lngTime;
    while (low < high) {
        const qint32 middle = low + (high - low) / 2;
        if (speedAt(middle) <= sentSpeed)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

QString verifySubmission(const Submission &s)
{
    using namespace SubmissionCheck;

    if (!kCourses.contains(s.course))
        return kCourse;
    if (!isVersion(s.version))
        return kVersion;
    if (!countsAgree(s))
        return kCounts;
    const std::optional<qint32> sentClock = clockOfTime(s.time);
    if (!sentClock)
        return kTime;

    const CourseCounters atSending{qint16(s.allType), qint16(s.diffType), *sentClock};
    // The accuracy does not depend on the clock.
    if (!writtenAs(s.parcent, evaluateFigures(atSending).sngParcent))
        return kAccuracy;

    // A speed below the one of the request's own clock, or between the speeds of two
    // neighbouring readings, is not the one found here.
    if (!(s.speed >= 0.0 && s.speed <= kSpeedMax))
        return kSpeed;
    const qint32 evaluatedAt = evaluationClock(atSending, float(s.speed));
    const CourseFigures figures = evaluateFigures({atSending.intAllType, atSending.intDiffType, evaluatedAt});
    if (!writtenAs(s.speed, figures.sngSpeed))
        return kSpeed;
    if (!writtenAs(s.point, figures.sngPoint))
        return kPoints;

    // The player's own question file keeps no personal best.
    if (s.hiScore && s.course == kOwnFileCourse)
        return kNewBest;

    // The game makes the code from the evaluation's figures and the clock at the moment
    // it builds the request. Points beyond 16 bits have no code at all.
    const std::optional<QString> code = checkCode(atSending, figures);
    if (!code || *code != s.password)
        return kCheckCode;
    return {};
}
