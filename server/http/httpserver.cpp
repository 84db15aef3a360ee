#include "http/httpserver.h"

#include "http/requestparser.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
using namespace std::chrono_literals;

namespace {

// Bytes read from a socket at a time.
constexpr size_t kReadBytes = 16 * 1024;
// Time for an answer to be taken by the client.
constexpr auto kSendTimeout = 30s;
// After refusing a request whose body is still coming, the server reads and drops what
// follows for a moment before it closes, so that the client reads the refusal instead of a
// reset; at most this long and this much.
constexpr auto kDrainTime = 1s;
constexpr size_t kDrainBytes = 1024 * 1024;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

std::string addressText(const asio::ip::address &address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return address.to_v6().to_v4().to_string();
    return address.to_string();
}

} // namespace

std::vector<std::string_view> HttpRequest::values(std::string_view name) const
{
    std::vector<std::string_view> found;
    for (const auto &[key, value] : fields) {
        if (equalsIgnoringCase(key, name))
            found.emplace_back(value);
    }
    return found;
}

class HttpConnection;

class HttpServer::Impl
{
public:
    Impl(HttpHandler &handler, const ServerOptions &options)
        : handler(handler)
        , options(options)
        , workers(size_t(std::max(1, options.threads)))
    {
        for (const QString &proxy : options.trustedProxies)
            trusted.insert(proxy.toStdString());
    }

    ~Impl() { workers.join(); }

    void accept();
    void onAccepted(const error_code &ec, tcp::socket socket);
    void beginStop();
    void release(HttpConnection *connection, const std::string &peer);

    HttpHandler &handler;
    const ServerOptions options;
    std::unordered_set<std::string> trusted;
    std::unordered_set<HttpConnection *> connections;
    std::unordered_map<std::string, int> perAddress;
    bool stopping = false;
    int port = 0;
    asio::thread_pool workers;
    // Last, so that it goes first: the connections that its pending handlers hold
    // release themselves into the members above.
    asio::io_context loop{1};
    tcp::acceptor acceptor{loop};
    asio::steady_timer acceptRetry{loop};
};

