#pragma once

#include "registration/submission.h"

#include <QString>

// The rank the game gave a result ("SS++", "A", ...), from the stored figures alone: the
// speed and accuracy the game reported (which the server checked against the counts
// before it stored them) and whether any key was wrong. Nothing is evaluated again, so
// a page of many rows costs a table look-up per row. Empty when the counts are not ones
// a course can have.
QString rankOf(const Submission &submission);
