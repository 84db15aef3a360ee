/*
 * Builds the two callbacks the statistics window draws on. load opens the history store at the
 * game's history path, reads every run and analyses them, or passes on the store's error when the
 * runs cannot be read. compose writes a practice course from an analysis to the game's practice
 * path and reports that path or the error.
 */
#include "statisticssources.h"

#include "historystore.h"
#include "practicecourse.h"

namespace StatisticsSources {

StatisticsWindow::Sources forGame(const GameFiles &files)
{
    StatisticsWindow::Sources sources;
    sources.load = [history = files.history()] {
        History::HistoryStore store(history);
        const std::optional<std::vector<History::RunRecord>> runs = store.runs();
        if (!runs)
            return StatisticsWindow::Loaded{std::nullopt, store.error()};
        return StatisticsWindow::Loaded{History::analyse(*runs), QString()};
    };
    sources.compose = [programFolder = files.programFolder(), path = files.practiceCourse()](
                          const History::Analysis &analysis) {
        // The same history gives the same course; another course played changes it.
        const quint32 seed = quint32(analysis.keys) * 2654435761u + quint32(analysis.runs);
        const History::PracticeResult made =
            History::makePracticeCourse(analysis, History::wordBankPath(programFolder), path, seed);
        return made.ok ? StatisticsWindow::Practice{path, QString()} : StatisticsWindow::Practice{QString(), made.error};
    };
    return sources;
}

} // namespace StatisticsSources
