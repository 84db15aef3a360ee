#include "casename.h"
#include "servertesting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The server's limits on what one client may send and hold, seen from raw sockets.
namespace {

// A TCP connection to the server that sends and reads exactly what the test says.
class RawConnection
{
public:
    // Connects to the loopback port from the address from (any 127.x.y.z names this host).
    explicit RawConnection(int port, const char *from = "127.0.0.1")
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        // A writer that the server stops reading gives up instead of waiting for ever.
        const timeval sendTimeout{2, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        m_connected = ::bind(m_socket, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
                      && ::connect(m_socket, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0;
    }
    ~RawConnection() { ::close(m_socket); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return m_connected; }

    // False once the server no longer takes it.
    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(size_t(sent));
        }
        return true;
    }

    // What arrives within wait, until the server closes the connection (closed is then
    // true) or, when until is given, until what arrived contains it.
    std::string read(std::chrono::milliseconds wait, bool *closed = nullptr, std::string_view until = {})
    {
        std::string received;
        const Clock::time_point end = Clock::now() + wait;
        if (closed)
            *closed = false;
        while (Clock::now() < end) {
            pollfd ready{m_socket, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (::poll(&ready, 1, int(std::max<long>(1, left.count()))) <= 0)
                continue;
            char chunk[16384];
            const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (got <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            received.append(chunk, size_t(got));
            if (!until.empty() && received.find(until) != std::string::npos)
                break;
        }
        return received;
    }

    // Whether the server has closed the connection by now, without waiting.
    bool closedNow()
    {
        pollfd ready{m_socket, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            return false;
        char byte;
        return ::recv(m_socket, &byte, 1, MSG_PEEK) <= 0;
    }

private:
    int m_socket;
    bool m_connected = false;
};

// The status of the first answer in bytes; 0 when there is none.
int statusOf(const std::string &bytes)
{
    if (!bytes.starts_with("HTTP/1.1 ") || bytes.size() < 12)
        return 0;
    return std::stoi(bytes.substr(9, 3));
}

const std::string kRegistRequest = "GET /regist HTTP/1.1\r\nHost: sorakey\r\n\r\n";

// A few clients that send their header a byte at a time hold neither the server nor any
// thread: a normal request is answered while they drip, and each of them is answered 408
// and closed once the request time is over.
TEST_F(HttpTest, DripFedRequestsDoNotStopOthersAndEndAtTheDeadline)
{
    ServerOptions options;
    options.requestTimeout = 1500ms;
    start(options);
    constexpr int kDrips = 6; // three times the test server's threads
    std::vector<std::unique_ptr<RawConnection>> drips;
    for (int i = 0; i < kDrips; ++i) {
        drips.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(drips.back()->connected());
    }
    const Clock::time_point opened = Clock::now();
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread dripper([&] {
        const std::string header = "GET / HTTP/1.1\r\nX-Drip: " + std::string(100, 'a');
        std::unique_lock lock(mutex);
        // Never longer than a few seconds, so that a server that waits for them ends too.
        for (size_t at = 0; at < header.size() && !done; ++at) {
            for (const auto &drip : drips)
                drip->send(header.substr(at, 1));
            wake.wait_for(lock, 100ms, [&] { return done; });
        }
    });

    httplib::Client client = server->client();
    client.set_read_timeout(5s);
    const httplib::Result home = client.Get("/regist");
    const bool dripsOpenWhenAnswered =
        std::none_of(drips.begin(), drips.end(), [](const auto &drip) { return drip->closedNow(); });

    std::vector<std::pair<std::string, bool>> ends;
    for (const auto &drip : drips) {
        bool closed = false;
        const std::string answer = drip->read(10s, &closed);
        ends.emplace_back(answer, closed);
    }
    const auto held = Clock::now() - opened;
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    dripper.join();

    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_TRUE(dripsOpenWhenAnswered);
    for (const auto &[answer, closed] : ends) {
        EXPECT_TRUE(closed);
        EXPECT_EQ(statusOf(answer), 408) << answer;
    }
    EXPECT_GE(held, options.requestTimeout - 100ms);
}

// A body where none is taken, or larger than the form's 16 KiB, is refused with 413 as
// soon as the server sees it coming, and the connection closed: the server keeps none of
// it, so the client cannot push more than the sockets' buffers hold.
struct RefusedBodyCase
{
    const char *name;
    std::string requestHead; // up to the blank line
    bool chunked;
};

class RefusedBodyTest : public HttpTest, public testing::WithParamInterface<RefusedBodyCase>
{
};

TEST_P(RefusedBodyTest, AnswersTooLargeAndClosesWithoutReadingIt)
{
    start();
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());
    constexpr size_t kOffered = 64 * 1024 * 1024;
    const std::string piece(64 * 1024, 'a');
    const std::string framed = GetParam().chunked ? "10000\r\n" + piece + "\r\n" : piece;

    size_t sent = 0;
    if (connection.send(GetParam().requestHead + "\r\n")) {
        while (sent < kOffered && connection.send(framed))
            sent += piece.size();
    }
    bool closed = false;
    const std::string answer = connection.read(10s, &closed);

    EXPECT_EQ(statusOf(answer), 413) << answer.substr(0, 200);
    EXPECT_TRUE(closed);
    EXPECT_LT(sent, kOffered / 2);
    EXPECT_EQ(store->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBodyTest,
    testing::Values(
        RefusedBodyCase{"ChunkedToTheRanking",
                        "POST /ranking HTTP/1.1\r\nHost: sorakey\r\nTransfer-Encoding: chunked\r\n", true},
        RefusedBodyCase{"ChunkedPutToTheGameScript",
                        "PUT /cgi-bin/senddata/senddata.cgi HTTP/1.1\r\nHost: sorakey\r\nTransfer-Encoding: chunked\r\n",
                        true},
        RefusedBodyCase{"ChunkedToTheForm",
                        "POST /regist HTTP/1.1\r\nHost: sorakey\r\nTransfer-Encoding: chunked\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n",
                        true},
        RefusedBodyCase{"AGigabyteDeclaredToAnUnknownPage",
                        "PATCH /nothing HTTP/1.1\r\nHost: sorakey\r\nContent-Length: 1073741824\r\n", false}),
    caseName);

// Too many header fields, or too many header bytes, are refused with 431.
struct HeaderCase
{
    const char *name;
    int fields;
    int bytesPerField;
    int status;
};

class HeaderLimitTest : public HttpTest, public testing::WithParamInterface<HeaderCase>
{
};

TEST_P(HeaderLimitTest, RefusesAHeaderOverTheLimits)
{
    start();
    httplib::Headers headers;
    for (int i = 0; i < GetParam().fields; ++i)
        headers.emplace("X-Field-" + std::to_string(i), std::string(size_t(GetParam().bytesPerField), 'a'));
    const httplib::Result answer = server->client().Get("/regist", headers);

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, GetParam().status);
}

// The client adds a few fields of its own (Host, Accept, User-Agent...).
INSTANTIATE_TEST_SUITE_P(Table, HeaderLimitTest,
                         testing::Values(HeaderCase{"NinetyFields", 90, 10, 200},
                                         HeaderCase{"HundredAndOneFields", 101, 10, 431},
                                         HeaderCase{"FifteenKiBInFifteenFields", 15, 1000, 200},
                                         HeaderCase{"SeventeenKiBInOneField", 1, 17 * 1024, 431},
                                         HeaderCase{"SeventeenKiBInSeventeenFields", 17, 1024, 431}),
                         caseName);

// Connections beyond the limit per client address, or beyond the total, are closed at
// once; a trusted proxy carries many clients and is not held to the limit per address.
struct ConnectionCase
{
    const char *name;
    int perAddress;
    int total;
    bool throughTrustedProxy;
    const char *lastFrom;
    bool lastServed;
};

class ConnectionLimitTest : public HttpTest, public testing::WithParamInterface<ConnectionCase>
{
};

TEST_P(ConnectionLimitTest, ClosesAConnectionOverTheLimit)
{
    const ConnectionCase &c = GetParam();
    ServerOptions options;
    options.connectionsPerAddress = c.perAddress;
    options.maxConnections = c.total;
    if (c.throughTrustedProxy)
        options.trustedProxies = {QStringLiteral("127.0.0.1")};
    start(options);
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(open.back()->connected());
    }

    RawConnection last(server->port(), c.lastFrom);
    ASSERT_TRUE(last.connected());
    last.send(kRegistRequest);
    bool closed = false;
    const std::string answer = last.read(5s, &closed, "\r\n");
    if (c.lastServed) {
        EXPECT_EQ(statusOf(answer), 200) << answer.substr(0, 200);
    } else {
        EXPECT_TRUE(answer.empty()) << answer.substr(0, 200);
        EXPECT_TRUE(closed);
    }
    for (const auto &connection : open)
        EXPECT_FALSE(connection->closedNow());

    // One of the three gone, another from the same address is served.
    open.front().reset();
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        RawConnection again(server->port(), c.lastFrom);
        again.send(kRegistRequest);
        status = statusOf(again.read(2s, nullptr, "\r\n"));
        if (status != 200)
            std::this_thread::sleep_for(20ms); // until the server has seen the close
    }
    EXPECT_EQ(status, 200);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionLimitTest,
                         testing::Values(ConnectionCase{"FourthFromOneAddress", 3, 100, false, "127.0.0.1", false},
                                         ConnectionCase{"FourthFromAnotherAddress", 3, 100, false, "127.0.0.2", true},
                                         ConnectionCase{"FourthThroughATrustedProxy", 3, 100, true, "127.0.0.1", true},
                                         ConnectionCase{"FourthOverTheTotal", 0, 3, false, "127.0.0.2", false}),
                         caseName);

// A kept-alive connection takes several requests, and is closed once it has waited the
// idle time for the next one.
TEST_F(HttpTest, KeptAliveConnectionClosesWhenIdle)
{
    ServerOptions options;
    options.idleTimeout = 300ms;
    start(options);
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());

