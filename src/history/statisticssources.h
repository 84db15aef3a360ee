#pragma once

#include "common/gamefiles.h"
#include "statisticswindow.h"

// Where the statistics window of the game gets its figures and its practice course:
// the history kept in history.db, analysed when the window opens, and the practice
// course written beside the game's other files.
namespace StatisticsSources {

StatisticsWindow::Sources forGame(const GameFiles &files);

} // namespace StatisticsSources
