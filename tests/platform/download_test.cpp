/*
 * Tests Download::toFile, fetch and post against FixedServer, a local TCP server on a free port.
 * FixedServer collects each request and, once the headers and any declared body have arrived,
 * writes a fixed HTTP reply and disconnects. With an empty reply it never answers, which exercises
 * the client's timeout. The file tests first write "old" into the answer file, then check what the
 * call hands back, what the server received, and whether the file was replaced or left as it was.
 */
#include "casename.h"
#include "platform/download.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A server that answers every request with a fixed reply, or not at all.
class FixedServer : public QObject
{
public:
    explicit FixedServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        // Port 0 lets the system pick a free port, which address() reads back through
        // serverPort().
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several connections, so all pending ones are
            // taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several pieces, so bytes accumulate until
                    // requestComplete() sees all of it.
                    m_received += socket->readAll();
                    // An empty reply means the server stays silent, leaving the client to time
                    // out.
                    if (!m_reply.isEmpty() && requestComplete()) {
                        socket->write(m_reply);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }

    QByteArray address(const char *path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + path;
    }
    QByteArray requestLine() const { return m_received.left(m_received.indexOf("\r\n")); }
    QByteArray received() const { return m_received; }
    // The body after the headers.
    QByteArray body() const { return m_received.mid(m_received.indexOf("\r\n\r\n") + 4); }

private:
    // The headers have come, and the body of the length they declare.
    bool requestComplete() const
    {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // Lowercased so the header name matches in any case; only the header block is searched.
        const QByteArray headers = m_received.left(end).toLower();
        // The leading CRLF anchors the match to the start of a header line, which works because
        // the request line always precedes the first header.
        const qsizetype at = headers.indexOf("\r\ncontent-length:");
        // Without Content-Length, as for a GET, the request is complete once the headers end.
        if (at < 0)
            return true;
        const qsizetype lineEnd = headers.indexOf("\r\n", at + 2);
        // 17 is the length of "\r\ncontent-length:". For "\r\ncontent-length: 42" the slice is "
        // 42", trimmed to 42. The last header has no CRLF after it inside headers, so lineEnd < 0
        // takes the rest.
        const qint64 length = headers.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
        // Body bytes so far are everything after the blank line at end + 4.
        return m_received.size() - (end + 4) >= length;
    }

private:
    QTcpServer m_server;
    QByteArray m_reply;
    QByteArray m_received;
};

