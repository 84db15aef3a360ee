#pragma once

#include "common/globals.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The evaluation of a finished course: speed, points, accuracy, rank with plus marks,
// comment, the nine-line result text and its eight-letter check code.

struct EvaluationResult
{
    // The check code of the result; std::nullopt when a value that it is made from
    // does not fit in 16 bits (absurdly many points), so that the result must not be
    // reported as registered.
    std::optional<QString> checkCode;
};

// Reads intAllType, intDiffType and lngTime of g and writes sngSpeed, sngPoint,
// sngParcent, strRank and strResult. A course without keys or without clock ticks
// gets 0 for the speed and the accuracy that it does not define.
EvaluationResult evaluateCourse(Globals &g);

// Appends the plus marks of intCount to strRank: "+7" above 3, one "+" per step from
// 1 to 3, nothing below 1.
void RankStrPlus(QString &strRank, qint16 intCount);

// The check code of the course counters and results in g (as left by evaluateCourse).
std::optional<QString> checkCode(const Globals &g);

// Shown in place of the check code when there is none.
inline const QString kNoCheckCodeText = QStringLiteral("発行できません");
