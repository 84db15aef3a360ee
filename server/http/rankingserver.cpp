#include "http/rankingserver.h"

#include "registration/courses.h"
#include "pages/gameanswer.h"
#include "pages/html.h"
#include "registration/manualform.h"
#include "pages/pages.h"
#include "registration/query.h"
#include "registration/registrationservice.h"
#include "store/store.h"

#include <QDateTime>

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace {

using httplib::Request;
using httplib::Response;

constexpr size_t kMaxBodyBytes = 16 * 1024;
constexpr qsizetype kLoggedTargetBytes = 200;
constexpr qsizetype kLoggedTextBytes = 40;
constexpr int kRankingRows = 100;
constexpr char kUtf8Html[] = "text/html; charset=utf-8";

// The game's registration script, as a pattern of the router.
constexpr char kGameScriptPattern[] = R"(/cgi-bin/senddata/senddata\.cgi)";

const QString kTooManyText = QStringLiteral("短い間に多くの登録がありました。1分ほど待ってから登録してください。");
const QString kUnavailableText =
    QStringLiteral("ただいま記録を保存できません。しばらくしてからもう一度登録してください。");

// When the request being answered on this thread began; the router's first step sets it,
// the log line reads and clears it. A request refused before routing (a target too long)
// has none.
thread_local std::optional<std::chrono::steady_clock::time_point> t_requestStart;

// The raw query of a request target: everything after the first "?".
QByteArray queryOf(const std::string &target)
{
    const size_t question = target.find('?');
    if (question == std::string::npos)
        return {};
    return QByteArray(target.data() + question + 1, qsizetype(target.size() - question - 1));
}

// text as an IPv4 or IPv6 address in the form inet_ntop writes, or std::nullopt when it
// is none.
std::optional<QString> ipAddress(const QByteArray &text)
{
    for (const int family : {AF_INET, AF_INET6}) {
        unsigned char address[sizeof(in6_addr)];
        char written[INET6_ADDRSTRLEN];
        if (inet_pton(family, text.constData(), address) == 1
            && inet_ntop(family, address, written, sizeof written) != nullptr)
            return QString::fromLatin1(written);
    }
    return std::nullopt;
}

void sendPage(Response &res, int status, const QString &html)
{
    res.status = status;
    res.set_content(html.toStdString(), kUtf8Html);
}

void sendGameAnswer(Response &res, int status, const QByteArray &page)
{
    res.status = status;
    res.set_content(page.constData(), size_t(page.size()), GameAnswer::kContentType);
}

// Text from a request as the log shows it: bytes that would not stand on one plain line
// (control bytes, which a terminal would obey, and bytes beyond ASCII) and the backslash
// written \xNN, cut after kLoggedTextBytes.
QString loggedText(const std::string &text)
{
    QByteArray shown;
    for (const char c : text) {
        const auto byte = quint8(c);
        if (byte > 0x20 && byte < 0x7F && c != '\\')
            shown += c;
        else
            shown += "\\x" + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    if (shown.size() > kLoggedTextBytes)
        return QString::fromLatin1(shown.first(kLoggedTextBytes)) + QStringLiteral("...");
    return shown.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(shown);
}

// The target as the log shows it: bytes that would not stand on one plain line
// percent-encoded, cut after kLoggedTargetBytes.
QString loggedTarget(const std::string &target)
{
    QByteArray shown;
    for (const char c : target) {
        const auto byte = quint8(c);
        if (byte > 0x20 && byte < 0x7F)
            shown += c;
        else
            shown += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    if (shown.size() > kLoggedTargetBytes)
        return QString::fromLatin1(shown.first(kLoggedTargetBytes)) + QStringLiteral("...");
    return shown.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(shown);
}

// A page that reads the store when the store cannot be read: no empty ranking, no count
// of 0 and no "no such player" in its place.
void sendReadFailure(Response &res)
{
    sendPage(res, 503, Pages::message(QStringLiteral("ただいま記録を読み出せません"),
                                      QStringLiteral("しばらくしてからもう一度開いてください。")));
}

QString errorTitle(int status)
{
    switch (status) {
    case 400: return QStringLiteral("リクエストが正しくありません");
    case 404: return QStringLiteral("ページが見つかりません");
    case 405: return QStringLiteral("この方法では使えません");
    case 413: return QStringLiteral("送信されたデータが大きすぎます");
    case 414: return QStringLiteral("アドレスが長すぎます");
    case 500: return QStringLiteral("サーバの内部でエラーが起きました");
    default: return QStringLiteral("エラー %1").arg(status);
    }
}

// The library's server, with its listening socket within reach: the library listens with a
// backlog of 5, too short for a burst of new connections, which the kernel then drops and
// the clients retry a second later.
class HttpServer : public httplib::Server
{
public:
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

} // namespace

class RankingServer::Impl
{
public:
    Impl(RankingStore &store, const ServerOptions &options, ServerClock clock, Log log)
        : m_store(store)
        , m_options(options)
        , m_clock(std::move(clock))
        , m_log(std::move(log))
        , m_registrations(store, options.rateLimit, m_clock)
    {
        setUp();
    }

    const ServerOptions &options() const { return m_options; }

    HttpServer http;
    int port = 0;
    std::atomic<bool> serving{false};
    std::atomic<bool> stopping{false};

private:
    void setUp();
    void serveGameRegistration(const Request &req, Response &res);
    void serveFormRegistration(const Request &req, Response &res, const QByteArray &body);
    void serveRanking(const Request &req, Response &res);
    void servePlayer(const Request &req, Response &res);
    QString clientOf(const Request &req) const;
    QString logLine(const Request &req, const Response &res) const;

    RankingStore &m_store;
    const ServerOptions m_options;
    const ServerClock m_clock;
    const Log m_log;
    RegistrationService m_registrations;
};

void RankingServer::Impl::setUp()
{
    const int threads = std::max(1, m_options.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // Only SO_REUSEADDR: a second server on a port in use fails to start instead of
    // sharing its connections.
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A page goes out in more than one write: without this, the last one waits for the
    // client's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    // A connection holds its thread while it waits for the next request: a browser that
    // keeps one open must not keep the others waiting long.
    http.set_keep_alive_timeout(1);
    http.set_payload_max_length(kMaxBodyBytes);
    // The pages have no script and load nothing from elsewhere.
    http.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"Referrer-Policy", "same-origin"},
    });

    http.set_pre_routing_handler([](const Request &, Response &) {
        t_requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([this](const Request &req, const Response &res) { m_log(logLine(req, res)); });
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request &, Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        sendPage(res, res.status, Pages::message(errorTitle(res.status), QString()));
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const Request &, Response &res, std::exception_ptr) {
        sendPage(res, 500, Pages::message(errorTitle(500), QString()));
    });

    http.Get("/", [this](const Request &, Response &res) {
        const std::optional<qint64> registrations = m_store.count();
        if (registrations)
            sendPage(res, 200, Pages::home(*registrations));
        else
            sendReadFailure(res);
    });
    http.Get("/ranking", [this](const Request &req, Response &res) { serveRanking(req, res); });
    http.Get("/player", [this](const Request &req, Response &res) { servePlayer(req, res); });
    http.Get("/regist", [](const Request &, Response &res) { sendPage(res, 200, Pages::registForm({}, {})); });
    http.Get(kGameScriptPattern, [this](const Request &req, Response &res) { serveGameRegistration(req, res); });
    // The form's body is read here rather than by the library, so that the size limit is
    // the server's own for every content type.
    http.Post("/regist", [this](const Request &req, Response &res, const httplib::ContentReader &reader) {
        // The form is sent url-encoded; the library's reader cannot hand a multipart body
        // over as plain bytes.
        if (req.is_multipart_form_data()) {
            sendPage(res, 400, Pages::message(errorTitle(400), QStringLiteral("フォームの送り方が違います。")));
            return;
        }
        QByteArray body;
        bool tooLarge = false;
        const bool read = reader([&](const char *data, size_t length) {
            tooLarge = size_t(body.size()) + length > kMaxBodyBytes;
            if (!tooLarge)
                body.append(data, qsizetype(length));
            return !tooLarge;
        });
        if (!read) {
            // The library refuses a declared length over the limit by itself, with 413.
            const int status = tooLarge || res.status == 413 ? 413 : 400;
            sendPage(res, status, Pages::message(errorTitle(status), QString()));
            return;
        }
        serveFormRegistration(req, res, body);
    });
}

void RankingServer::Impl::serveGameRegistration(const Request &req, Response &res)
{
    // The library answers HEAD with the GET handler; a look must not register.
    if (req.method == "HEAD") {
        res.status = 405;
        res.set_header("Allow", "GET");
        return;
    }
    const QString client = clientOf(req);
    if (!m_registrations.admit(client)) {
        res.set_header("Retry-After", "60");
        sendGameAnswer(res, 429, GameAnswer::tooMany());
        return;
    }
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(queryOf(req.target));
    const RegistrationService::Outcome outcome = m_registrations.submit(client, parsed.submission, parsed.error);
    switch (outcome.kind) {
    case RegistrationService::Outcome::Kind::Stored:
        sendGameAnswer(res, 200, GameAnswer::registered(*parsed.submission, outcome.place));
        break;
    case RegistrationService::Outcome::Kind::Refused:
        sendGameAnswer(res, 400, GameAnswer::refused(outcome.reason));
        break;
    case RegistrationService::Outcome::Kind::TooMany:
        res.set_header("Retry-After", "60");
        sendGameAnswer(res, 429, GameAnswer::tooMany());
        break;
    case RegistrationService::Outcome::Kind::Unavailable:
        sendGameAnswer(res, 503, GameAnswer::unavailable());
        break;
    }
}

void RankingServer::Impl::serveFormRegistration(const Request &req, Response &res, const QByteArray &body)
{
    const QHash<QString, QString> values = Html::decodeForm(body);
    const QString client = clientOf(req);
    if (!m_registrations.admit(client)) {
        res.set_header("Retry-After", "60");
        sendPage(res, 429, Pages::registForm(values, kTooManyText));
        return;
    }
    const ManualForm::Read read = ManualForm::read(values);
    const RegistrationService::Outcome outcome = m_registrations.submit(client, read.submission, read.problem);
    switch (outcome.kind) {
    case RegistrationService::Outcome::Kind::Stored:
        sendPage(res, 200, Pages::registered(*read.submission, outcome.place));
        break;
    case RegistrationService::Outcome::Kind::Refused:
        sendPage(res, 400, Pages::registForm(values, outcome.reason));
        break;
    case RegistrationService::Outcome::Kind::TooMany:
        res.set_header("Retry-After", "60");
        sendPage(res, 429, Pages::registForm(values, kTooManyText));
        break;
    case RegistrationService::Outcome::Kind::Unavailable:
        sendPage(res, 503, Pages::registForm(values, kUnavailableText));
        break;
    }
}

void RankingServer::Impl::serveRanking(const Request &req, Response &res)
{
    const QHash<QString, QString> query = Html::decodeForm(queryOf(req.target));
    const CourseInfo *only = nullptr;
    if (query.contains(QStringLiteral("course"))) {
        only = Courses::find(query.value(QStringLiteral("course")));
        if (!only) {
            sendPage(res, 404, Pages::message(QStringLiteral("そのコースはありません"),
                                              QStringLiteral("コースは normal、special、apply、mania、file です。")));
            return;
        }
    }
    QList<Pages::CourseRanking> courses;
    for (const CourseInfo &course : Courses::all()) {
        if (only && only != &course)
            continue;
        std::optional<QList<RankingRow>> rows = m_store.ranking(course.name, kRankingRows);
        if (!rows) {
            sendReadFailure(res);
            return;
        }
        courses.append({&course, std::move(*rows)});
    }
    sendPage(res, 200, Pages::ranking(courses, only));
}

void RankingServer::Impl::servePlayer(const Request &req, Response &res)
{
    const QHash<QString, QString> query = Html::decodeForm(queryOf(req.target));
    const QString name = query.value(QStringLiteral("name"));
    if (name.isEmpty()) {
        sendPage(res, 400, Pages::message(QStringLiteral("ニックネームがありません"),
                                          QStringLiteral("ランキングのニックネームから記録のページを開いてください。")));
        return;
    }
    const std::optional<QList<ReceivedResult>> history = m_store.history(name);
    if (!history) {
        sendReadFailure(res);
        return;
    }
    if (history->isEmpty()) {
        sendPage(res, 404, Pages::message(QStringLiteral("記録がありません"),
                                          name + QStringLiteral(" さんの記録はまだ登録されていません。")));
        return;
    }
    sendPage(res, 200, Pages::player(name, *history, Pages::PlayerPart::of(query)));
}

// The peer, or for a request through a trusted reverse proxy, the address the proxy
// added last to X-Forwarded-For: the one it received the request from. Only an IP
// address is taken from there, written the usual way; anything else (the proxy passed
// on what a client wrote) leaves the peer.
QString RankingServer::Impl::clientOf(const Request &req) const
{
    const QString peer = QString::fromStdString(req.remote_addr);
    const size_t forwardedCount = req.get_header_value_count("X-Forwarded-For");
    if (forwardedCount == 0 || !m_options.trustedProxies.contains(peer))
        return peer;
    const std::string forwarded = req.get_header_value("X-Forwarded-For", forwardedCount - 1);
    const std::optional<QString> last = ipAddress(QByteArray::fromStdString(forwarded).split(',').last().trimmed());
    return last.value_or(peer);
}

QString RankingServer::Impl::logLine(const Request &req, const Response &res) const
{
    QString elapsed = QStringLiteral("-");
    if (t_requestStart) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                              - *t_requestStart);
        elapsed = QString::number(ms.count()) + QStringLiteral("ms");
        t_requestStart.reset();
    }
    const QString client = clientOf(req);
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QDateTime::fromMSecsSinceEpoch(m_clock.wallMs()).toLocalTime().toString(Qt::ISODateWithMs),
             client.isEmpty() ? QStringLiteral("-") : client,
             loggedText(req.method), loggedTarget(req.target),
             QString::number(res.status), elapsed);
}

