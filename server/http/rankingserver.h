#pragma once

#include "registration/clock.h"
#include "registration/replay.h"
#include "http/serveroptions.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RankingStore;

// The ranking server over HTTP: takes the game's registrations at
// /cgi-bin/senddata/senddata.cgi and the manual form's at /regist, and the results sent
// with their key logs at POST /api/v2/results, checks them, stores them, and serves the
// pages (/, /ranking, /player, /regist) from the store.
//
//   RankingServer server(*store, options);
//   if (!server.bind(&error)) ...
//   std::thread worker([&] { server.serve(); });
//   ... server.stop(); worker.join();
//
// The connections are served by the HTTP layer in http/httpserver.h, under the limits of
// ServerOptions. The process must ignore SIGPIPE, or a client that goes away mid-answer
// ends it.
class RankingServer
{
public:
    // Receives one line per request (time, client, method, target, status, milliseconds).
    using Log = std::function<void(const QString &line)>;

    // Writes each line to standard error.
    static void logToStandardError(const QString &line);

    // The headers every answer of the server carries beside its own: the pages have no
    // script and load nothing from elsewhere.
    static const std::vector<std::pair<std::string, std::string>> &pageHeaders();

    // store must outlive the server. replay re-plays the key logs of /api/v2/results;
    // without one, that endpoint answers 503.
    RankingServer(RankingStore &store, const ServerOptions &options, ServerClock clock = ServerClock::system(),
                  Log log = logToStandardError, Replay replay = {});
    ~RankingServer();
    RankingServer(const RankingServer &) = delete;
    RankingServer &operator=(const RankingServer &) = delete;

    // Opens the listening socket on the address and port of the options (port 0: a free
    // one). Clients may connect from then on; their requests wait for serve(). False,
    // with *error set, when the socket cannot be opened.
    bool bind(QString *error);
    // The port listened on, once bound.
    int port() const;

    // Answers requests until stop(): the connections on one event loop, the database work
    // on the options' number of threads. False when the socket was never bound.
    bool serve();
    // Makes serve() return once the requests being answered are done. From any thread
    // but a signal handler; before or while serve() runs.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> m;
};
