#include "store/postgresstore.h"

#include "store/bestpoints.h"
#include "store/groupcommit.h"
#include "store/storerules.h"

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// The same two tables as the SQLite store: registrations, every registration as it
// came, and best_results, each nickname's best per course, updated by the statement
// that inserts. Nicknames and courses compare byte by byte (COLLATE "C"), as in SQLite.
//
// The writer sends a whole batch as one pipeline: one round trip and one WAL flush per
// batch. synchronous_commit is forced on for the writer: COMMIT returns once the WAL
// is on the disk.
//
//   BEGIN
//   SELECT pg_advisory_xact_lock(...)      one writer at a time among all servers
//   the best_results rows whose registration_id is above the highest one this
//   writer has seen: what the other servers changed since its last transaction
//   one statement per registration: insert, and make it its nickname's best when higher
//   COMMIT
//
// Since the writers take turns, and the identity's sequence hands out one number at a
// time (its default), registration ids grow in the order of the commits, so those rows
// are exactly the other servers' changes. The writer applies them to its
// BestPoints and counts each place there, in the order of the batch, once the COMMIT
// has succeeded: the places take in every registration that any server has committed.

namespace {

constexpr std::size_t kMaxBatch = 256;      // statements in one pipeline
constexpr std::size_t kMaxIdleReaders = 8; // reader connections kept open between calls

// Taken by a writer for its transaction, and while the tables are created, so that
// servers starting together do not race on CREATE TABLE IF NOT EXISTS. The key is the
// bytes of "Sorakey".
#define SORAKEY_TABLES_LOCK "SELECT pg_advisory_xact_lock(23484960118367609)"

constexpr const char *kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
)sql" SORAKEY_TABLES_LOCK R"sql(;
CREATE TABLE IF NOT EXISTS registrations (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    received_at_ms bigint NOT NULL,
    client_address text NOT NULL,
    name text COLLATE "C" NOT NULL,
    course text COLLATE "C" NOT NULL,
    all_type integer NOT NULL,
    true_type integer NOT NULL,
    diff_type integer NOT NULL,
    parcent double precision NOT NULL,
    speed double precision NOT NULL,
    time double precision NOT NULL,
    point double precision NOT NULL,
    password text NOT NULL,
    comment text NOT NULL,
    hi_score boolean NOT NULL,
    time_chk integer NOT NULL,
    version text NOT NULL
);
CREATE INDEX IF NOT EXISTS registrations_by_course_name_point ON registrations (course, name, point);
CREATE INDEX IF NOT EXISTS registrations_by_name_time ON registrations (name, received_at_ms);
CREATE TABLE IF NOT EXISTS best_results (
    course text COLLATE "C" NOT NULL,
    name text COLLATE "C" NOT NULL,
    point double precision NOT NULL,
    received_at_ms bigint NOT NULL,
    registration_id bigint NOT NULL,
    PRIMARY KEY (course, name)
);
CREATE INDEX IF NOT EXISTS best_results_by_course_point
    ON best_results (course, point DESC, received_at_ms, registration_id);
CREATE INDEX IF NOT EXISTS best_results_by_registration ON best_results (registration_id);
COMMIT;
)sql";

#define SORAKEY_REGISTRATION_COLUMNS                                                            \
    "received_at_ms, client_address, name, course, all_type, true_type, diff_type, parcent, " \
    "speed, time, point, password, comment, hi_score, time_chk, version"
#define SORAKEY_REGISTRATION_COLUMNS_OF_R                                                                     \
    "r.received_at_ms, r.client_address, r.name, r.course, r.all_type, r.true_type, r.diff_type, r.parcent, " \
    "r.speed, r.time, r.point, r.password, r.comment, r.hi_score, r.time_chk, r.version"

constexpr const char *kTablesLock = SORAKEY_TABLES_LOCK;