// One client connection, on the loop: reads a request, has it answered, writes the
// answer, and waits for the next one, each step under a deadline.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>
{
public:
    HttpConnection(HttpServer::Impl &server, tcp::socket socket, std::string peer)
        : m_server(server)
        , m_socket(std::move(socket))
        , m_timer(server.loop)
        , m_peer(std::move(peer))
    {
    }

    ~HttpConnection()
    {
        if (m_state != State::Closed)
            m_server.release(this, m_peer);
    }

    void start()
    {
        m_server.connections.insert(this);
        // The first request has the whole request time from the connection's opening.
        beginRequest(Clock::now() + m_server.options.requestTimeout);
    }

    // The server stops: a connection that is not being answered closes now; one that is,
    // once its answer is written.
    void stopSoon()
    {
        if (m_state != State::Working && m_state != State::Writing)
            close();
    }

private:
    enum class State {
        Waiting,  // for the first byte of a request
        Reading,  // a request has begun
        Working,  // the answer is being made
        Writing,  // the answer is being written
        Draining, // refused; reading what still comes before closing
        Closed,
    };

    void beginRequest(Clock::time_point deadline)
    {
        m_request = HttpRequest{};
        m_request.peer = m_peer;
        m_continued = false;
        m_parser.emplace(m_request, m_server.handler, m_server.options);
        if (m_buffer.size() > 0) {
            // The client sent it already, behind the last one.
            m_state = State::Reading;
            setDeadline(Clock::now() + m_server.options.requestTimeout);
            parse();
            return;
        }
        m_state = State::Waiting;
        setDeadline(deadline);
        readMore();
    }

    void readMore()
    {
        m_socket.async_read_some(m_buffer.prepare(kReadBytes),
                                 [self = shared_from_this()](const error_code &ec, size_t read) {
                                     self->onRead(ec, read);
                                 });
    }

    void onRead(const error_code &ec, size_t read)
    {
        if (m_state != State::Waiting && m_state != State::Reading)
            return;
        if (ec) {
            close();
            return;
        }
        m_buffer.commit(read);
        if (m_state == State::Waiting) {
            m_state = State::Reading;
            setDeadline(Clock::now() + m_server.options.requestTimeout);
        }
        parse();
    }

    void parse()
    {
        while (!m_parser->is_done()) {
            if (m_buffer.size() == 0) {
                readMore();
                return;
            }
            error_code ec;
            const size_t used = m_parser->put(m_buffer.data(), ec);
            m_buffer.consume(used);
            if (ec && ec != http::error::need_more) {
                refuse(statusOf(ec));
                return;
            }
            if (m_parser->is_header_done() && !m_parser->is_done() && !m_continued && expectsContinue()) {
                // The client waits for a word before it sends the body (curl does for a
                // form over a kilobyte); its body has passed the limits that the header shows.
                m_continued = true;
                asio::async_write(m_socket, asio::buffer(kContinue, sizeof kContinue - 1),
                                  [self = shared_from_this()](const error_code &written, size_t) {
                                      if (self->m_state != State::Reading)
                                          return;
                                      if (written)
                                          self->close();
                                      else
                                          self->parse();
                                  });
                return;
            }
            if (ec == http::error::need_more) {
                // A header (or a chunk's size line) that does not end: Beast stops a header
                // at its limit, and nothing else may grow past it either.
                if (m_buffer.size() > size_t(m_server.options.maxHeaderBytes) + kReadBytes) {
                    refuse(431);
                    return;
                }
                readMore();
                return;
            }
            if (used == 0 && !m_parser->is_done()) {
                readMore();
                return;
            }
        }
        dispatch();
    }

    bool expectsContinue() const
    {
        const std::vector<std::string_view> expect = m_request.values("Expect");
        return !expect.empty() && equalsIgnoringCase(expect.back(), "100-continue") && m_parser->version() >= 11;
    }

    int statusOf(const error_code &ec) const
    {
        if (m_parser->refusal())
            return m_parser->refusal();
        if (ec == http::error::body_limit)
            return 413;
        if (ec == http::error::header_limit)
            return m_request.target.empty() && firstLine().size() > kMaxTargetBytes ? 414 : 431;
        return 400;
    }

    // The request line as far as it came, for a request refused before it was read whole.
    std::string_view firstLine() const
    {
        const auto data = static_cast<const char *>(m_buffer.data().data());
        const std::string_view received(data, m_buffer.size());
        return received.substr(0, received.find("\r\n"));
    }

    void refuse(int status)
    {
        if (m_request.method.empty()) {
            // Logged as far as it came: the method and the target as sent.
            const std::string_view line = firstLine();
            const size_t space = line.find(' ');
            m_request.method = std::string(line.substr(0, std::min(space, kMaxTargetBytes)));
            if (space != std::string_view::npos) {
                const std::string_view rest = line.substr(space + 1);
                m_request.target = std::string(rest.substr(0, std::min(rest.find(' '), kMaxTargetBytes)));
            }
        }
        m_keepAlive = false;
        m_drain = true;
        send(m_server.handler.refusal(status));
    }

    void dispatch()
    {
        m_keepAlive = m_parser->keep_alive();
        m_version = m_parser->version();
        m_request.routedAt = Clock::now();
        m_state = State::Working;
        clearDeadline();
        HttpHandler::Routed routed;
        try {
            routed = m_server.handler.route(m_request);
        } catch (...) {
            routed = m_server.handler.refusal(500);
        }
        if (auto *answer = std::get_if<HttpAnswer>(&routed)) {
            send(std::move(*answer));
            return;
        }
        // The loop goes on while a job is out: the guard keeps serve() from ending before
        // its answer is written.
        asio::post(m_server.workers, [self = shared_from_this(), job = std::move(std::get<HttpHandler::Job>(routed)),
                                      guard = asio::make_work_guard(m_server.loop)]() mutable {
            HttpAnswer answer;
            try {
                answer = job();
            } catch (...) {
                answer = self->m_server.handler.refusal(500);
            }
            asio::post(self->m_server.loop, [self, answer = std::move(answer)]() mutable {
                self->send(std::move(answer));
            });
            guard.reset();
        });
    }

    void send(HttpAnswer answer)
    {
        if (m_state == State::Closed)
            return;
        m_closeAfter = !m_keepAlive || m_server.stopping;
        m_status = answer.status;
        const auto reason = http::obsolete_reason(http::int_to_status(unsigned(answer.status)));
        std::string &out = m_out;
        out.clear();
        out.reserve(512 + answer.body.size());
        out += "HTTP/1.1 ";
        out += std::to_string(answer.status);
        out += ' ';
        out.append(reason.data(), reason.size());
        out += "\r\nContent-Type: ";
        out += answer.contentType;
        out += "\r\nContent-Length: ";
        out += std::to_string(answer.body.size());
        out += "\r\n";
        const auto header = [&out](const std::string &name, const std::string &value) {
            out += name;
            out += ": ";
            out += value;
            out += "\r\n";
        };
        for (const auto &[name, value] : m_server.handler.commonHeaders())
            header(name, value);
        for (const auto &[name, value] : answer.headers)
            header(name, value);
        if (m_closeAfter)
            out += "Connection: close\r\n";
        else if (m_version < 11)
            out += "Connection: keep-alive\r\n";
        out += "\r\n";
        if (m_request.method != "HEAD")
            out += answer.body;

        m_state = State::Writing;
        setDeadline(Clock::now() + (m_drain ? std::chrono::duration_cast<Clock::duration>(kDrainTime)
                                            : std::chrono::duration_cast<Clock::duration>(kSendTimeout)));
        asio::async_write(m_socket, asio::buffer(m_out),
                          [self = shared_from_this()](const error_code &ec, size_t) { self->onWritten(ec); });
    }

    void onWritten(const error_code &ec)
    {
        if (m_state != State::Writing)
            return;
        m_server.handler.answered(m_request, m_status);
        if (ec) {
            close();
        } else if (m_drain) {
            drain();
        } else if (m_closeAfter) {
            close();
        } else {
            beginRequest(Clock::now() + m_server.options.idleTimeout);
        }
    }

    void drain()
    {
        error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_state = State::Draining;
        setDeadline(Clock::now() + kDrainTime);
        m_buffer.clear();
        drainMore();
    }

    void drainMore()
    {
        m_socket.async_read_some(m_buffer.prepare(kReadBytes),
                                 [self = shared_from_this()](const error_code &ec, size_t read) {
                                     if (self->m_state != State::Draining)
                                         return;
                                     self->m_drained += read;
                                     self->m_buffer.clear();
                                     if (ec || self->m_drained >= kDrainBytes)
                                         self->close();
                                     else
                                         self->drainMore();
                                 });
    }

    void setDeadline(Clock::time_point at)
    {
        const unsigned generation = ++m_timerGeneration;
        m_timer.expires_at(at);
        m_timer.async_wait([self = shared_from_this(), generation](const error_code &ec) {
            if (!ec && generation == self->m_timerGeneration)
                self->onDeadline();
        });
    }

    void clearDeadline()
    {
        ++m_timerGeneration;
        m_timer.cancel();
    }

    void onDeadline()
    {
        switch (m_state) {
        case State::Reading:
            // A request that did not arrive in time: 408, written as far as the client
            // takes it at once.
            refuse(408);
            break;
        case State::Waiting:
        case State::Writing:
        case State::Draining:
            close();
            break;
        case State::Working:
        case State::Closed:
            break;
        }
    }

    void close()
    {
        if (m_state == State::Closed)
            return;
        m_state = State::Closed;
        clearDeadline();
        error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
        m_server.release(this, m_peer);
    }

    HttpServer::Impl &m_server;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    unsigned m_timerGeneration = 0;
    const std::string m_peer;
    boost::beast::flat_buffer m_buffer;
    HttpRequest m_request;
    std::optional<RequestParser> m_parser;
    std::string m_out;
    State m_state = State::Waiting;
    int m_status = 0;
    int m_version = 11;
    bool m_keepAlive = false;
    bool m_closeAfter = false;
    bool m_drain = false;
    bool m_continued = false; // 100 Continue sent for this request
    size_t m_drained = 0;
};

