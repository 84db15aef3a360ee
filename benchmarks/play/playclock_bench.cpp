// The play clock: how far the game's lngTime (hundredths of a second since "GO!!")
// drifts from a reference clock over a long stretch of play, optionally with both cores
// kept busy by stress-ng.
//
// The play screen runs with its own clocks and timers, offscreen, the music playing, on
// a course too long to finish; a key every quarter of a second keeps it in play. The
// reference is the steady clock, read at the moment the play clock starts (the screen
// asks for the time of day right after it). Right after each tick of the screen's clock
// timer, once the screen has set lngTime, the two are compared; the figure is the
// difference at the last tick of the run, as a share of the time played.
//
// Usage: sorakey_play_clock_bench [--seconds N] [--stress]
// Exits with 1 when the set-up fails or lngTime never counted.

#include "playsetup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using SteadyClock = PlaySetup::SteadyClock;

constexpr double kGoalPercent = 0.5;
constexpr int kKeyEveryMs = 250;
constexpr int kClockTickMs = 10;

struct Options
{
    int seconds = 60;
    bool stress = false;
};

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            options.seconds = std::atoi(argv[++i]);
        else if (arg == "--stress")
            options.stress = true;
        else
            return false;
    }
    return options.seconds > 0;
}

double msSince(SteadyClock::time_point start, SteadyClock::time_point now = SteadyClock::now())
{
    return std::chrono::duration<double, std::milli>(now - start).count();
}

// Both cores busy for the whole run; stress-ng's own timeout ends it should this
// program die first.
class Stress
{
public:
    bool start(int seconds)
    {
        m_process.setProgram(QStringLiteral("stress-ng"));
        m_process.setArguments({QStringLiteral("--cpu"), QStringLiteral("2"), QStringLiteral("--timeout"),
                                QStringLiteral("%1s").arg(seconds), QStringLiteral("--quiet")});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        return m_process.waitForStarted(5000);
    }

    ~Stress()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--seconds N] [--stress]\n", argv[0]);
        return 2;
    }
    preparePlayBenchmarkEnvironment();
    QApplication app(argc, argv);

    Stress stress;
    if (options.stress) {
        if (!stress.start(options.seconds + 60)) {
            std::fprintf(stderr, "stress-ng did not start (make bench-clock installs it)\n");
            return 1;
        }
        runEventLoop(1000); // its workers are busy before the course starts
    }

    PlaySetup setup;
    if (!setup.ready()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(setup.error()));
        return 1;
    }
    PlayScreen &screen = setup.screen();
    Globals &g = setup.globals();
    auto *clockTimer = screen.findChild<QTimer *>(QStringLiteral("Timer2"));
    if (!clockTimer) {
        std::fprintf(stderr, "the play screen has no clock timer\n");
        return 1;
    }

    // Connected after the screen's own slot, so this runs right after lngTime is set.
    int ticks = 0;
    double lastTickReferenceMs = 0;
    qint32 lastTickTime = 0;
    double worstTickGapMs = 0;
    std::vector<double> lagAtKeys;
    QObject::connect(clockTimer, &QTimer::timeout, &app, [&] {
        const double now = msSince(*setup.goAt());
        worstTickGapMs = std::max(worstTickGapMs, now - lastTickReferenceMs);
        lastTickReferenceMs = now;
        lastTickTime = g.lngTime;
        ++ticks;
    });

    if (!setup.startAndWaitForGo()) {
        std::fprintf(stderr, "the course did not start\n");
        return 1;
    }
    const SteadyClock::time_point go = *setup.goAt();

    // A right key now and then keeps the course in play, as a player would; each key also
    // notes how far lngTime is behind the reference at that moment.
    QTimer keys;
    keys.setInterval(kKeyEveryMs);
    QObject::connect(&keys, &QTimer::timeout, &app, [&] {
        lagAtKeys.push_back(msSince(go) - 10.0 * g.lngTime);
        const QChar c = setup.expectedKey();
        if (c.isNull())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&screen, &press);
    });
    keys.start();

    const double wantedMs = 1000.0 * options.seconds;
    while (msSince(go) < wantedMs && screen.isVisible())
        runEventLoop(int(std::clamp(wantedMs - msSince(go), 1.0, 200.0)));
    keys.stop();
    const QString musicMode = setup.musicMode();

    const double gameMs = 10.0 * lastTickTime;
    const double errorPercent = lastTickReferenceMs > 0 ? 100.0 * std::abs(lastTickReferenceMs - gameMs) / lastTickReferenceMs : 0;
    std::sort(lagAtKeys.begin(), lagAtKeys.end());

    std::printf("Play clock: %.1f s of play, %s, music \"%s\", %zu keys\n", msSince(go) / 1000.0,
                options.stress ? "both cores busy (stress-ng --cpu 2)" : "without stress-ng", qPrintable(musicMode),
                lagAtKeys.size());
    std::printf("  at the last clock tick: reference %.1f ms, lngTime %d (%.0f ms): error %.4f %%\n",
                lastTickReferenceMs, lastTickTime, gameMs, errorPercent);
    std::printf("  clock ticks: %d of %.0f (one each %d ms); longest gap between ticks %.1f ms\n", ticks,
                lastTickReferenceMs / kClockTickMs, kClockTickMs, worstTickGapMs);
    if (!lagAtKeys.empty()) {
        std::printf("  lngTime behind the reference when a key came: median %.1f ms, max %.1f ms\n",
                    lagAtKeys[lagAtKeys.size() / 2], lagAtKeys.back());
    }
    std::printf("  goal: error < %.1f %%; the error is %.3f of the goal (%s)\n", kGoalPercent,
                errorPercent / kGoalPercent, errorPercent < kGoalPercent ? "met" : "NOT met");

    if (g.lngTime <= 0 || ticks == 0) {
        std::fprintf(stderr, "lngTime never counted (%d after %d ticks)\n", g.lngTime, ticks);
        return 1;
    }
    return 0;
}
