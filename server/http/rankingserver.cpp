#include "http/rankingserver.h"

#include "http/httpserver.h"
#include "registration/courses.h"
#include "pages/gameanswer.h"
#include "pages/html.h"
#include "registration/manualform.h"
#include "pages/pages.h"
#include "pages/replaypage.h"
#include "registration/corereplay.h"
#include "registration/query.h"
#include "registration/registrationservice.h"
#include "store/store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

constexpr size_t kMaxBodyBytes = 16 * 1024;
constexpr qsizetype kLoggedTargetBytes = 200;
constexpr qsizetype kLoggedTextBytes = 40;
constexpr int kRankingRows = 100;
constexpr char kUtf8Html[] = "text/html; charset=utf-8";

constexpr char kGameScript[] = "/cgi-bin/senddata/senddata.cgi";

// A result with its key log. The body holds the log, at most kMaxKeyLogBytes (64 KB)
// as stored, in base64 (four characters for three bytes) and a few values beside it;
// a larger body is refused before it is read, a longer log once the body is read.
constexpr char kResultsApi[] = "/api/v2/results";
constexpr size_t kMaxResultBodyBytes = 128 * 1024;
constexpr char kJson[] = "application/json; charset=utf-8";

// The run of a verified result, for a game's ghost.
constexpr char kReplayApi[] = "/api/v2/replay";

// The most pages kept at once: a replay page is kept per result, and the results are
// many. When the limit is reached, pages made before the store last changed make room;
// if none did, the new page is not kept.
constexpr std::size_t kMaxKeptPages = 256;

const QString kTooManyText = QStringLiteral("短い間に多くの登録がありました。1分ほど待ってから登録してください。");
const QString kUnavailableText =
    QStringLiteral("ただいま記録を保存できません。しばらくしてからもう一度登録してください。");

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

// The answer of /api/v2/results: a JSON object.
HttpAnswer json(int status, const QJsonObject &object)
{
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = kJson;
    answer.body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    return answer;
}

HttpAnswer jsonError(int status, const QString &reason)
{
    return json(status, QJsonObject{{QStringLiteral("error"), reason}});
}

HttpAnswer page(int status, const QString &html)
{
    return {status, kUtf8Html, html.toStdString(), {}};
}

HttpAnswer gameAnswer(int status, const QByteArray &answer)
{
    return {status, GameAnswer::kContentType, answer.toStdString(), {}};
}

// The answer with Retry-After: a minute, as long as the rate limit holds a client back.
HttpAnswer retryInAMinute(HttpAnswer answer)
{
    answer.headers.emplace_back("Retry-After", "60");
    return answer;
}

// The result a replay is asked for by: id=N, N a positive whole number, written without
// sign or leading zeros; std::nullopt for anything else.
std::optional<qint64> replayId(const QByteArray &query)
{
    const QString text = Html::decodeForm(query).value(QStringLiteral("id"));
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0 || text != QString::number(id))
        return std::nullopt;
    return id;
}

// The path of a target: everything before the first "?".
std::string_view pathOf(std::string_view target)
{
    return target.substr(0, target.find('?'));
}

// The methods a client may send; another is a request this server cannot read (400).
bool isKnownMethod(std::string_view method)
{
    for (const char *known : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"}) {
        if (method == known)
            return true;
    }
    return false;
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
HttpAnswer readFailure()
{
    return page(503, Pages::message(QStringLiteral("ただいま記録を読み出せません"),
                                    QStringLiteral("しばらくしてからもう一度開いてください。")));
}

QString errorTitle(int status)
{
    switch (status) {
    case 400: return QStringLiteral("リクエストが正しくありません");
    case 404: return QStringLiteral("ページが見つかりません");
    case 405: return QStringLiteral("この方法では使えません");
    case 408: return QStringLiteral("リクエストが時間内に届きませんでした");
    case 413: return QStringLiteral("送信されたデータが大きすぎます");
    case 414: return QStringLiteral("アドレスが長すぎます");
    case 431: return QStringLiteral("リクエストのヘッダが大きすぎます");
    case 500: return QStringLiteral("サーバの内部でエラーが起きました");
    default: return QStringLiteral("エラー %1").arg(status);
    }
}

} // namespace

