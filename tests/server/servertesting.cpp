/*
 * Runs the ranking server inside a test process and builds the requests that the game and the
 * manual form send. ManualClock drives both of the server's clocks from one atomic counter.
 * RunningServer binds to a free loopback port, serves from a thread of its own and gathers log
 * lines under a mutex. HttpTest opens a fresh store in SetUp; get, post and page go through the
 * server member, so start() must come before them.
 */
#include "servertesting.h"

#include "common/shiftjis.h"
#include "results/evaluation.h"
#include "results/numbertext.h"
#include "results/rankingrequest.h"

#include <QUrl>

#include <gtest/gtest.h>

ServerClock ManualClock::serverClock()
{
    // The steady clock counts from its epoch and the wall clock from kStartMs, both by the same
    // elapsed milliseconds, so advance() moves them together. The lambdas capture this, so the
    // ManualClock must outlive every server that uses it.
    return {[this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_elapsedMs.load())); },
            [this] { return kStartMs + m_elapsedMs.load(); }};
}

namespace {

ServerOptions onFreePort(ServerOptions options)
{
    // Replaces any address, port and thread count the caller set; port 0 lets the system choose,
    // and port() reports the port it chose.
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    options.threads = 2;
    return options;
}

} // namespace

RunningServer::RunningServer(RankingStore &store, ServerOptions options, ServerClock clock, Replay replay)
    : m_server(
          store, onFreePort(std::move(options)), std::move(clock),
          [this](const QString &line) {
              // Server threads can call this while the test reads logLines(), so both sides take
              // the mutex.
              std::lock_guard lock(m_logMutex);
              m_log.append(line);
          },
          std::move(replay))
{
    QString error;
    // ADD_FAILURE rather than ASSERT, because gtest's fatal assertions cannot be used in a
    // constructor.
    if (!m_server.bind(&error))
        ADD_FAILURE() << error.toStdString();
    // serve() runs until stop() is called, and stop() joins this thread.
    m_thread = std::thread([this] { m_server.serve(); });
}

RunningServer::~RunningServer()
{
    stop();
}

void RunningServer::stop()
{
    m_server.stop();
    // The joinable check lets the destructor call stop() again after a test has already stopped
    // the server.
    if (m_thread.joinable())
        m_thread.join();
}

httplib::Client RunningServer::client() const
{
    httplib::Client client("127.0.0.1", port());
    client.set_url_encode(false); // targets go as the tests write them
    return client;
}

QStringList RunningServer::logLines() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

QByteArray gameTarget(const GameResult &result)
{
    Globals g;
    g.strUserName = result.name;
    g.strCourse = result.course;
    g.intAllType = result.allType;
    g.intDiffType = result.diffType;
    g.lngTime = result.time;
    g.strComment = result.comment;
    evaluateCourse(g);
    // address is empty when the counts give no check code; the helper then returns an empty
    // target.
    const std::optional<QString> address = RankingRequest::address(g, false);
    if (!address) {
        ADD_FAILURE() << "no check code for these counts";
        return {};
    }
    const QByteArray travelling = RankingRequest::transportForm(*address);
    // Drops everything before the script path, so the client sends a path-only target.
    return travelling.mid(travelling.indexOf(RankingRequest::kScriptPath.toLatin1()));
}

std::string manualForm(const GameResult &result, const QString &password)
{
    const CourseCounters counters{result.allType, result.diffType, result.time};
    const CourseResult evaluated = evaluate(counters);
    const CourseFigures &f = evaluated.figures;
    // TrueType is AllType minus DiffType; with the defaults that is 900 - 4 = 896. Time turns
    // hundredths into seconds, so 18000 becomes 180.
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("Name"), result.name},
        {QStringLiteral("Cource"), result.course},
        {QStringLiteral("AllType"), QString::number(result.allType)},
        {QStringLiteral("TrueType"), QString::number(result.allType - result.diffType)},
        {QStringLiteral("DiffType"), QString::number(result.diffType)},
        {QStringLiteral("Parcent"), NumberText::single(f.sngParcent)},
        {QStringLiteral("Speed"), NumberText::single(f.sngSpeed)},
        {QStringLiteral("Time"), NumberText::dbl(result.time / 100.0)},
        {QStringLiteral("Point"), NumberText::single(f.sngPoint)},
        {QStringLiteral("Password"), password.isEmpty() ? evaluated.checkCode.value_or(QString()) : password},
        {QStringLiteral("Comment"), result.comment},
    };
    QByteArray body;
    // Puts '&' only between fields. Keys go as they are, and values are percent-encoded.
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += key.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    return body.toStdString();
}

QString fromShiftJis(const std::string &body)
{
    return ShiftJis::decode(QByteArrayView(body.data(), qsizetype(body.size()))).text;
}

void HttpTest::SetUp()
{
    QString error;
    // Each test gets its own database file in its own temporary folder.
    store = openStore(folder.file(QStringLiteral("ranking.db")), &error);
    ASSERT_TRUE(store) << error.toStdString();
}

RunningServer &HttpTest::start(ServerOptions options, Replay replay)
{
    server = std::make_unique<RunningServer>(*store, std::move(options), clock.serverClock(), std::move(replay));
    return *server;
}

httplib::Result HttpTest::get(const QByteArray &target)
{
    return server->client().Get(target.toStdString());
}

httplib::Result HttpTest::post(const std::string &body)
{
    return server->client().Post("/regist", body, "application/x-www-form-urlencoded");
}

QString HttpTest::page(const QByteArray &target)
{
    const httplib::Result result = get(target);
    if (!result) {
        ADD_FAILURE() << "no answer to " << target.toStdString();
        return {};
    }
    EXPECT_EQ(result->status, 200) << target.toStdString();
    return QString::fromStdString(result->body);
}
