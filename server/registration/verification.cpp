#include "registration/verification.h"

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

// The play clock, in hundredths of a second, that the Time sent stands for: the clock
// the game's evaluation read, which the result text shows. A course done before the
// clock's first tick shows 0.
std::optional<qint32> clockOfTime(double time)
{
    if (!(time >= 0.0))
        return std::nullopt;
    const std::optional<qint32> hundredths = NumberText::roundHalfEvenTo<qint32>(time * 100.0);
    // Whole hundredths only, as the game writes them.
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

    const CourseCounters counters{qint16(s.allType), qint16(s.diffType), *sentClock};
    const CourseFigures figures = evaluateFigures(counters);
    if (!writtenAs(s.parcent, figures.sngParcent))
        return kAccuracy;
    if (!writtenAs(s.speed, figures.sngSpeed))
        return kSpeed;
    if (!writtenAs(s.point, figures.sngPoint))
        return kPoints;

    // The player's own question file keeps no personal best.
    if (s.hiScore && s.course == kOwnFileCourse)
        return kNewBest;

    // Points beyond 16 bits have no code at all.
    const std::optional<QString> code = checkCode(counters, figures);
    if (!code || *code != s.password)
        return kCheckCode;
    return {};
}
