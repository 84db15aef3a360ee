/*
 * Wraps libpq so that each call waits no longer than a Deadline. The connection is set
 * nonblocking; a query is sent, then awaitResult() flushes it, polls the socket and drains every
 * result, keeping the one that decides success. execute(), queryNumber() and prepare() each pair
 * one send call with that wait. connect() opens the connection with keepalives and the session
 * settings these calls rely on. Errors go to *error, which must not be null.
 */
#include "store/pgconnection.h"

#include "store/storerules.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <poll.h>

namespace Pg {

namespace {

// Keepalives on an idle connection: the first probe after 10 s, then every 3 s, and
// the connection is dead after 3 unanswered; data unacknowledged for 10 s ends it too.
constexpr const char *kKeepalivesIdle = "10";
constexpr const char *kKeepalivesInterval = "3";
constexpr const char *kKeepalivesCount = "3";
constexpr const char *kTcpUserTimeoutMs = "10000";

// Waits until the connection's socket can be read (or written, when forWrite), or the
// deadline passes; false then, or when poll() fails.
bool waitForSocket(PGconn *connection, bool forWrite, Deadline deadline)
{
    // Read readiness is watched even when writing, as libpq's nonblocking rules ask: flush() then
    // consumes input before it tries PQflush again.
    pollfd socket{PQsocket(connection), short(POLLIN | (forWrite ? POLLOUT : 0)), 0};
    if (socket.fd < 0)
        return false;
    for (;;) {
        // Rounded up, so 0.3 ms left waits 1 ms instead of spinning on a zero timeout; each pass
        // recomputes what is left.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        const int ready = ::poll(&socket, 1, int(std::min<long long>(left, INT_MAX)));
        if (ready > 0)
            return true;
        // A signal (EINTR) or a plain timeout loops, and the next pass finds the deadline gone and
        // returns false.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Whether the connection's own options already set the statement timeout.
bool setsStatementTimeout(PGconn *connection)
{
    PQconninfoOption *options = PQconninfo(connection);
    bool sets = false;
    // Only a statement_timeout inside the options value of the URL counts; the connection then
    // keeps that one.
    for (PQconninfoOption *option = options; option && option->keyword; ++option) {
        if (std::strcmp(option->keyword, "options") == 0 && option->val
            && std::strstr(option->val, "statement_timeout"))
            sets = true;
    }
    PQconninfoFree(options);
    return sets;
}

} // namespace

QString connectionError(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

QString resultError(const PGresult *result)
{
    return QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
}

Deadline after(Clock::duration wait)
{
    return Clock::now() + wait;
}

bool flush(PGconn *connection, Deadline deadline)
{
    for (;;) {
        const int status = PQflush(connection);
        if (status == 0)
            return true;
        if (status < 0 || !waitForSocket(connection, true, deadline) || !PQconsumeInput(connection))
            return false;
    }
}

Result nextResult(PGconn *connection, Deadline deadline, bool *answered)
{
    // PQisBusy says that PQgetResult would block, so input is read until it would not.
    while (PQisBusy(connection)) {
        if (!waitForSocket(connection, false, deadline) || !PQconsumeInput(connection)) {
            *answered = false;
            return nullptr;
        }
    }
    *answered = true;
    return Result(PQgetResult(connection));
}

QString noAnswer(PGconn *connection)
{
    const QString said = connectionError(connection);
    // When libpq has no message, as after a deadline passes here, one is supplied.
    return said.isEmpty() ? QStringLiteral("the database did not answer in time") : said;
}

Result awaitResult(PGconn *connection, Deadline deadline, QString *error)
{
    if (!flush(connection, deadline)) {
        *error = noAnswer(connection);
        return nullptr;
    }
    Result kept;
    for (;;) {
        bool answered = false;
        Result result = nextResult(connection, deadline, &answered);
        if (!answered) {
            *error = noAnswer(connection);
            return nullptr;
        }
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result.get());
        // The first result is kept, and each later one replaces it unless an error is already kept
        // or the new one is empty: for "SET a; SET b" the second OK wins, while a failing
        // statement's error stays.
        if (!kept || (PQresultStatus(kept.get()) != PGRES_FATAL_ERROR && status != PGRES_EMPTY_QUERY))
            kept = std::move(result);
        // Stops draining once the connection is lost, keeping what had arrived.
        if (PQstatus(connection) == CONNECTION_BAD)
            break;
    }
    if (!kept)
        *error = noAnswer(connection);
    else if (PQresultStatus(kept.get()) != PGRES_COMMAND_OK && PQresultStatus(kept.get()) != PGRES_TUPLES_OK)
        *error = resultError(kept.get());
    return kept;
}

bool succeeded(const Result &result)
{
    return result
        && (PQresultStatus(result.get()) == PGRES_COMMAND_OK || PQresultStatus(result.get()) == PGRES_TUPLES_OK);
}

bool execute(PGconn *connection, const char *sql, Deadline deadline, QString *error)
{
    if (!PQsendQuery(connection, sql)) {
        *error = connectionError(connection);
        return false;
    }
    // PQsendQuery takes several statements in one string, which connect() uses for its settings.
    return succeeded(awaitResult(connection, deadline, error));
}

std::optional<qint64> queryNumber(PGconn *connection, const char *sql, Deadline deadline, QString *error)
{
    // The parameterized call, with no parameters, runs a single statement and asks for its result
    // as text (format 0).
    if (!PQsendQueryParams(connection, sql, 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        *error = connectionError(connection);
        return std::nullopt;
    }
    const Result result = awaitResult(connection, deadline, error);
    if (!succeeded(result))
        return std::nullopt;
    // Exactly one row of one column is accepted; any other shape is an error.
    if (PQntuples(result.get()) != 1 || PQnfields(result.get()) != 1) {
        *error = QStringLiteral("unexpected answer to %1").arg(QString::fromUtf8(sql));
        return std::nullopt;
    }
    return QByteArrayView(PQgetvalue(result.get(), 0, 0)).toLongLong();
}

bool prepare(PGconn *connection, const char *name, const char *sql, int parameters, const Oid *types,
             Deadline deadline, QString *error)
{
    if (!PQsendPrepare(connection, name, sql, parameters, types)) {
        *error = connectionError(connection);
        return false;
    }
    return succeeded(awaitResult(connection, deadline, error));
}

Connection connect(const QByteArray &url, Deadline deadline, QString *error)
{
    // The defaults come before dbname, which libpq expands into the URL's own
    // parameters: those override them. The encoding and the name come after.
    const QByteArray connectTimeout = QByteArray::number(qint64(StoreWaits::kConnect.count()));
    const std::array<const char *, 10> keywords = {
        "connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
        "tcp_user_timeout", "dbname", "client_encoding", "application_name", nullptr};
    const std::array<const char *, 10> values = {
        connectTimeout.constData(), "1", kKeepalivesIdle, kKeepalivesInterval, kKeepalivesCount,
        kTcpUserTimeoutMs, url.constData(), "UTF8", "sorakey-server", nullptr};
    // The 1 lets libpq expand dbname as a URL; this call blocks, bounded by connect_timeout rather
    // than by deadline.
    Connection connection(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!connection) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        *error = connectionError(connection.get());
        return nullptr;
    }
    // Nonblocking mode is what lets flush() and nextResult() stop at a deadline.
    if (PQsetnonblocking(connection.get(), 1) != 0) {
        *error = connectionError(connection.get());
        return nullptr;
    }
    // extra_float_digits = 3 makes the server send floating-point values with enough digits to
    // read back the same number.
    QByteArray settings = "SET extra_float_digits = 3";
    if (!setsStatementTimeout(connection.get()))
        settings += "; SET statement_timeout = " + QByteArray::number(qint64(StoreWaits::kStatement.count()));
    // Both settings go as one string, within the caller's deadline.
    if (!execute(connection.get(), settings.constData(), deadline, error))
        return nullptr;
    return connection;
}

} // namespace Pg