void RankingServer::logToStandardError(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

RankingServer::RankingServer(RankingStore &store, const ServerOptions &options, ServerClock clock, Log log)
    : m(std::make_unique<Impl>(store, options, std::move(clock), std::move(log)))
{
}

RankingServer::~RankingServer() = default;

bool RankingServer::bind(QString *error)
{
    const ServerOptions &options = m->options();
    const std::string host = options.listenAddress.toStdString();
    errno = 0;
    if (options.port == 0) {
        m->port = m->http.bind_to_any_port(host);
    } else if (m->http.bind_to_port(host, options.port)) {
        m->port = options.port;
    }
    if (m->port > 0) {
        m->http.widenBacklog();
        return true;
    }
    const int cause = errno;
    if (error) {
        *error = QStringLiteral("cannot listen on %1 port %2%3")
                     .arg(options.listenAddress, QString::number(options.port),
                          cause ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(cause)) : QString());
    }
    return false;
}

int RankingServer::port() const
{
    return m->port;
}

// stop() may come before serve() has started listening, when the library would not yet
// notice it: serve() checks for a stop after saying it serves, and stop() waits until a
// serve() that has said so is listening.
bool RankingServer::serve()
{
    m->serving = true;
    if (m->stopping) {
        m->serving = false;
        return true;
    }
    const bool served = m->http.listen_after_bind();
    m->serving = false;
    return served;
}

void RankingServer::stop()
{
    m->stopping = true;
    while (m->serving && !m->http.is_running())
        std::this_thread::yield();
    m->http.stop();
}
