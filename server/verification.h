#pragma once

#include "submission.h"

#include <QString>

// The checks a submission must pass before it is stored: a known course, a version of
// the form n.n.n, counts and figures that the game's own evaluation gives, and the
// check code recomputed from them. Returns the name of the first check that fails (one
// of the names below), or an empty text when all pass.
//
// The figures are worked out again with the game's evaluation, not trusted:
// - accuracy: the game's accuracy of AllType and DiffType, written as the game writes it;
// - speed: the game evaluates the course when its last sentence is done, and builds the
//   request later, while the clock runs on behind the result screen. The Speed sent
//   must be the speed the evaluation gives for some clock reading from 0 up to the Time
//   sent: never below the speed of the Time itself, and one of the two-decimal values
//   that a whole number of hundredths gives;
// - points: the game's points for that speed;
// - check code: the code of the counters with the Time sent and of these figures.
QString verifySubmission(const Submission &submission);

namespace SubmissionCheck {

inline const QString kCourse = QStringLiteral("course");
inline const QString kVersion = QStringLiteral("version");
inline const QString kCounts = QStringLiteral("key counts");
inline const QString kTime = QStringLiteral("time");
inline const QString kAccuracy = QStringLiteral("accuracy");
inline const QString kSpeed = QStringLiteral("speed");
inline const QString kPoints = QStringLiteral("points");
inline const QString kNewBest = QStringLiteral("new best");
inline const QString kCheckCode = QStringLiteral("check code");

} // namespace SubmissionCheck