void HttpServer::Impl::accept()
{
    acceptor.async_accept([this](const error_code &ec, tcp::socket socket) { onAccepted(ec, std::move(socket)); });
}

void HttpServer::Impl::onAccepted(const error_code &ec, tcp::socket socket)
{
    if (stopping || ec == asio::error::operation_aborted)
        return;
    if (ec) {
        // Out of descriptors, or a connection that went away before it was taken: try
        // again in a moment instead of spinning.
        acceptRetry.expires_after(50ms);
        acceptRetry.async_wait([this](const error_code &waited) {
            if (!waited && !stopping)
                accept();
        });
        return;
    }
    accept();

    error_code peerError;
    const tcp::endpoint remote = socket.remote_endpoint(peerError);
    if (peerError)
        return;
    std::string peer = addressText(remote.address());
    if (int(connections.size()) >= options.maxConnections)
        return; // closed as it goes
    if (options.connectionsPerAddress > 0 && !trusted.contains(peer)) {
        int &open = perAddress[peer];
        if (open >= options.connectionsPerAddress)
            return;
        ++open;
    }
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpConnection>(*this, std::move(socket), std::move(peer))->start();
}

void HttpServer::Impl::release(HttpConnection *connection, const std::string &peer)
{
    connections.erase(connection);
    const auto counted = perAddress.find(peer);
    if (counted != perAddress.end() && --counted->second <= 0)
        perAddress.erase(counted);
}