QByteArray httpReply(const char *status, const QByteArray &body)
{
    // An exact Content-Length plus Connection: close tells the client where the body ends.
    return QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class DownloadTest : public testing::Test
{
protected:
    QString answerPath() const { return dir.filePath(QStringLiteral("Score.htm")); }

    QByteArray answer() const
    {
        QFile file(answerPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    void keepOldAnswer()
    {
        QFile file(answerPath());
        // WriteOnly truncates, so the file holds exactly "old" and any failed call can be seen to
        // have left it alone.
        file.open(QIODevice::WriteOnly);
        file.write("old");
    }

    QTemporaryDir dir;
};

TEST_F(DownloadTest, SuccessfulAnswerIsSavedWhole)
{
    const QByteArray body(100000, 'x');
    FixedServer server(httpReply("200 OK", body));
    keepOldAnswer();
    const std::optional<QByteArray> handedBack =
        Download::toFile(server.address("/cgi-bin/a.cgi?Name=A&B=%82%E6%20%23x"), answerPath());
    EXPECT_EQ(handedBack, body);
    EXPECT_EQ(answer(), body);
    // The encoded address arrives as it was given: "#" and the Shift-JIS bytes intact.
    EXPECT_EQ(server.requestLine(), QByteArray("GET /cgi-bin/a.cgi?Name=A&B=%82%E6%20%23x HTTP/1.1"));
}

TEST_F(DownloadTest, FailuresLeaveTheOldAnswer)
{
    const struct
    {
        const char *name;
        QByteArray reply; // empty: the server never answers
    } cases[] = {
        {"not found", httpReply("404 Not Found", "missing")},
        {"server error", httpReply("500 Internal Server Error", "broken")},
        {"no answer in time", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FixedServer server(c.reply);
        keepOldAnswer();
        // The short timeout keeps the silent-server case quick.
        EXPECT_FALSE(Download::toFile(server.address("/x"), answerPath(), 300ms));
        EXPECT_EQ(answer(), QByteArray("old"));
    }
}

// What fetch hands back: the status and body of every answer that came whole, while only
// a successful one is saved; nothing of an answer that did not come, or came cut short.
struct FetchCase
{
    const char *name;
    QByteArray reply; // empty: the server never answers
    int status;
    QByteArray body;
    bool saved;
};

class DownloadFetch : public DownloadTest, public testing::WithParamInterface<FetchCase>
{
};

TEST_P(DownloadFetch, HandsBackTheAnswerAndSavesOnlySuccess)
{
    const FetchCase &c = GetParam();
    FixedServer server(c.reply);
    keepOldAnswer();
    const Download::Answer fetched = Download::fetch(server.address("/x"), answerPath(), 300ms);
    EXPECT_EQ(fetched.status, c.status);
    EXPECT_EQ(fetched.body, c.body);
    EXPECT_EQ(fetched.saved, c.saved);
    EXPECT_EQ(answer(), c.saved ? c.body : QByteArray("old"));
}

const QByteArray kRefusal = "<meta name=\"sorakey-refusal\" content=\"\x97\x9d\x97\x52\">";

// CutShort declares 100 body bytes but sends only four before closing. Despite its 400 status
// line, it is expected to hand back status 0 and an empty body, like a missing answer.
const FetchCase kFetches[] = {
    {"Ok", httpReply("200 OK", "registered"), 200, "registered", true},
    {"BadRequest", httpReply("400 Bad Request", kRefusal), 400, kRefusal, false},
    {"TooManyRequests", httpReply("429 Too Many Requests", "wait"), 429, "wait", false},
    {"ServiceUnavailable", httpReply("503 Service Unavailable", "later"), 503, "later", false},
    {"NoAnswerInTime", QByteArray(), 0, QByteArray(), false},
    {"CutShort", "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 100\r\n\r\nhalf", 0,
     QByteArray(), false},
};

INSTANTIATE_TEST_SUITE_P(Answers, DownloadFetch, testing::ValuesIn(kFetches), caseName);

TEST_F(DownloadTest, NoServerOrNoAddress)
{
    QTcpServer closed;
    // Listening and then closing yields a local port with nothing behind it, so the connection is
    // refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/x";
    closed.close();
    EXPECT_FALSE(Download::toFile(address, answerPath()));
    EXPECT_FALSE(Download::toFile("not an address", answerPath()));
    EXPECT_EQ(Download::fetch(address, answerPath()).status, 0);
    // No old answer was written here, so this checks that neither failure created the file.
    EXPECT_FALSE(QFile::exists(answerPath()));
}

// A POST carries its body and content type, and hands back the answer without saving it.
TEST_F(DownloadTest, PostSendsTheBodyAndHandsBackTheAnswer)
{
    // The 3000-byte body makes FixedServer wait for the full declared length before replying, so
    // body() can be compared whole.
    const QByteArray json = "{\"format\":1,\"keyLog\":\"" + QByteArray(3000, 'A') + "\"}";
    for (const auto &[reply, status] : {std::pair{httpReply("200 OK", "verified"), 200},
                                        std::pair{httpReply("404 Not Found", "no such page"), 404}}) {
        FixedServer server(reply);
        const Download::Answer answer = Download::post(server.address("/api/v2/results"), json, "application/json", 2s);
        EXPECT_EQ(server.requestLine(), "POST /api/v2/results HTTP/1.1");
        EXPECT_TRUE(server.received().toLower().contains("\r\ncontent-type: application/json\r\n"));
        EXPECT_EQ(server.body(), json);
        EXPECT_EQ(answer.status, status);
        EXPECT_FALSE(answer.saved);
    }
    FixedServer silent{QByteArray()};
    EXPECT_EQ(Download::post(silent.address("/api/v2/results"), json, "application/json", 300ms).status, 0);
    // An unusable address gives status 0 without any server involved.
    EXPECT_EQ(Download::post("not an address", json, "application/json").status, 0);
}

} // namespace