// The routes of the ranking server. What needs no database (the form, the refusals, the
// rate limit) is answered on the loop; the rest goes to a database thread as a job, which
// copies what it needs from the request.
class RankingServer::Impl : public HttpHandler
{
public:
    Impl(RankingStore &store, const ServerOptions &options, ServerClock clock, Log log, Replay replay)
        : m_store(store)
        , m_options(options)
        , m_clock(std::move(clock))
        , m_log(std::move(log))
        , m_replay(std::move(replay))
        , m_registrations(store, options.rateLimit, m_clock)
        , http(*this, m_options)
    {
    }

    size_t bodyLimit(std::string_view method, std::string_view target) const override
    {
        if (method != "POST")
            return 0;
        const std::string_view path = pathOf(target);
        return path == "/regist" ? kMaxBodyBytes : path == kResultsApi ? kMaxResultBodyBytes : 0;
    }

    Routed route(const HttpRequest &request) override;

    HttpAnswer refusal(int status) const override { return page(status, Pages::message(errorTitle(status), {})); }

    const std::vector<std::pair<std::string, std::string>> &commonHeaders() const override
    {
        return RankingServer::pageHeaders();
    }

    void answered(const HttpRequest &request, int status) override { m_log(logLine(request, status)); }

private:
    Routed routeGameRegistration(const HttpRequest &request);
    Routed routeFormRegistration(const HttpRequest &request);
    Routed routeReplayedRegistration(const HttpRequest &request);
    Routed routeRanking(const HttpRequest &request);
    Routed routePlayer(const HttpRequest &request);
    // The replay page (json false) or the ghost (json true) of a verified result.
    Routed routeReplay(const HttpRequest &request, bool json);
    HttpAnswer home();
    // The page under key as it was last made, when the store says nothing it shows has
    // changed since; else a job that makes it with make and keeps it.
    Routed kept(const std::string &key, std::function<HttpAnswer()> make);
    QString clientOf(const HttpRequest &request) const;
    QString logLine(const HttpRequest &request, int status) const;

    RankingStore &m_store;
    const ServerOptions m_options;
    const ServerClock m_clock;
    const Log m_log;
    const Replay m_replay;
    RegistrationService m_registrations;

    // The ranking pages and the home page as last made, with the store's generation
    // read before they were made.
    struct KeptPage
    {
        quint64 generation = 0;
        HttpAnswer answer;
    };
    std::mutex m_keptMutex;
    std::unordered_map<std::string, KeptPage> m_kept;

public:
    HttpServer http;
};

HttpHandler::Routed RankingServer::Impl::route(const HttpRequest &request)
{
    if (!isKnownMethod(request.method))
        return refusal(400);
    const std::string_view path = pathOf(request.target);
    // HEAD is answered as GET, without the body.
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (get && path == "/")
        return kept("/", [this] { return home(); });
    if (get && path == "/ranking")
        return routeRanking(request);
    if (get && path == "/player")
        return routePlayer(request);
    if (get && path == "/replay")
        return routeReplay(request, false);
    if (path == kReplayApi) {
        if (get)
            return routeReplay(request, true);
        HttpAnswer answer = jsonError(405, errorTitle(405));
        answer.headers.emplace_back("Allow", "GET");
        return answer;
    }
    if (get && path == "/regist")
        return page(200, Pages::registForm({}, {}));
    if (get && path == kGameScript)
        return routeGameRegistration(request);
    if (request.method == "POST" && path == "/regist")
        return routeFormRegistration(request);
    if (path == kResultsApi)
        return routeReplayedRegistration(request);
    return refusal(404);
}