void HttpServer::Impl::beginStop()
{
    stopping = true;
    error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    std::vector<std::shared_ptr<HttpConnection>> open;
    for (HttpConnection *connection : connections)
        open.push_back(connection->shared_from_this());
    for (const std::shared_ptr<HttpConnection> &connection : open)
        connection->stopSoon();
}

HttpServer::HttpServer(HttpHandler &handler, const ServerOptions &options)
    : m(std::make_unique<Impl>(handler, options))
{
}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(QString *error)
{
    const ServerOptions &options = m->options;
    error_code ec;
    tcp::resolver resolver(m->loop);
    const auto found = resolver.resolve(options.listenAddress.toStdString(), std::to_string(options.port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (!ec && found.empty())
        ec = asio::error::host_not_found;
    if (!ec) {
        const tcp::endpoint endpoint = *found.begin();
        // Only SO_REUSEADDR: a second server on a port in use fails to start instead of
        // sharing its connections.
        m->acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            m->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            m->acceptor.bind(endpoint, ec);
        if (!ec)
            m->acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec)
            m->port = m->acceptor.local_endpoint(ec).port();
    }
    if (!ec)
        return true;
    error_code ignored;
    m->acceptor.close(ignored);
    if (error) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(options.listenAddress, QString::number(options.port),
                          QString::fromLocal8Bit(ec.message().c_str()));
    }
    return false;
}

int HttpServer::port() const
{
    return m->port;
}

bool HttpServer::serve()
{
    if (!m->acceptor.is_open())
        return false;
    m->accept();
    m->loop.run();
    return true;
}

void HttpServer::stop()
{
    asio::post(m->loop, [impl = m.get()] { impl->beginStop(); });
}
