#pragma once

#include <QString>

#include <optional>

// The best points of a course as the history knew them before the run that has just
// ended: the highest points of the completed runs of the same course, and for the
// player's own file ("file") of the runs of a file with the same CRC-32. point is
// empty when no such run had been kept.
//
// Only shown: nothing of it reaches the settings file or the ranking, whose personal
// bests are kept apart by the result screen's sequence.
struct PreviousBest
{
    std::optional<float> point;
};

// The result screen's line for a run of points after previous: the best so far, or
// "自己ベスト更新！" with the gain when the points are strictly higher, or that there
// is none yet.
QString personalBestLine(const PreviousBest &previous, float points);
