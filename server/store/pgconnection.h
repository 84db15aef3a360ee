#pragma once

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>

// PostgreSQL connections that never wait without a deadline. libpq gives none for a
// query, so every exchange after connecting goes through its non-blocking calls and
// poll(): a server that stops answering (stopped, or behind a network that drops every
// packet) makes the call fail at its deadline, and the caller closes the connection.
// connect_timeout bounds the opening, TCP keepalives and tcp_user_timeout let the
// kernel notice a peer that is gone, and statement_timeout makes the server itself give
// up on a statement that waits too long (for a lock, say). Parameters given in the
// database's URL win over these.
namespace Pg {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

struct FinishConnection
{
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, FinishConnection>;

struct ClearResult
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

Deadline after(Clock::duration wait);

QString connectionError(PGconn *connection);
QString resultError(const PGresult *result);
// The connection's error, or that the database did not answer in time.
QString noAnswer(PGconn *connection);

// A connection to url (a libpq connection URI) that speaks UTF-8 and writes doubles
// with every digit that they need to be read back exactly; connect_timeout bounds the
// opening, deadline what follows. nullptr, with *error set, when it cannot be had.
Connection connect(const QByteArray &url, Deadline deadline, QString *error);

// Sends what libpq holds for the connection; false when the deadline passed first or
// the connection broke.
bool flush(PGconn *connection, Deadline deadline);
// The next result of what was sent, nullptr after a command's last one. *answered is
// false when the deadline passed first or the connection broke.
Result nextResult(PGconn *connection, Deadline deadline, bool *answered);
// Sends what was queued, waits for the results of the command and gives the first
// that failed, or else the last; nullptr, with *error set, when none came in time.
Result awaitResult(PGconn *connection, Deadline deadline, QString *error);
bool succeeded(const Result &result);

// Runs a command without parameters (several, separated by semicolons, are allowed).
bool execute(PGconn *connection, const char *sql, Deadline deadline, QString *error);
// Runs a query without parameters that answers one number.
std::optional<qint64> queryNumber(PGconn *connection, const char *sql, Deadline deadline, QString *error);
bool prepare(PGconn *connection, const char *name, const char *sql, int parameters, const Oid *types,
             Deadline deadline, QString *error);

} // namespace Pg
