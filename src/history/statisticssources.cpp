#include "statisticssources.h"

namespace StatisticsSources {

StatisticsWindow::Sources forGame(const GameFiles &files)
{
    StatisticsWindow::Sources sources;
    // PENDING: the history store and the practice composer are not in this build yet;
    // their calls go here (read history.db, analyse the runs; compose into
    // files.practiceCourse()).
    sources.load = [history = files.history()] {
        return StatisticsWindow::Loaded{std::nullopt,
                                        QStringLiteral("このゲームには、まだ記録を読む機能が組み込まれていません（%1）。")
                                            .arg(history)};
    };
    return sources;
}

} // namespace StatisticsSources
