#pragma once

#include "registration/clock.h"
#include "http/rankingserver.h"
#include "http/serveroptions.h"
#include "store/store.h"
#include "tempfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

// A clock that moves only when told to; both of the server's clocks read it.
class ManualClock
{
public:
    static constexpr qint64 kStartMs = 1743508800000; // 2025-04-01 12:00 UTC

    void advance(std::chrono::milliseconds by) { m_elapsedMs += by.count(); }
    ServerClock serverClock();

private:
    std::atomic<qint64> m_elapsedMs{0};
};

// The server in the test process, answering on a free loopback port from a thread of its
// own until the object goes.
class RunningServer
{
public:
    RunningServer(RankingStore &store, ServerOptions options, ServerClock clock, Replay replay = {});
    ~RunningServer();

    // Stops the server once the requests in progress are answered; their log lines are
    // all there afterwards.
    void stop();

    // A client for the server; every request on a connection of its own.
    httplib::Client client() const;
    int port() const { return m_server.port(); }
    QStringList logLines() const;

private:
    mutable std::mutex m_logMutex;
    QStringList m_log;
    RankingServer m_server;
    std::thread m_thread;
};

// A course finished in the game with these counts: by default the normal course, typed
// in about its own spellings at 5 keys a second.
struct GameResult
{
    QString name = QStringLiteral("sora");
    QString course = QStringLiteral("normal");
    qint16 allType = 900;
    qint16 diffType = 4;
    qint32 time = 18000; // hundredths of a second
    QString comment = QStringLiteral("よろしく");
};

// The request target the game sends for result: its own request, in the form it travels.
QByteArray gameTarget(const GameResult &result);

// The manual form's fields for result as its result screen shows them, with the
// nickname, course and comment, x-www-form-urlencoded; password overrides the check code.
std::string manualForm(const GameResult &result, const QString &password = {});

// body read as Shift-JIS.
QString fromShiftJis(const std::string &body);

// Tests against a server with a fresh store in a temporary folder and a manual clock.
class HttpTest : public testing::Test
{
protected:
    void SetUp() override;

    RunningServer &start(ServerOptions options = {}, Replay replay = {});

    httplib::Result get(const QByteArray &target);
    // A manual registration with this form body.
    httplib::Result post(const std::string &body);
    // The page at target, whose status must be 200, as text.
    QString page(const QByteArray &target);

    TempFolder folder;
    ManualClock clock;
    std::unique_ptr<RankingStore> store;
    std::unique_ptr<RunningServer> server;
};
