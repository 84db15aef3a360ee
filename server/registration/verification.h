#pragma once

#include "registration/submission.h"

#include <QString>

// The checks a submission must pass before it is stored: a known course, a version of
// the form n.n.n, counts and figures that the game's own evaluation gives, and the
// check code recomputed from them. Returns the name of the first check that fails (one
// of the names below), or an empty text when all pass.
//
// The figures are worked out again with the game's evaluation of the counts and the
// Time sent, not trusted: accuracy, speed and points must be written exactly as the
// game writes that evaluation's figures, and the check code must be the code of them.
// The game sends the time of its result text, the clock its evaluation read, so a
// manual registration of a result screen's values and the game's own agree.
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
