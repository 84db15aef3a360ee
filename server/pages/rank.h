#pragma once

#include "registration/submission.h"

#include <QString>

// The rank the game gave a result ("SS++", "A", ...), worked out again by the game's own
// evaluation from the stored counts; empty when the counts are not ones a course can
// have.
QString rankOf(const Submission &submission);