HttpHandler::Routed RankingServer::Impl::kept(const std::string &key, std::function<HttpAnswer()> make)
{
    if (const std::optional<quint64> generation = m_store.generation()) {
        const std::lock_guard lock(m_keptMutex);
        const auto found = m_kept.find(key);
        if (found != m_kept.end() && found->second.generation == *generation)
            return found->second.answer;
    }
    return Job([this, key, make = std::move(make)] {
        // Read before the page is made: a change while it is made leaves it out of date.
        const std::optional<quint64> generation = m_store.generation();
        HttpAnswer answer = make();
        if (generation && answer.status == 200) {
            const std::lock_guard lock(m_keptMutex);
            if (m_kept.size() >= kMaxKeptPages && !m_kept.contains(key)) {
                std::erase_if(m_kept, [&generation](const auto &kept) { return kept.second.generation != *generation; });
            }
            if (m_kept.size() < kMaxKeptPages || m_kept.contains(key))
                m_kept[key] = {*generation, answer};
        }
        return answer;
    });
}

HttpAnswer RankingServer::Impl::home()
{
    const std::optional<qint64> registrations = m_store.count();
    if (!registrations)
        return readFailure();
    return page(200, Pages::home(*registrations));
}

HttpHandler::Routed RankingServer::Impl::routeGameRegistration(const HttpRequest &request)
{
    // A look must not register.
    if (request.method == "HEAD") {
        HttpAnswer answer = refusal(405);
        answer.headers.emplace_back("Allow", "GET");
        return answer;
    }
    const QString client = clientOf(request);
    if (!m_registrations.admit(client))
        return retryInAMinute(gameAnswer(429, GameAnswer::tooMany()));
    return Job([this, client, query = queryOf(request.target)] {
        const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(query);
        const RegistrationService::Outcome outcome = m_registrations.submit(client, parsed.submission, parsed.error);
        switch (outcome.kind) {
        case RegistrationService::Outcome::Kind::Stored:
            return gameAnswer(200, GameAnswer::registered(*parsed.submission, outcome.place));
        case RegistrationService::Outcome::Kind::Refused:
            return gameAnswer(400, GameAnswer::refused(outcome.reason));
        case RegistrationService::Outcome::Kind::TooMany:
            return retryInAMinute(gameAnswer(429, GameAnswer::tooMany()));
        case RegistrationService::Outcome::Kind::TooLarge: // comes only with a key log
        case RegistrationService::Outcome::Kind::Unavailable:
            break;
        }
        return gameAnswer(503, GameAnswer::unavailable());
    });
}

HttpHandler::Routed RankingServer::Impl::routeFormRegistration(const HttpRequest &request)
{
    // The form is sent url-encoded; a multipart body is not one the page sends.
    const std::vector<std::string_view> contentType = request.values("Content-Type");
    if (!contentType.empty() && contentType.front().starts_with("multipart/form-data"))
        return page(400, Pages::message(errorTitle(400), QStringLiteral("フォームの送り方が違います。")));
    const QHash<QString, QString> values = Html::decodeForm(QByteArray::fromStdString(request.body));
    const QString client = clientOf(request);
    if (!m_registrations.admit(client))
        return retryInAMinute(page(429, Pages::registForm(values, kTooManyText)));
    return Job([this, client, values] {
        const ManualForm::Read read = ManualForm::read(values);
        const RegistrationService::Outcome outcome = m_registrations.submit(client, read.submission, read.problem);
        switch (outcome.kind) {
        case RegistrationService::Outcome::Kind::Stored:
            return page(200, Pages::registered(*read.submission, outcome.place));
        case RegistrationService::Outcome::Kind::Refused:
            return page(400, Pages::registForm(values, outcome.reason));
        case RegistrationService::Outcome::Kind::TooMany:
            return retryInAMinute(page(429, Pages::registForm(values, kTooManyText)));
        case RegistrationService::Outcome::Kind::TooLarge: // comes only with a key log
        case RegistrationService::Outcome::Kind::Unavailable:
            break;
        }
        return page(503, Pages::registForm(values, kUnavailableText));
    });
}

