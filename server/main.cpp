// sorakey-server: the ranking server of the game. Reads its options, opens the store,
// serves until SIGINT or SIGTERM, then closes the store.

#include "commandline.h"
#include "common/filesizelimit.h"
#include "http/rankingserver.h"
#include "registration/corereplay.h"
#include "registration/coursekeys.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace {

void say(const QString &text)
{
    RankingServer::logToStandardError(QStringLiteral("sorakey-server: ") + text);
}

// The database as the log may show it: an address without its password.
QString shownDatabase(const QString &database)
{
    if (!database.contains(QLatin1String("://")))
        return database;
    return QUrl(database).toDisplayString(QUrl::RemovePassword);
}

// Raises the soft limit of open files towards the hard one, so that the connection cap,
// not the descriptors, is what refuses connections: a service's soft limit is often 1024.
void allowDescriptorsFor(int connections)
{
    constexpr rlim_t kSpare = 64; // the database, the log, the listening socket
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(connections) + kSpare;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorakey-server"));

    const CommandLine::Parsed parsed = CommandLine::parse(QCoreApplication::arguments(), ServerOptions{}.threads);
    switch (parsed.action) {
    case CommandLine::Parsed::Action::Help:
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Parsed::Action::Refuse:
        std::fprintf(stderr, "sorakey-server: %s\n", parsed.text.toLocal8Bit().constData());
        return 2;
    case CommandLine::Parsed::Action::Serve:
        break;
    }

    // A client that goes away mid-answer must not end the server. SIGINT and SIGTERM are
    // taken by a thread of their own (below), so they are blocked before any thread starts,
    // and set back to their default in case the shell that started us ignored them.
    std::signal(SIGPIPE, SIG_IGN);
    // A database that cannot grow past a file-size limit answers 503, as on a full disk.
    ignoreFileSizeLimitSignal();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The key bounds of the built-in courses are worked out now, once: a result on a
    // built-in course cannot be judged without them.
    if (!BuiltInCourses::ready()) {
        say(QStringLiteral("the built-in course files carried in this program are damaged"));
        return 1;
    }
    allowDescriptorsFor(parsed.server.maxConnections);

    QString error;
    std::unique_ptr<RankingStore> store = openStore(parsed.database, &error);
    if (!store) {
        say(QStringLiteral("cannot open the database %1: %2").arg(shownDatabase(parsed.database), error));
        return 1;
    }

    RankingServer server(*store, parsed.server, ServerClock::system(), RankingServer::logToStandardError,
                         &CoreReplay::replay);
    if (!server.bind(&error)) {
        say(error);
        return 1;
    }
    say(QStringLiteral("listening on http://%1:%2/ with the database %3, %4 database threads, %5")
            .arg(parsed.server.listenAddress, QString::number(server.port()), shownDatabase(parsed.database),
                 QString::number(parsed.server.threads),
                 parsed.server.rateLimit > 0
                     ? QStringLiteral("at most %1 registrations a minute from one client")
                           .arg(parsed.server.rateLimit)
                     : QStringLiteral("no limit on registrations")));

    std::atomic<bool> served{false};
    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (!served)
            say(QStringLiteral("stopping on SIG%1").arg(QString::fromLatin1(sigabbrev_np(signal))));
        server.stop();
    });
    const bool ok = server.serve();
    served = true;
    // Wakes the waiter when serving ended without a signal.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();

    store.reset();
    say(ok ? QStringLiteral("stopped") : QStringLiteral("the listening socket failed"));
    return ok ? 0 : 1;
}
