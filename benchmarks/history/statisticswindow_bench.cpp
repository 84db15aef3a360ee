// How long the statistics window takes to open over a large history: building the
// window and its pages from an analysis of 1,000 runs and 500,000 keys, and painting
// each page once. Reading history.db and the analysis itself are measured apart.
//
//   statisticswindow_bench [--runs N] [--keys N] [--rounds N]
//   statisticswindow_bench --show   shows the window over the synthetic history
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
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--show"))
            show = true;
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--keys") && i + 1 < args.size())
            keys = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
    }

    const History::Analysis analysis = syntheticAnalysis(runs, keys);
    StatisticsWindow::Sources sources;
    sources.load = [&analysis] { return StatisticsWindow::Loaded{analysis, QString()}; };
    sources.compose = [](const History::Analysis &) {
        return StatisticsWindow::Practice{QString(), QStringLiteral("この画面は見本です")};
    };
    if (show) {
        StatisticsWindow window(sources);
        window.exec();
        return 0;
    }

    std::vector<double> build, paint, total;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        StatisticsWindow window(sources);
        window.show();
        const double built = double(clock.nsecsElapsed()) / 1e6;
        auto *tabs = window.findChild<QTabWidget *>();
        for (int tab = 0; tabs && tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            const QPixmap picture = window.grab();
            if (picture.isNull())
                return 1;
        }
        const double all = double(clock.nsecsElapsed()) / 1e6;
        build.push_back(built);
        paint.push_back(all - built);
        total.push_back(all);
    }
    std::printf("statistics window, %d runs, %lld keys, %zu units, %zu confusions, %d rounds\n", runs,
                static_cast<long long>(keys), analysis.units.size(), analysis.confusions.size(), rounds);
    std::printf("  build and show:        median %.1f ms, max %.1f ms\n", median(build),
                *std::max_element(build.begin(), build.end()));
    std::printf("  paint all four pages:  median %.1f ms, max %.1f ms\n", median(paint),
                *std::max_element(paint.begin(), paint.end()));
    std::printf("  together:              median %.1f ms, max %.1f ms\n", median(total),
                *std::max_element(total.begin(), total.end()));
    return 0;
}
