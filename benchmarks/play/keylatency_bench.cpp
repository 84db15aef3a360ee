// Key to screen: how long the play screen takes from a key event entering it to the end
// of the repaint that shows the key, with the music playing and a ghost racing.
//
// The keys go in as a platform plugin hands them to Qt (QWindowSystemInterface, queued),
// then the event loop runs as in the game. The application's notify() sees every event
// on its way: the key's first event that reaches the play screen or its window (the
// shortcut check, then the key press) starts the measurement; it ends when the first
// update request of the screen's window after that, in which at least one of the
// screen's widgets was painted, has been handled. Handling an update request paints
// every dirty widget of the window into its backing store and flushes it, so its end is
// the moment the key is on the screen. A key that changes nothing the screen shows (a
// second wrong key while the same character still flashes red) has no repaint of its
// own; its measurement ends with its handling.
//
// Usage: sorakey_key_latency_bench [--keys N] [--max-gap-ms N]
// Exits with 1 when the set-up fails, the sound output did not open, the music is not
// playing, a key is never shown or a right key changes nothing on the screen.

#include "playsetup.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using SteadyClock = PlaySetup::SteadyClock;

constexpr double kGoalP99Ms = 2.0;
// One key in this many is wrong.
constexpr unsigned kWrongEvery = 8;
// Keys that nothing in a guide begins with.
constexpr char kWrongKeys[] = {'q', '7', ';'};
// A key not shown within this time counts as never shown.
constexpr int kGiveUpMs = 2000;

// What notify() notes about the key under measurement.
struct KeyProbe
{
    QObject *screen = nullptr;
    QObject *window = nullptr;
    bool armed = false;
    bool entered = false;
    bool painted = false;
    bool shown = false;
    bool handled = false;
    bool changed = false;
    int updateDepth = 0;
    SteadyClock::time_point enteredAt;
    SteadyClock::time_point handledAt;
    SteadyClock::time_point shownAt;
    SteadyClock::duration lookBefore{};
    SteadyClock::duration lookAfter{};

    void arm()
    {
        armed = true;
        entered = painted = shown = handled = changed = false;
        lookBefore = lookAfter = {};
    }

    // The key is on the screen: repainted, or handled without changing anything there
    // (a second wrong key while the same character still flashes red).
    bool done() const { return shown || (handled && !changed); }
};

// What the play screen shows: the window title and each label's text, font, place and
// visibility. A key that leaves all of it as it was has nothing to repaint.
QStringList visibleState(const QWidget *screen)
{
    QStringList state{screen->windowTitle()};
    for (const QLabel *label : screen->findChildren<QLabel *>()) {
        const QRect r = label->geometry();
        state << label->text() << label->font().toString()
              << QStringLiteral("%1 %2 %3 %4 %5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(label->isVisible());
    }
    return state;
}

class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    KeyProbe probe;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool ofScreen = receiver == probe.screen || receiver == probe.window;
        if (probe.armed) {
            if (!probe.entered && ofScreen && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
                probe.entered = true;
                probe.enteredAt = SteadyClock::now();
            } else if (probe.entered && type == QEvent::Paint && receiver->isWidgetType()
                       && static_cast<QWidget *>(receiver)->window() == probe.screen) {
                probe.painted = true;
            }
        }
        const bool keyToScreen = probe.armed && receiver == probe.screen && type == QEvent::KeyPress;
        // The look at the screen's state before and after the key is the benchmark's own
        // work: its time is taken off the key's.
        SteadyClock::time_point lookStart = SteadyClock::now();
        const QStringList before = keyToScreen ? visibleState(static_cast<QWidget *>(probe.screen)) : QStringList();
        if (keyToScreen)
            probe.lookBefore = SteadyClock::now() - lookStart;
        const bool update = ofScreen && type == QEvent::UpdateRequest;
        probe.updateDepth += update;
        const bool result = QApplication::notify(receiver, event);
        probe.updateDepth -= update;
        if (keyToScreen) {
            probe.handled = true;
            probe.handledAt = SteadyClock::now();
            lookStart = probe.handledAt;
            probe.changed = visibleState(static_cast<QWidget *>(probe.screen)) != before;
            probe.lookAfter = SteadyClock::now() - lookStart;
        }
        if (update && probe.updateDepth == 0 && probe.armed && probe.entered && probe.painted && !probe.shown) {
            probe.shown = true;
            probe.shownAt = SteadyClock::now();
        }
        return result;
    }
};

