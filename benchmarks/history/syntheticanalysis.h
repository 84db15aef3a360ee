#pragma once

#include "history/analysis.h"

// A history of the given size as the analysis would sum it up: every kana of the table
// and every key with figures, confusions, and the runs spread over the five courses.
History::Analysis syntheticAnalysis(int runs, qint64 keys, unsigned seed = 1);