// Inserts a registration and makes it its nickname's best when it is higher (equal
// points keep the earlier one); answers its id.
constexpr const char *kAdd =
    "WITH inserted AS ("
    " INSERT INTO registrations (" SORAKEY_REGISTRATION_COLUMNS ")"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)"
    " RETURNING id, received_at_ms, name, course, point"
    "), best AS ("
    " INSERT INTO best_results AS b (course, name, point, received_at_ms, registration_id)"
    " SELECT course, name, point, received_at_ms, id FROM inserted"
    " ON CONFLICT (course, name) DO UPDATE SET point = excluded.point,"
    " received_at_ms = excluded.received_at_ms, registration_id = excluded.registration_id"
    " WHERE excluded.point > b.point OR (excluded.point = b.point AND excluded.received_at_ms < b.received_at_ms)"
    ")"
    " SELECT id FROM inserted";

constexpr Oid kBigint = 20;

constexpr std::array<Oid, 16> kAddTypes = {
    20,  // received_at_ms bigint
    25,  // client_address text
    25,  // name
    25,  // course
    23,  // all_type integer
    23,  // true_type
    23,  // diff_type
    701, // parcent double precision
    701, // speed
    701, // time
    701, // point
    25,  // password
    25,  // comment
    16,  // hi_score boolean
    23,  // time_chk integer
    25,  // version
};

constexpr const char *kChangedBests =
    "SELECT course, name, point, registration_id FROM best_results WHERE registration_id > $1";

constexpr const char *kRanking =
    "SELECT " SORAKEY_REGISTRATION_COLUMNS_OF_R
    " FROM best_results AS b JOIN registrations AS r ON r.id = b.registration_id"
    " WHERE b.course = $1 ORDER BY b.point DESC, b.received_at_ms, b.registration_id LIMIT $2";

constexpr const char *kHistory =
    "SELECT " SORAKEY_REGISTRATION_COLUMNS " FROM registrations WHERE name = $1 ORDER BY received_at_ms, id";

constexpr const char *kCount = "SELECT count(*) FROM registrations";

#undef SORAKEY_REGISTRATION_COLUMNS
#undef SORAKEY_REGISTRATION_COLUMNS_OF_R
#undef SORAKEY_TABLES_LOCK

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

