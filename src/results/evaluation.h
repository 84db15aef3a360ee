#pragma once

#include "common/globals.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The evaluation of a finished course: speed, points, accuracy, rank with plus marks,
// comment, the nine-line result text and its eight-letter check code.

// What the course counted: keys, wrong keys and the play clock in hundredths of a second.
struct CourseCounters
{
    qint16 intAllType = 0;
    qint16 intDiffType = 0;
    qint32 lngTime = 0;
};

// The figures worked out from the counters.
struct CourseFigures
{
    float sngSpeed = 0.0f;   // keys per second, two decimals
    float sngPoint = 0.0f;   // points, may be negative
    float sngParcent = 0.0f; // accuracy in percent, two decimals
};

struct CourseResult
{
    CourseFigures figures;
    QString strRank;   // rank letters and plus marks
    QString strResult; // the nine-line result text
    // The check code of the result; std::nullopt when a value that it is made from
    // does not fit in 16 bits (absurdly many points), so that the result must not be
    // reported as registered.
    std::optional<QString> checkCode;
};

// Evaluates a finished course. A course without keys or without clock ticks gets 0 for
// the speed and the accuracy that it does not define.
CourseResult evaluate(const CourseCounters &counters);

// The figures of evaluate() alone, without the rank, the text and the check code (the
// ranking server checks the figures sent with them).
CourseFigures evaluateFigures(const CourseCounters &counters);

// The counters and figures of g.
CourseCounters countersOf(const Globals &g);
CourseFigures figuresOf(const Globals &g);

// The counters the last evaluation of g read: the keys and the clock of the result shown.
CourseCounters evaluatedCountersOf(const Globals &g);

// Evaluates the counters of g and stores the figures, the rank, the result text and the
// clock it read in g (sngSpeed, sngPoint, sngParcent, strRank, strResult, evaluatedTime).
CourseResult evaluateCourse(Globals &g);

// The rank of evaluate() from the figures alone: only the speed, the accuracy and
// whether any key was wrong decide it. The points are not read.
QString rankOfFigures(const CourseFigures &figures, bool anyWrongKey);

// Appends the plus marks of intCount to strRank: "+7" above 3, one "+" per step from
// 1 to 3, nothing below 1.
void RankStrPlus(QString &strRank, qint16 intCount);

// The check code of the counters and figures.
std::optional<QString> checkCode(const CourseCounters &counters, const CourseFigures &figures);

// Shown in place of the check code when there is none.
inline const QString kNoCheckCodeText = QStringLiteral("発行できません");