// 200 with the verdict ("verified", or "held" with its reason code and text) and the
// place; 400 when the key log could not be re-played or did not give the values sent;
// 413 for a body over kMaxResultBodyBytes (from the HTTP layer, unread) or a key log
// over kMaxKeyLogBytes; 429 and 503 as for the
// game's registration, 503 also when this server has no re-play.
HttpHandler::Routed RankingServer::Impl::routeReplayedRegistration(const HttpRequest &request)
{
    if (request.method != "POST") {
        HttpAnswer answer = jsonError(405, errorTitle(405));
        answer.headers.emplace_back("Allow", "POST");
        return answer;
    }
    if (!m_replay)
        return jsonError(503, QStringLiteral("このサーバはキーログを検証できません"));
    const QString client = clientOf(request);
    if (!m_registrations.admit(client))
        return retryInAMinute(jsonError(429, kTooManyText));
    return Job([this, client, body = QByteArray::fromStdString(request.body)] {
        const RegistrationService::Outcome outcome = m_registrations.submitReplayed(client, m_replay(body));
        switch (outcome.kind) {
        case RegistrationService::Outcome::Kind::Stored: {
            QJsonObject answer{{QStringLiteral("verdict"), verdictText(outcome.verdict)},
                               {QStringLiteral("place"), outcome.place}};
            if (outcome.verdict == Verdict::Held) {
                answer.insert(QStringLiteral("reason"), outcome.reason);
                if (const std::optional<KeyTiming::Problem> problem = KeyTiming::problemOfCode(outcome.reason))
                    answer.insert(QStringLiteral("reasonText"), KeyTiming::reasonText(*problem));
            }
            return json(200, answer);
        }
        case RegistrationService::Outcome::Kind::Refused:
            return jsonError(400, outcome.reason);
        case RegistrationService::Outcome::Kind::TooMany:
            return retryInAMinute(jsonError(429, kTooManyText));
        case RegistrationService::Outcome::Kind::TooLarge:
            return jsonError(413, QStringLiteral("キーログが64KBを超えています"));
        case RegistrationService::Outcome::Kind::Unavailable:
            break;
        }
        return jsonError(503, kUnavailableText);
    });
}

HttpHandler::Routed RankingServer::Impl::routeRanking(const HttpRequest &request)
{
    const QHash<QString, QString> query = Html::decodeForm(queryOf(request.target));
    const CourseInfo *only = nullptr;
    if (query.contains(QStringLiteral("course"))) {
        only = Courses::find(query.value(QStringLiteral("course")));
        if (!only) {
            return page(404, Pages::message(QStringLiteral("そのコースはありません"),
                                            QStringLiteral("コースは normal、special、apply、mania、file です。")));
        }
    }
    // The verified results by default; all=1 every result that may be ranked.
    const Ranked which = query.value(QLatin1String(Pages::kAllResultsKey)) == QLatin1String("1") ? Ranked::All
                                                                                                 : Ranked::Verified;
    const std::string key = std::string(only ? "/ranking?" + only->name.toStdString() : "/ranking")
        + (which == Ranked::All ? "&all" : "");
    return kept(key, [this, only, which] {
        QList<Pages::CourseRanking> courses;
        for (const CourseInfo &course : Courses::all()) {
            if (only && only != &course)
                continue;
            std::optional<QList<RankingRow>> rows = m_store.ranking(course.name, kRankingRows, which);
            if (!rows)
                return readFailure();
            courses.append({&course, std::move(*rows)});
        }
        return page(200, Pages::ranking(courses, only, which));
    });
}

HttpHandler::Routed RankingServer::Impl::routePlayer(const HttpRequest &request)
{
    const QHash<QString, QString> query = Html::decodeForm(queryOf(request.target));
    const QString name = query.value(QStringLiteral("name"));
    if (name.isEmpty()) {
        return page(400, Pages::message(QStringLiteral("ニックネームがありません"),
                                        QStringLiteral("ランキングのニックネームから記録のページを開いてください。")));
    }
    const Pages::PlayerPart part = Pages::PlayerPart::of(query);
    return Job([this, name, part] {
        const std::optional<QList<ReceivedResult>> history = m_store.history(name);
        if (!history)
            return readFailure();
        if (history->isEmpty()) {
            return page(404, Pages::message(QStringLiteral("記録がありません"),
                                            name + QStringLiteral(" さんの記録はまだ登録されていません。")));
        }
        return page(200, Pages::player(name, *history, part));
    });
}

