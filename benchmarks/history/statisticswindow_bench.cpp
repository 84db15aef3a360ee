// How long the statistics window takes to open over a large history: building the
// window and its pages from an analysis of 1,000 runs and 500,000 keys, and painting
// each page once. With --history, the whole opening as the game does it: reading that
// history.db, analysing it, building and painting.
//
//   statisticswindow_bench [--runs N] [--keys N] [--rounds N] [--history FILE]
//   statisticswindow_bench --show [--history FILE]   shows the window
#include "history/historystore.h"
#include "history/statisticswindow.h"
#include "platform/fonts.h"
#include "syntheticanalysis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Fonts::installSubstitutes();
    int runs = 1000;
    qint64 keys = 500000;
    int rounds = 15;
    bool show = false;
    QString history;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--show"))
            show = true;
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--keys") && i + 1 < args.size())
            keys = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--history") && i + 1 < args.size())
            history = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
    }

    const History::Analysis analysis = history.isEmpty() ? syntheticAnalysis(runs, keys) : History::Analysis();
    StatisticsWindow::Sources sources;
    sources.load = [&analysis] { return StatisticsWindow::Loaded{analysis, QString()}; };
    if (!history.isEmpty()) {
        // As the game's sources read it (StatisticsSources::forGame), from the given file.
        sources.load = [&history] {
            History::HistoryStore store(history);
            const std::optional<std::vector<History::RunRecord>> stored = store.runs();
            if (!stored)
                return StatisticsWindow::Loaded{std::nullopt, store.error()};
            return StatisticsWindow::Loaded{History::analyse(*stored), QString()};
        };
    }
    sources.compose = [](const History::Analysis &) {
        return StatisticsWindow::Practice{QString(), QStringLiteral("この画面は見本です")};
    };
    if (show) {
        StatisticsWindow window(sources);
        window.exec();
        return 0;
    }

    // Opening: the window built, shown and its first page painted; then the other pages.
    std::vector<double> build, open, others;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        StatisticsWindow window(sources);
        window.show();
        const double built = double(clock.nsecsElapsed()) / 1e6;
        if (window.grab().isNull())
            return 1;
        const double opened = double(clock.nsecsElapsed()) / 1e6;
        auto *tabs = window.findChild<QTabWidget *>();
        for (int tab = 1; tabs && tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            if (window.grab().isNull())
                return 1;
        }
        build.push_back(built);
        open.push_back(opened);
        others.push_back(double(clock.nsecsElapsed()) / 1e6 - opened);
    }
    if (history.isEmpty()) {
        std::printf("statistics window, %d runs, %lld keys, %zu units, %zu confusions, %d rounds\n", runs,
                    static_cast<long long>(keys), analysis.units.size(), analysis.confusions.size(), rounds);
    } else {
        const StatisticsWindow::Loaded loaded = sources.load();
        if (!loaded.analysis)
            return 1;
        std::printf("statistics window over %s: %d runs, %lld keys, %zu units, %zu confusions, %d rounds\n",
                    qPrintable(history), loaded.analysis->runs, static_cast<long long>(loaded.analysis->keys),
                    loaded.analysis->units.size(), loaded.analysis->confusions.size(), rounds);
    }
    const auto line = [](const char *what, const std::vector<double> &values) {
        std::printf("  %-34s median %6.1f ms, max %6.1f ms\n", what, median(values),
                    *std::max_element(values.begin(), values.end()));
    };
    line(history.isEmpty() ? "built and shown" : "read, analysed, built and shown", build);
    line("open, first page painted", open);
    line("the other three pages painted", others);
    return 0;
}