QString connectionError(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

QString resultError(const PGresult *result)
{
    return QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
}

// Runs a command without parameters (several, separated by semicolons, are allowed).
bool execute(PGconn *connection, const char *sql, QString *error)
{
    const Result result(PQexec(connection, sql));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return true;
    *error = result ? resultError(result.get()) : connectionError(connection);
    return false;
}

bool prepare(PGconn *connection, const char *name, const char *sql, int parameters, const Oid *types, QString *error)
{
    const Result result(PQprepare(connection, name, sql, parameters, types));
    if (PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return true;
    *error = result ? resultError(result.get()) : connectionError(connection);
    return false;
}

// The connection speaks UTF-8, and writes doubles with every digit that they need to
// be read back exactly.
Connection connect(const QByteArray &url, QString *error)
{
    const std::array<const char *, 4> keywords = {"dbname", "client_encoding", "application_name", nullptr};
    const std::array<const char *, 4> values = {url.constData(), "UTF8", "sorakey-server", nullptr};
    Connection connection(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!connection) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        *error = connectionError(connection.get());
        return nullptr;
    }
    if (!execute(connection.get(), "SET extra_float_digits = 3", error))
        return nullptr;
    return connection;
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// The sixteen parameters of kAdd, in text form; the array of pointers stays valid
// while this object lives.
class AddParameters
{
public:
    explicit AddParameters(const ReceivedResult &registration)
    {
        const Submission &s = registration.submission;
        m_texts = {
            QByteArray::number(registration.receivedAtMs),
            registration.clientAddress.toUtf8(),
            s.name.toUtf8(),
            s.course.toUtf8(),
            QByteArray::number(s.allType),
            QByteArray::number(s.trueType),
            QByteArray::number(s.diffType),
            number(s.parcent),
            number(s.speed),
            number(s.time),
            number(s.point),
            s.password.toUtf8(),
            s.comment.toUtf8(),
            QByteArray(s.hiScore ? "t" : "f"),
            QByteArray::number(s.timeChk),
            s.version.toUtf8(),
        };
        for (std::size_t i = 0; i < m_texts.size(); ++i)
            m_values[i] = m_texts[i].constData();
    }

    const char *const *values() const { return m_values.data(); }

private:
    std::array<QByteArray, kAddTypes.size()> m_texts;
    std::array<const char *, kAddTypes.size()> m_values{};
};

QString value(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

QByteArrayView rawValue(const PGresult *result, int row, int column)
{
    return QByteArrayView(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

ReceivedResult readRegistration(const PGresult *result, int row)
{
    ReceivedResult registration;
    Submission &s = registration.submission;
    registration.receivedAtMs = rawValue(result, row, 0).toLongLong();
    registration.clientAddress = value(result, row, 1);
    s.name = value(result, row, 2);
    s.course = value(result, row, 3);
    s.allType = rawValue(result, row, 4).toInt();
    s.trueType = rawValue(result, row, 5).toInt();
    s.diffType = rawValue(result, row, 6).toInt();
    s.parcent = rawValue(result, row, 7).toDouble();
    s.speed = rawValue(result, row, 8).toDouble();
    s.time = rawValue(result, row, 9).toDouble();
    s.point = rawValue(result, row, 10).toDouble();
    s.password = value(result, row, 11);
    s.comment = value(result, row, 12);
    s.hiScore = rawValue(result, row, 13) == "t";
    s.timeChk = rawValue(result, row, 14).toInt();
    s.version = value(result, row, 15);
    return registration;
}

} // namespace

struct PostgresStore::Private
{
    QByteArray url;
    // Used by the writer thread only. The connection is nullptr after a failure, until
    // the next batch.
    Connection writer;
    BestPoints bests;
    qint64 lastSeenId = 0; // the highest registration id whose best is in bests
    std::mutex readersMutex;
    std::vector<Connection> idleReaders;
    // Declared last: its thread stops before the connections above are closed.
    std::unique_ptr<GroupCommit> groupCommit;

    Connection connectWriter(QString *error) const;
    void takeChangedBests(const PGresult *rows);
    GroupCommit::Outcome commitBatch(std::span<const ReceivedResult *const> batch);

    // A reader connection; nullptr, with *error set, when none can be had.
    Connection takeReader(QString *error);
    void giveBack(Connection reader);
    // Runs a prepared reader query and hands its result to readRows; false when no
    // connection could be had or the query failed.
    bool read(const char *statement, const std::vector<QByteArray> &parameters,
              const std::function<void(const PGresult *)> &readRows);
};

std::unique_ptr<PostgresStore> PostgresStore::open(const QString &url, QString *error)
{
    auto d = std::make_unique<Private>();
    d->url = url.toUtf8();
    // The schema's transaction also tells a database this server may not change: in a
    // read-only one (by default or on a standby), or with tables another role owns,
    // CREATE ... IF NOT EXISTS fails.
    Connection connection = connect(d->url, error);
    if (!connection || !execute(connection.get(), kSchema, error))
        return nullptr;
    connection.reset();
    d->writer = d->connectWriter(error);
    if (!d->writer)
        return nullptr;
    const QByteArray none = QByteArray::number(d->lastSeenId);
    const char *const parameters[] = {none.constData()};
    const Result bests(PQexecPrepared(d->writer.get(), "sorakey_changed_bests", 1, parameters, nullptr, nullptr, 0));
    if (PQresultStatus(bests.get()) != PGRES_TUPLES_OK) {
        *error = bests ? resultError(bests.get()) : connectionError(d->writer.get());
        return nullptr;
    }
    d->takeChangedBests(bests.get());
    Connection reader = d->takeReader(error);
    if (!reader)
        return nullptr;
    d->giveBack(std::move(reader));

    Private *p = d.get();
    d->groupCommit = std::make_unique<GroupCommit>(
        [p](std::span<const ReceivedResult *const> batch) { return p->commitBatch(batch); }, kMaxBatch);
    return std::unique_ptr<PostgresStore>(new PostgresStore(std::move(d)));
}

PostgresStore::PostgresStore(std::unique_ptr<Private> d)
    : d(std::move(d))
{
}

PostgresStore::~PostgresStore()
{
    d->groupCommit->stop();
}

Connection PostgresStore::Private::connectWriter(QString *error) const
{
    Connection connection = connect(url, error);
    if (connection && execute(connection.get(), "SET synchronous_commit = on", error)
        && prepare(connection.get(), "sorakey_add", kAdd, int(kAddTypes.size()), kAddTypes.data(), error)
        && prepare(connection.get(), "sorakey_changed_bests", kChangedBests, 1, &kBigint, error))
        return connection;
    return nullptr;
}

void PostgresStore::Private::takeChangedBests(const PGresult *rows)
{
    for (int row = 0; row < PQntuples(rows); ++row) {
        bests.set(value(rows, row, 0), value(rows, row, 1), rawValue(rows, row, 2).toDouble());
        lastSeenId = std::max(lastSeenId, rawValue(rows, row, 3).toLongLong());
    }
}

GroupCommit::Outcome PostgresStore::Private::commitBatch(std::span<const ReceivedResult *const> batch)
{
    using Status = GroupCommit::Outcome::Status;
    if (!writer) {
        QString error;
        writer = connectWriter(&error);
        if (!writer) {
            qWarning("PostgreSQL store: %s", qUtf8Printable(error));
            return {Status::Failed, {}};
        }
    }
    PGconn *connection = writer.get();
    const auto lost = [this, connection]() -> GroupCommit::Outcome {
        qWarning("PostgreSQL store: %s", qUtf8Printable(connectionError(connection)));
        writer.reset();
        return {Status::Failed, {}};
    };

    if (!PQenterPipelineMode(connection))
        return lost();
    const auto sendPlain = [connection](const char *sql) {
        return PQsendQueryParams(connection, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    const QByteArray lastSeen = QByteArray::number(lastSeenId);
    const char *const changedParameters[] = {lastSeen.constData()};
    bool sent = sendPlain("BEGIN") && sendPlain(kTablesLock)
        && PQsendQueryPrepared(connection, "sorakey_changed_bests", 1, changedParameters, nullptr, nullptr, 0);
    for (const ReceivedResult *registration : batch) {
        const AddParameters parameters(*registration);
        sent = sent
            && PQsendQueryPrepared(connection, "sorakey_add", int(kAddTypes.size()), parameters.values(), nullptr,
                                   nullptr, 0);
    }
    sent = sent && sendPlain("COMMIT");
    if (!sent || !PQpipelineSync(connection))
        return lost();

    // One result and a null per command, then the sync.
    constexpr std::size_t kChanged = 2;
    constexpr std::size_t kFirstAdd = 3;
    const std::size_t commit = kFirstAdd + batch.size();
    Result changed;
    std::vector<qint64> ids(batch.size());
    bool failed = false;
    bool committed = false;
    for (std::size_t command = 0; command <= commit; ++command) {
        Result result(PQgetResult(connection));
        if (!result)
            return lost();
        while (const Result rest{PQgetResult(connection)}) {
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_FATAL_ERROR) {
            if (PQstatus(connection) == CONNECTION_BAD)
                return lost();
            qWarning("PostgreSQL store: %s", qUtf8Printable(resultError(result.get())));
            failed = true;
        } else if (command == kChanged && status == PGRES_TUPLES_OK) {
            changed = std::move(result);
        } else if (command >= kFirstAdd && command < commit && status == PGRES_TUPLES_OK
                   && PQntuples(result.get()) == 1) {
            ids[command - kFirstAdd] = rawValue(result.get(), 0, 0).toLongLong();
        } else if (command == commit && status == PGRES_COMMAND_OK) {
            committed = !failed;
        } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            failed = true; // skipped after an error
        }
    }
    const Result sync(PQgetResult(connection));
    if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(connection))
        return lost();
    if (PQtransactionStatus(connection) != PQTRANS_IDLE) {
        QString error;
        if (!execute(connection, "ROLLBACK", &error))
            return lost();
    }

    // The other servers' changes were read under the lock: committed whatever became of
    // this transaction.
    if (changed)
        takeChangedBests(changed.get());
    if (!committed)
        return {failed ? Status::RolledBack : Status::Failed, {}};
    // In the order stored: each place counts the batch's earlier registrations.
    GroupCommit::Outcome outcome{Status::Committed, {}};
    outcome.places.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Submission &s = batch[i]->submission;
        outcome.places.push_back(bests.place(s.course, s.name, s.point));
        bests.offer(s.course, s.name, s.point);
        lastSeenId = std::max(lastSeenId, ids[i]);
    }
    return outcome;
}

Connection PostgresStore::Private::takeReader(QString *error)
{
    {
        const std::lock_guard lock(readersMutex);
        if (!idleReaders.empty()) {
            Connection reader = std::move(idleReaders.back());
            idleReaders.pop_back();
            return reader;
        }
    }
    Connection reader = connect(url, error);
    const Oid text = 25;
    const Oid integer = 23;
    const std::array<Oid, 2> rankingTypes = {text, integer};
    if (reader && prepare(reader.get(), "sorakey_ranking", kRanking, 2, rankingTypes.data(), error)
        && prepare(reader.get(), "sorakey_history", kHistory, 1, &text, error)
        && prepare(reader.get(), "sorakey_count", kCount, 0, nullptr, error))
        return reader;
    return nullptr;
}

void PostgresStore::Private::giveBack(Connection reader)
{
    const std::lock_guard lock(readersMutex);
    if (idleReaders.size() < kMaxIdleReaders)
        idleReaders.push_back(std::move(reader));
}

bool PostgresStore::Private::read(const char *statement, const std::vector<QByteArray> &parameters,
                                  const std::function<void(const PGresult *)> &readRows)
{
    QString error;
    Connection reader = takeReader(&error);
    if (!reader) {
        qWarning("PostgreSQL store: %s", qUtf8Printable(error));
        return false;
    }
    std::vector<const char *> values;
    for (const QByteArray &parameter : parameters)
        values.push_back(parameter.constData());
    const Result result(
        PQexecPrepared(reader.get(), statement, int(values.size()), values.data(), nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        qWarning("PostgreSQL store: %s",
                 qUtf8Printable(result ? resultError(result.get()) : connectionError(reader.get())));
        // A connection that broke is not lent again.
        if (PQstatus(reader.get()) == CONNECTION_OK)
            giveBack(std::move(reader));
        return false;
    }
    giveBack(std::move(reader));
    readRows(result.get());
    return true;
}

std::optional<int> PostgresStore::add(const ReceivedResult &registration)
{
    if (!isStorable(registration))
        return std::nullopt;
    return d->groupCommit->add(registration);
}

std::optional<QList<RankingRow>> PostgresStore::ranking(const QString &course, int limit)
{
    QList<RankingRow> rows;
    if (limit <= 0)
        return rows;
    const bool read =
        d->read("sorakey_ranking", {course.toUtf8(), QByteArray::number(limit)}, [&rows](const PGresult *result) {
            for (int row = 0; row < PQntuples(result); ++row)
                rows.append(RankingRow{0, readRegistration(result, row)});
        });
    if (!read)
        return std::nullopt;
    numberPlaces(rows);
    return rows;
}

std::optional<QList<ReceivedResult>> PostgresStore::history(const QString &name)
{
    QList<ReceivedResult> registrations;
    const bool read = d->read("sorakey_history", {name.toUtf8()}, [&registrations](const PGresult *result) {
        for (int row = 0; row < PQntuples(result); ++row)
            registrations.append(readRegistration(result, row));
    });
    if (!read)
        return std::nullopt;
    return registrations;
}

std::optional<qint64> PostgresStore::count()
{
    std::optional<qint64> total;
    d->read("sorakey_count", {}, [&total](const PGresult *result) {
        if (PQntuples(result) == 1)
            total = rawValue(result, 0, 0).toLongLong();
    });
    return total;
}
