#pragma once

#include "analysis.h"

#include <QByteArray>
#include <QString>

// The analysis as the command line prints it: a text for the player, or JSON for tools.
namespace History {

inline constexpr int kReportUnits = 10;
inline constexpr int kReportConfusions = 10;

// The weakest units, the commonest confusions and the progress per course, in Japanese.
QString reportText(const Analysis &analysis);

// The same as one JSON object (fields described in the README): every unit in ranking
// order, every key, every confusion and every completed run per course.
QByteArray reportJson(const Analysis &analysis);

} // namespace History
