// sorakey_ceiling_server: the ceiling of the ranking server's HTTP layer. It runs the same
// HttpServer as sorakey-server, with the same limits and headers, but answers every
// request with one constant page and logs nothing: what the layer serves on this machine
// when the answer costs nothing. The load benchmark runs it beside sorakey-server.
//
//   sorakey_ceiling_server --port 0 [--bytes N] [--on-workers] [--threads N]
//
// --bytes: the page's size (default 300, about the game's answer); --on-workers: the page
// is made on the database threads, as the pages read from the store are. It names its
// port on standard error as sorakey-server does, and stops on SIGINT or SIGTERM.

#include "http/httpserver.h"
#include "http/rankingserver.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {

class ConstantPage : public HttpHandler
{
public:
    ConstantPage(size_t bytes, bool onWorkers)
        : m_onWorkers(onWorkers)
    {
        m_page.body = "<!DOCTYPE html><title>ceiling</title>";
        m_page.body.resize(std::max(bytes, m_page.body.size()), 'x');
        m_page.contentType = "text/html; charset=utf-8";
    }

    size_t bodyLimit(std::string_view, std::string_view) const override { return 0; }

    Routed route(const HttpRequest &) override
    {
        if (m_onWorkers)
            return Job([this] { return m_page; });
        return m_page;
    }

    HttpAnswer refusal(int status) const override { return {status, "text/plain", "refused", {}}; }

    const std::vector<std::pair<std::string, std::string>> &commonHeaders() const override
    {
        // The ranking server's own, so that as many bytes of headers go out.
        return RankingServer::pageHeaders();
    }

    void answered(const HttpRequest &, int) override {}

private:
    HttpAnswer m_page;
    const bool m_onWorkers;
};

} // namespace

int main(int argc, char *argv[])
{
    ServerOptions options;
    options.port = 0;
    options.connectionsPerAddress = 0; // the load comes from one address
    size_t bytes = 300;
    bool onWorkers = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            options.port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--bytes") == 0 && hasValue) {
            bytes = size_t(std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && hasValue) {
            options.threads = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--on-workers") == 0) {
            onWorkers = true;
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--bytes N] [--threads N] [--on-workers]\n", argv[0]);
            return 2;
        }
    }

    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ConstantPage page(bytes, onWorkers);
    HttpServer server(page, options);
    QString error;
    if (!server.bind(&error)) {
        std::fprintf(stderr, "sorakey_ceiling_server: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "sorakey_ceiling_server: listening on http://%s:%d/, a page of %zu bytes%s\n",
                 options.listenAddress.toLocal8Bit().constData(), server.port(), bytes,
                 onWorkers ? " from the worker threads" : "");
    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.serve();
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return 0;
}