    for (int request = 0; request < 2; ++request) {
        ASSERT_TRUE(connection.send(kRegistRequest));
        const std::string answer = connection.read(5s, nullptr, "</html>");
        EXPECT_EQ(statusOf(answer), 200) << "request " << request + 1;
    }
    const Clock::time_point answered = Clock::now();
    bool closed = false;
    const std::string after = connection.read(10s, &closed);

    EXPECT_TRUE(closed);
    EXPECT_TRUE(after.empty()) << after;
    EXPECT_GE(Clock::now() - answered, options.idleTimeout - 50ms);
}

// A client that asks to be told before it sends its body is told, and its form is taken.
TEST_F(HttpTest, FormThatExpectsContinueIsToldAndTaken)
{
    start();
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());
    const std::string form = manualForm(GameResult{});
    ASSERT_TRUE(connection.send("POST /regist HTTP/1.1\r\nHost: sorakey\r\nExpect: 100-continue\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                + std::to_string(form.size()) + "\r\n\r\n"));
    const std::string told = connection.read(5s, nullptr, "\r\n\r\n");
    ASSERT_TRUE(connection.send(form));
    const std::string answer = connection.read(5s, nullptr, "</html>");

    EXPECT_EQ(told, "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_EQ(statusOf(answer), 200) << answer.substr(0, 200);
    EXPECT_EQ(store->count(), 1);
}

// A store whose reads wait until the test lets them go: a database that has stalled.
class StalledStore : public RankingStore
{
public:
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    int waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    std::optional<int> add(const ReceivedResult &) override { return wait() ? std::optional<int>(1) : std::nullopt; }
    std::optional<QList<RankingRow>> ranking(const QString &, int, Ranked) override
    {
        return wait() ? std::optional<QList<RankingRow>>(QList<RankingRow>()) : std::nullopt;
    }
    std::optional<QList<ReceivedResult>> history(const QString &) override
    {
        return wait() ? std::optional<QList<ReceivedResult>>(QList<ReceivedResult>()) : std::nullopt;
    }
    std::optional<qint64> count() override { return wait() ? std::optional<qint64>(0) : std::nullopt; }

private:
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        const bool released = m_wake.wait_for(lock, 20s, [this] { return m_released; });
        --m_waiting;
        return released;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    int m_waiting = 0;
};

// While every database thread waits for the store, the pages that need no database are
// still answered at once.
TEST_F(HttpTest, StalledDatabaseStopsOnlyThePagesThatReadIt)
{
    StalledStore stalled;
    RunningServer stalledServer(stalled, {}, clock.serverClock());
    std::vector<std::thread> readers;
    std::atomic<int> readersAnswered200{0};
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            httplib::Client client = stalledServer.client();
            client.set_read_timeout(30s);
            const httplib::Result home = client.Get("/");
            if (home && home->status == 200)
                ++readersAnswered200;
        });
    }
    for (int i = 0; i < 500 && stalled.waiting() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(stalled.waiting(), 2); // the test server's two database threads

    httplib::Client client = stalledServer.client();
    client.set_read_timeout(5s);
    std::vector<std::pair<std::string, int>> answered;
    for (const char *target : {"/regist", "/index.html", "/ranking?course=hard", "/player"}) {
        const httplib::Result result = client.Get(target);
        answered.emplace_back(target, result ? result->status : 0);
    }
    stalled.release();
    for (std::thread &reader : readers)
        reader.join();

    EXPECT_EQ(answered, (std::vector<std::pair<std::string, int>>{
                            {"/regist", 200}, {"/index.html", 404}, {"/ranking?course=hard", 404}, {"/player", 400}}));
    EXPECT_EQ(readersAnswered200, 4);
}

} // namespace
