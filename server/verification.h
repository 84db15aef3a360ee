#pragma once

#include "submission.h"

#include <QString>

// The checks a submission must pass before it is stored: the check code recomputed
// from the fields, the counts and figures consistent with each other, a known course
// and a version of the form n.n.n. Returns the name of the first check that fails, or
// an empty text when all pass.
QString verifySubmission(const Submission &submission);