Qt::Key keyCode(QChar c)
{
    const char ascii = c.toLatin1();
    if (ascii >= 'a' && ascii <= 'z')
        return Qt::Key(Qt::Key_A + (ascii - 'a'));
    if (ascii >= '0' && ascii <= '9')
        return Qt::Key(Qt::Key_0 + (ascii - '0'));
    if (ascii == ';')
        return Qt::Key_Semicolon;
    return Qt::Key_unknown;
}

double milliseconds(SteadyClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts the sample and returns its value at the share p (0..1), nearest rank.
double percentile(std::vector<double> &sorted, double p)
{
    const size_t rank = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
    return sorted[rank];
}

void printDistribution(const char *what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("  %s:\n    p50 %.3f ms   p90 %.3f ms   p99 %.3f ms   max %.3f ms\n", what,
                percentile(samples, 0.50), percentile(samples, 0.90), percentile(samples, 0.99), samples.back());
}

struct Options
{
    int keys = 10000;
    int maxGapMs = 5;
};

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keys" && i + 1 < argc)
            options.keys = std::atoi(argv[++i]);
        else if (arg == "--max-gap-ms" && i + 1 < argc)
            options.maxGapMs = std::atoi(argv[++i]);
        else
            return false;
    }
    return options.keys > 0 && options.maxGapMs >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--keys N] [--max-gap-ms N]\n", argv[0]);
        return 2;
    }
    preparePlayBenchmarkEnvironment();
    TimingApplication app(argc, argv);

    PlaySetup setup;
    if (!setup.ready()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(setup.error()));
        return 1;
    }
    PlayScreen &screen = setup.screen();
    if (!setup.startAndWaitForGo()) {
        std::fprintf(stderr, "the course did not start\n");
        return 1;
    }
    const QString modeAtGo = setup.musicMode();
    const bool soundOpen = setup.audio().device().isOpen();

    QWindow *window = screen.windowHandle();
    app.probe.screen = &screen;
    app.probe.window = window;

    std::vector<double> fromEntry;
    std::vector<double> fromQueue;
    fromEntry.reserve(size_t(options.keys));
    fromQueue.reserve(size_t(options.keys));
    int wrong = 0;
    int neverShown = 0;
    int unchanged = 0;
    int rightUnchanged = 0;
    struct Slow
    {
        double ms;
        int index;
        const char *kind;
    };
    std::vector<Slow> slowest;
    const int firstSentence = screen.course().questions().intQuestion;
    unsigned state = 2024;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };

    for (int i = 0; i < options.keys && screen.isVisible(); ++i) {
        QChar key = setup.expectedKey();
        const char *kind = screen.course().typed().size() + 1 == screen.course().guide().size() ? "last of a sentence"
                                                                                                 : "right";
        if (next(kWrongEvery) == 0 || key.isNull()) {
            key = QLatin1Char(kWrongKeys[next(sizeof kWrongKeys)]);
            kind = "wrong";
            ++wrong;
        }
        app.probe.arm();
        const SteadyClock::time_point queuedAt = SteadyClock::now();
        QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, keyCode(key), Qt::NoModifier, QString(key));
        while (!app.probe.done() && SteadyClock::now() - queuedAt < std::chrono::milliseconds(kGiveUpMs))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        app.probe.armed = false;
        if (app.probe.done()) {
            // handledAt comes after the first look at the screen's state, shownAt after both.
            const SteadyClock::time_point end = app.probe.shown
                ? app.probe.shownAt - app.probe.lookBefore - app.probe.lookAfter
                : app.probe.handledAt - app.probe.lookBefore;
            if (!app.probe.changed) {
                ++unchanged;
                // A right key always shows: the typed text grows or the next sentence comes.
                rightUnchanged += std::strcmp(kind, "wrong") != 0;
            }
            fromEntry.push_back(milliseconds(end - app.probe.enteredAt));
            fromQueue.push_back(milliseconds(end - queuedAt));
            slowest.push_back({fromEntry.back(), i, kind});
        } else {
            ++neverShown;
        }
        QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, keyCode(key), Qt::NoModifier, QString(key));
        // A typist's pause, short and uneven, in which the timers and the music run on.
        runEventLoop(options.maxGapMs > 0 ? int(next(unsigned(options.maxGapMs) + 1)) : 0);
    }

    const QString modeAtEnd = setup.musicMode();
    const int sentences = screen.course().questions().intQuestion - firstSentence;
    const int sent = int(fromEntry.size()) + neverShown;
    std::printf("Key to screen: %d keys (%d right, %d wrong), %d sentences completed, offscreen\n", sent, sent - wrong,
                wrong, sentences);
    std::printf("  sound output %s; music at GO!! \"%s\", after the last key \"%s\"\n",
                soundOpen ? "open" : "NOT open", qPrintable(modeAtGo), qPrintable(modeAtEnd));
    const auto shown = [&screen](const char *name) {
        const QWidget *part = screen.findChild<QWidget *>(QLatin1String(name));
        return part && part->isVisible() ? "on" : "off";
    };
    std::printf("  status strip %s, kana line %s, ghost %s\n", shown("StatusStrip"), shown("KanaLine"),
                screen.ghost() ? "racing" : "off");
    if (!fromEntry.empty()) {
        printDistribution("from the key entering the play screen to the end of the repaint that shows it", fromEntry);
        printDistribution("from the key entering Qt's event queue to the same end", fromQueue);
        std::vector<double> sorted = fromEntry;
        std::sort(sorted.begin(), sorted.end());
        const double p99 = percentile(sorted, 0.99);
        std::sort(slowest.begin(), slowest.end(), [](const Slow &a, const Slow &b) { return a.ms > b.ms; });
        std::printf("  slowest:");
        for (size_t k = 0; k < std::min<size_t>(5, slowest.size()); ++k)
            std::printf(" %.2f ms (key %d, %s)%s", slowest[k].ms, slowest[k].index + 1, slowest[k].kind, k < 4 ? "," : "\n");
        std::printf("  %d keys changed nothing on the screen (a wrong key while the same character still\n"
                    "  flashes red); for them the end is the end of the key's handling\n", unchanged);
        std::printf("  goal: p99 < %.1f ms; p99 is %.2f of the goal (%s)\n", kGoalP99Ms, p99 / kGoalP99Ms,
                    p99 < kGoalP99Ms ? "met" : "NOT met");
    }

    bool ok = true;
    if (neverShown > 0) {
        std::fprintf(stderr, "%d keys were never shown\n", neverShown);
        ok = false;
    }
    if (rightUnchanged > 0) {
        std::fprintf(stderr, "%d right keys changed nothing on the screen\n", rightUnchanged);
        ok = false;
    }
    if (sent < options.keys) {
        std::fprintf(stderr, "the play screen closed after %d keys\n", sent);
        ok = false;
    }
    if (!soundOpen) {
        std::fprintf(stderr, "the sound output did not open: %s\n", qPrintable(setup.audio().device().lastError()));
        ok = false;
    }
    if (modeAtGo != QLatin1String("playing") || modeAtEnd != QLatin1String("playing")) {
        std::fprintf(stderr, "the music was not playing\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