// 200 with the page or the JSON of a verified result's run; 400 for an id that is no
// positive whole number; 404 for a result that is not there, is not verified, or whose
// key log cannot be played back (one stored without its spelling settings); 503 when
// the store cannot be read.
HttpHandler::Routed RankingServer::Impl::routeReplay(const HttpRequest &request, bool json)
{
    const std::optional<qint64> id = replayId(queryOf(request.target));
    if (!id) {
        if (json)
            return jsonError(400, QStringLiteral("id は 1 以上の整数で指定してください"));
        return page(400, Pages::message(errorTitle(400),
                                        QStringLiteral("リプレイはランキングの「リプレイ」から開いてください。")));
    }
    const std::string key = (json ? std::string(kReplayApi) : std::string("/replay")) + "?" + std::to_string(*id);
    return kept(key, [this, id = *id, json] {
        const std::optional<std::optional<KeptRun>> stored = m_store.keptRun(id);
        if (!stored)
            return json ? jsonError(503, kUnavailableText) : readFailure();
        std::optional<CoreReplay::PlayedRun> run;
        if (*stored && (*stored)->result.verdict == Verdict::Verified)
            run = CoreReplay::playBack((*stored)->result.submission.course, (*stored)->spelling, (*stored)->keyLog);
        if (!run) {
            if (json)
                return jsonError(404, QStringLiteral("その記録のリプレイはありません"));
            return page(404, Pages::message(QStringLiteral("リプレイがありません"),
                                            QStringLiteral("リプレイがあるのは検証済みの記録だけです。")));
        }
        if (!json)
            return page(200, Pages::replay((*stored)->result, *run));
        HttpAnswer answer;
        answer.status = 200;
        answer.contentType = kJson;
        answer.body = Pages::ghostJson((*stored)->result, *run).toStdString();
        return answer;
    });
}

// The peer, or for a request through a trusted reverse proxy, the address the proxy
// added last to X-Forwarded-For: the one it received the request from. Only an IP
// address is taken from there, written the usual way; anything else (the proxy passed
// on what a client wrote) leaves the peer.
QString RankingServer::Impl::clientOf(const HttpRequest &request) const
{
    const QString peer = QString::fromStdString(request.peer);
    const std::vector<std::string_view> forwarded = request.values("X-Forwarded-For");
    if (forwarded.empty() || !m_options.trustedProxies.contains(peer))
        return peer;
    const QByteArray last = QByteArray(forwarded.back().data(), qsizetype(forwarded.back().size()));
    return ipAddress(last.split(',').last().trimmed()).value_or(peer);
}

QString RankingServer::Impl::logLine(const HttpRequest &request, int status) const
{
    QString elapsed = QStringLiteral("-");
    if (request.routedAt) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                              - *request.routedAt);
        elapsed = QString::number(ms.count()) + QStringLiteral("ms");
    }
    const QString client = request.peer.empty() ? QString() : clientOf(request);
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QDateTime::fromMSecsSinceEpoch(m_clock.wallMs()).toLocalTime().toString(Qt::ISODateWithMs),
             client.isEmpty() ? QStringLiteral("-") : client, loggedText(request.method),
             loggedTarget(request.target), QString::number(status), elapsed);
}

const std::vector<std::pair<std::string, std::string>> &RankingServer::pageHeaders()
{
    static const std::vector<std::pair<std::string, std::string>> headers{
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                                    "base-uri 'none'; frame-ancestors 'none'"},
        {"Referrer-Policy", "same-origin"},
    };
    return headers;
}

void RankingServer::logToStandardError(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

RankingServer::RankingServer(RankingStore &store, const ServerOptions &options, ServerClock clock, Log log,
                             Replay replay)
    : m(std::make_unique<Impl>(store, options, std::move(clock), std::move(log), std::move(replay)))
{
}

RankingServer::~RankingServer() = default;

bool RankingServer::bind(QString *error)
{
    return m->http.bind(error);
}

int RankingServer::port() const
{
    return m->http.port();
}

bool RankingServer::serve()
{
    return m->http.serve();
}

void RankingServer::stop()
{
    m->http.stop();
}
