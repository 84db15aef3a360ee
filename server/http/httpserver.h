#pragma once

#include "http/serveroptions.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The HTTP/1.1 layer of the ranking server, on Boost.Beast's parser and Boost.Asio's sockets.
//
// One event-loop thread accepts every connection, reads and parses its requests and writes
// the answers; it never waits for a client. Each request is cut off at the options' limits
// (time to arrive, header fields and bytes, body) and answered with the handler's page for
// that status. A request the handler answers at once (a page that needs no database) is
// answered on the loop; one that needs the database becomes a job for a pool of worker
// threads, whose answer comes back to the loop to be written. A slow client therefore
// costs a socket and a few kilobytes, and a stalled database stops only the requests that
// wait for it.

// One request as it arrived.
struct HttpRequest
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> fields; // in the order received
    std::string body;
    std::string peer; // the client's IP address
    // When it was routed; empty for a request that the layer refused before routing.
    std::optional<std::chrono::steady_clock::time_point> routedAt;

    // The values of every field named name (case-insensitive), in order.
    std::vector<std::string_view> values(std::string_view name) const;
};

// An answer to write.
struct HttpAnswer
{
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // beside Content-Type and Content-Length
};

// What the server does with the requests.
class HttpHandler
{
public:
    // Work for a database thread: it builds the answer there.
    using Job = std::function<HttpAnswer()>;
    using Routed = std::variant<HttpAnswer, Job>;

    virtual ~HttpHandler() = default;

    // The most body bytes a request with this method and target may carry; 0 refuses any
    // body (413). Called on the loop as soon as the request line is read.
    virtual size_t bodyLimit(std::string_view method, std::string_view target) const = 0;
    // Answers a whole request, now on the loop or as a job.
    virtual Routed route(const HttpRequest &request) = 0;
    // The answer to a request that the layer refused itself (400, 408, 413, 414, 431, 503),
    // written on the loop.
    virtual HttpAnswer refusal(int status) const = 0;
    // Headers every answer carries.
    virtual const std::vector<std::pair<std::string, std::string>> &commonHeaders() const = 0;
    // Called on the loop once an answer is written (or failed to be).
    virtual void answered(const HttpRequest &request, int status) = 0;
};

class HttpServer
{
public:
    // handler must outlive the server.
    HttpServer(HttpHandler &handler, const ServerOptions &options);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Opens the listening socket; false, with *error set, when it cannot be opened.
    bool bind(QString *error);
    int port() const;

    // Runs the loop until stop(); the jobs run on options.threads worker threads.
    bool serve();
    // Closes the listening socket and every connection that is not being answered; serve()
    // returns once the answers under way are written. From any thread but a signal handler.
    void stop();

private:
    friend class HttpConnection;
    class Impl;
    std::unique_ptr<Impl> m;
};
