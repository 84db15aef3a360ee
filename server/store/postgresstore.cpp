#include "store/postgresstore.h"

#include "store/bestpoints.h"
#include "store/groupcommit.h"
#include "store/idlepool.h"
#include "store/migrations.h"
#include "store/pgconnection.h"
#include "store/registrationfields.h"
#include "store/storerules.h"

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>


// The same four tables as the SQLite store: registrations, every registration as it
// came with its verdict; best_results and verified_bests, each nickname's best per
// course among the results that may be ranked and among the verified ones; key_logs,
// the key logs sent with results. The statement that inserts a registration updates
// them all. Nicknames and courses compare byte by byte (COLLATE "C"), as in SQLite.
// schema_version holds the number of the last schema step taken.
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
// The highest id is also what lastChange() answers.
//
// No call waits for the database without a deadline (see store/pgconnection.h): a
// server that stops answering costs a reader or the writer StoreWaits::kRead, after
// which its connection is closed and a new one opened for the next call.

namespace {

using Pg::after;
using Pg::awaitResult;
using Pg::Connection;
using Pg::connectionError;
using Pg::Deadline;
using Pg::execute;
using Pg::flush;
using Pg::nextResult;
using Pg::noAnswer;
using Pg::prepare;
using Pg::queryNumber;
using Pg::Result;
using Pg::resultError;
using Pg::succeeded;

constexpr std::size_t kMaxBatch = 256;      // statements in one pipeline
constexpr std::size_t kMaxIdleReaders = 8; // reader connections kept open between calls
// Opening a database: the schema's steps may take long on a big one, and a server
// that starts may wait for another one's steps.
constexpr std::chrono::minutes kSchemaWait{10};

// Taken by a writer for its transaction, and while the schema is brought up to date,
// so that servers starting together do not race on it. The key is the bytes of
// "Sorakey".
#define SORAKEY_TABLES_LOCK "SELECT pg_advisory_xact_lock(23484960118367609)"

// The schema's steps, in order. A database from before the version table has the
// tables of step 1 already: IF NOT EXISTS takes them as they are.
constexpr Migration kMigrations[] = {
    {1, R"sql(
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
)sql"},
    // Verdicts and key logs. What was stored before was sent without a log: unverified.
    {2, R"sql(
ALTER TABLE registrations ADD COLUMN verdict text COLLATE "C" NOT NULL DEFAULT 'unverified'
    CHECK (verdict IN ('unverified', 'verified', 'held'));
ALTER TABLE registrations ADD COLUMN held_reason text NOT NULL DEFAULT '';
CREATE INDEX registrations_by_verdict ON registrations (verdict, id);
CREATE TABLE verified_bests (
    course text COLLATE "C" NOT NULL,
    name text COLLATE "C" NOT NULL,
    point double precision NOT NULL,
    received_at_ms bigint NOT NULL,
    registration_id bigint NOT NULL,
    PRIMARY KEY (course, name)
);
CREATE INDEX verified_bests_by_course_point ON verified_bests (course, point DESC, received_at_ms, registration_id);
CREATE TABLE key_logs (
    registration_id bigint PRIMARY KEY REFERENCES registrations (id),
    log bytea NOT NULL CHECK (octet_length(log) <= 65536)
);
-- The logs come compressed: out of line, but not compressed again.
ALTER TABLE key_logs ALTER COLUMN log SET STORAGE EXTERNAL;
)sql"},
    // The spelling settings a key log was typed with, beside it: a replay plays the run
    // again with them. Logs stored before have none.
    {3, R"sql(
ALTER TABLE key_logs ADD COLUMN spelling text NOT NULL DEFAULT '';
)sql"},
};

// Begins the transaction that brings the schema up to date. The version table is
// created in it, which also tells a database this server may not change: in a
// read-only one (by default or on a standby) CREATE ... IF NOT EXISTS fails. Steps may
// run longer than a statement may otherwise.
constexpr const char *kBeginSchema = "BEGIN; SET LOCAL client_min_messages = warning;"
                                     " SET LOCAL statement_timeout = 0; " SORAKEY_TABLES_LOCK ";"
                                     " CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)";
constexpr const char *kSchemaVersion = "SELECT coalesce(max(version), 0) FROM schema_version";

constexpr const char *kTablesLock = SORAKEY_TABLES_LOCK;

// Inserts a registration with its key log ($19, NULL for none) and the log's spelling
// settings ($20), and makes it its
// nickname's best when it is higher (equal points keep the earlier one) in the rankings
// that take it; answers its id.
#define SORAKEY_OFFER_BEST(bests, which)                                                                      \
    " INSERT INTO " bests " AS b (course, name, point, received_at_ms, registration_id)"                     \
    " SELECT course, name, point, received_at_ms, id FROM inserted WHERE " which                              \
    " ON CONFLICT (course, name) DO UPDATE SET point = excluded.point,"                                       \
    " received_at_ms = excluded.received_at_ms, registration_id = excluded.registration_id"                   \
    " WHERE excluded.point > b.point OR (excluded.point = b.point AND excluded.received_at_ms < b.received_at_ms)"
constexpr const char *kAdd =
    "WITH inserted AS ("
    " INSERT INTO registrations (" SORAKEY_REGISTRATION_COLUMNS("") ")"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18)"
    " RETURNING id, received_at_ms, name, course, point, verdict"
    "), best AS (" SORAKEY_OFFER_BEST("best_results", "verdict <> 'held'") "),"
    " verified AS (" SORAKEY_OFFER_BEST("verified_bests", "verdict = 'verified'") "),"
    " log AS (INSERT INTO key_logs (registration_id, log, spelling) SELECT id, $19, $20 FROM inserted WHERE $19 IS NOT NULL)"
    " SELECT id FROM inserted";
#undef SORAKEY_OFFER_BEST

constexpr Oid kBigint = 20;
constexpr Oid kInteger = 23;
constexpr Oid kText = 25;
constexpr Oid kBoolean = 16;
constexpr Oid kDouble = 701;
constexpr Oid kBytea = 17;

constexpr std::array<Oid, kRegistrationColumns + 2> kAddTypes = {
    kBigint,  // received_at_ms
    kText,    // client_address
    kText,    // name
    kText,    // course
    kInteger, // all_type
    kInteger, // true_type
    kInteger, // diff_type
    kDouble,  // parcent
    kDouble,  // speed
    kDouble,  // time
    kDouble,  // point
    kText,    // password
    kText,    // comment
    kBoolean, // hi_score
    kInteger, // time_chk
    kText,    // version
    kText,    // verdict
    kText,    // held_reason
    kBytea,   // the key log
    kText,    // its spelling settings
};

constexpr const char *kChangedBests =
    "SELECT course, name, point, registration_id FROM best_results WHERE registration_id > $1";

#define SORAKEY_RANKING_FROM(bests)                                                                          \
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("r.")                                                      \
    " FROM " bests " AS b JOIN registrations AS r ON r.id = b.registration_id"                             \
    " WHERE b.course = $1 ORDER BY b.point DESC, b.received_at_ms, b.registration_id LIMIT $2"
constexpr const char *kRanking = SORAKEY_RANKING_FROM("best_results");
constexpr const char *kVerifiedRanking = SORAKEY_RANKING_FROM("verified_bests");
#undef SORAKEY_RANKING_FROM

constexpr const char *kHistory =
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("") " FROM registrations WHERE name = $1 ORDER BY received_at_ms, id";

constexpr const char *kKeyLog = "SELECT log FROM key_logs WHERE registration_id = $1";

constexpr const char *kKeptRun =
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("r.") ", k.log, k.spelling"
    " FROM key_logs AS k JOIN registrations AS r ON r.id = k.registration_id WHERE k.registration_id = $1";

constexpr const char *kWithVerdict =
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("") " FROM registrations WHERE verdict = $1 ORDER BY id DESC LIMIT $2";

constexpr const char *kCount = "SELECT count(*) FROM registrations";

// The highest id: an index lookup.
constexpr const char *kLastChange = "SELECT coalesce(max(id), 0) FROM registrations";

#undef SORAKEY_TABLES_LOCK

QByteArray exactText(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// The parameters of kAdd, in text form but for the key log, which goes as it is in
// binary form (NULL when there is none); the arrays stay valid while this object
// lives.
class AddParameters
{
public:
    explicit AddParameters(const ReceivedResult &registration)
    {
        writeRegistration(registration, *this);
        for (std::size_t i = 0; i < m_next; ++i)
            m_values[i] = m_texts[i].constData();
        const QByteArray &log = registration.keyLog;
        m_values[m_next] = log.isEmpty() ? nullptr : log.constData();
        m_lengths[m_next] = int(log.size());
        m_formats[m_next] = 1;
        m_texts[m_next + 1] = registration.spelling.toUtf8();
        m_values[m_next + 1] = m_texts[m_next + 1].constData();
        m_lengths[m_next + 1] = int(m_texts[m_next + 1].size());
    }

    const char *const *values() const { return m_values.data(); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

    // What writeRegistration hands over, in column order.
    void integer(qint64 value) { m_texts[m_next++] = QByteArray::number(value); }
    void number(double value) { m_texts[m_next++] = exactText(value); }
    void text(const QString &value) { m_texts[m_next++] = value.toUtf8(); }
    void flag(bool value) { m_texts[m_next++] = QByteArray(value ? "t" : "f"); }

private:
    std::array<QByteArray, kAddTypes.size()> m_texts;
    std::array<const char *, kAddTypes.size()> m_values{};
    std::array<int, kAddTypes.size()> m_lengths{};
    std::array<int, kAddTypes.size()> m_formats{}; // 0: text, 1: binary
    std::size_t m_next = 0;
};

// Whether an error is about the data of a statement (a value out of range, a text
// PostgreSQL cannot hold, a constraint), which trying each registration on its own
// may get past; not a timeout, a lock or a lack of resources, which would only
// recur once per registration.
bool refusesTheData(const PGresult *result)
{
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state && (std::strncmp(state, "22", 2) == 0 || std::strncmp(state, "23", 2) == 0);
}

QString value(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

QByteArrayView rawValue(const PGresult *result, int row, int column)
{
    return QByteArrayView(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// One row of a result, as readRegistration reads it.
struct ResultRow
{
    const PGresult *result;
    int row;

    qint64 integer(int column) const { return rawValue(result, row, column).toLongLong(); }
    double number(int column) const { return rawValue(result, row, column).toDouble(); }
    QString text(int column) const { return value(result, row, column); }
    bool flag(int column) const { return rawValue(result, row, column) == "t"; }
};

} // namespace

struct PostgresStore::Private
{
    QByteArray url;
    // Used by the writer thread only. The connection is nullptr after a failure, until
    // the next batch.
    Connection writer;
    BestPoints bests;
    qint64 lastSeenId = 0; // the highest registration id whose best is in bests
    IdlePool<Connection> readers{kMaxIdleReaders};

    Connection connectWriter(QString *error) const;
    void takeChangedBests(const PGresult *rows);
    GroupCommit::Outcome commitBatch(std::span<const ReceivedResult *const> batch);

    // A reader connection; nullptr, with *error set, when none can be had.
    Connection takeReader(Deadline deadline, QString *error);
    // Runs a prepared reader query and hands its result to readRows; false when no
    // connection could be had, or the query failed or took longer than a read may.
    bool read(const char *statement, const std::vector<QByteArray> &parameters,
              const std::function<void(const PGresult *)> &readRows);
};

namespace {

// Brings the schema up to date in one transaction (see kBeginSchema).
bool migrate(PGconn *connection, QString *error)
{
    const Deadline deadline = after(kSchemaWait);
    if (!execute(connection, kBeginSchema, deadline, error))
        return false;
    const std::optional<qint64> version = queryNumber(connection, kSchemaVersion, deadline, error);
    std::optional<std::span<const Migration>> pending;
    if (version)
        pending = pendingMigrations(kMigrations, int(std::clamp<qint64>(*version, -1, INT_MAX)), error);
    bool done = pending.has_value();
    for (const Migration &step : pending.value_or(std::span<const Migration>())) {
        done = done && execute(connection, step.statements, deadline, error);
        const QByteArray record = "DELETE FROM schema_version; INSERT INTO schema_version VALUES ("
            + QByteArray::number(step.version) + ")";
        done = done && execute(connection, record.constData(), deadline, error);
    }
    if (done && execute(connection, "COMMIT", deadline, error))
        return true;
    QString ignored;
    execute(connection, "ROLLBACK", after(StoreWaits::kRead), &ignored);
    return false;
}

} // namespace

std::unique_ptr<PostgresStore> PostgresStore::open(const QString &url, QString *error)
{
    auto d = std::make_unique<Private>();
    d->url = url.toUtf8();
    Connection connection = Pg::connect(d->url, after(kSchemaWait), error);
    if (!connection || !migrate(connection.get(), error))
        return nullptr;
    connection.reset();
    d->writer = d->connectWriter(error);
    if (!d->writer)
        return nullptr;
    const QByteArray none = QByteArray::number(d->lastSeenId);
    const char *const parameters[] = {none.constData()};
    if (!PQsendQueryPrepared(d->writer.get(), "sorakey_changed_bests", 1, parameters, nullptr, nullptr, 0)) {
        *error = connectionError(d->writer.get());
        return nullptr;
    }
    const Result bests = awaitResult(d->writer.get(), after(kSchemaWait), error);
    if (!succeeded(bests))
        return nullptr;
    d->takeChangedBests(bests.get());
    Connection reader = d->takeReader(after(StoreWaits::kRead), error);
    if (!reader)
        return nullptr;
    d->readers.giveBack(std::move(reader));

    Private *p = d.get();
    std::unique_ptr<PostgresStore> store(new PostgresStore(std::move(d)));
    store->startWriter([p](std::span<const ReceivedResult *const> batch) { return p->commitBatch(batch); },
                       kMaxBatch);
    return store;
}

PostgresStore::PostgresStore(std::unique_ptr<Private> d)
    : d(std::move(d))
{
}

PostgresStore::~PostgresStore()
{
    stopWriter();
}

Connection PostgresStore::Private::connectWriter(QString *error) const
{
    const Deadline deadline = after(StoreWaits::kRead);
    Connection connection = Pg::connect(url, deadline, error);
    if (connection && execute(connection.get(), "SET synchronous_commit = on", deadline, error)
        && prepare(connection.get(), "sorakey_add", kAdd, int(kAddTypes.size()), kAddTypes.data(), deadline, error)
        && prepare(connection.get(), "sorakey_changed_bests", kChangedBests, 1, &kBigint, deadline, error))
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
    // The connection is closed: when no answer came in time, the transaction may
    // still commit once the database goes on, but this writer can no longer tell.
    const auto lost = [this, connection]() -> GroupCommit::Outcome {
        qWarning("PostgreSQL store: %s", qUtf8Printable(noAnswer(connection)));
        writer.reset();
        return {Status::Failed, {}};
    };

    const Deadline deadline = after(StoreWaits::kRead);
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
            && PQsendQueryPrepared(connection, "sorakey_add", int(kAddTypes.size()), parameters.values(),
                                   parameters.lengths(), parameters.formats(), 0);
    }
    sent = sent && sendPlain("COMMIT");
    if (!sent || !PQpipelineSync(connection) || !flush(connection, deadline))
        return lost();

    // One result and a null per command, then the sync.
    constexpr std::size_t kChanged = 2;
    constexpr std::size_t kFirstAdd = 3;
    const std::size_t commit = kFirstAdd + batch.size();
    Result changed;
    std::vector<qint64> ids(batch.size());
    bool failed = false;
    bool refused = false; // a registration's data was refused, rather than the transaction as a whole
    bool committed = false;
    bool answered = false;
    for (std::size_t command = 0; command <= commit; ++command) {
        Result result = nextResult(connection, deadline, &answered);
        if (!answered || !result)
            return lost();
        for (;;) {
            const Result rest = nextResult(connection, deadline, &answered);
            if (!answered)
                return lost();
            if (!rest)
                break;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_FATAL_ERROR) {
            if (PQstatus(connection) == CONNECTION_BAD)
                return lost();
            qWarning("PostgreSQL store: %s", qUtf8Printable(resultError(result.get())));
            failed = true;
            refused = refused || refusesTheData(result.get());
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
    const Result sync = nextResult(connection, deadline, &answered);
    if (!answered || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(connection))
        return lost();
    if (PQtransactionStatus(connection) != PQTRANS_IDLE) {
        QString error;
        if (!execute(connection, "ROLLBACK", after(StoreWaits::kRead), &error))
            return lost();
    }

    // The other servers' changes were read under the lock: committed whatever became of
    // this transaction.
    if (changed)
        takeChangedBests(changed.get());
    if (!committed)
        return {refused ? Status::RolledBack : Status::Failed, {}};
    if (!ids.empty())
        lastSeenId = std::max(lastSeenId, *std::max_element(ids.begin(), ids.end()));
    return {Status::Committed, bests.placeCommitted(batch)};
}

Connection PostgresStore::Private::takeReader(Deadline deadline, QString *error)
{
    if (std::optional<Connection> idle = readers.take())
        return std::move(*idle);
    Connection reader = Pg::connect(url, deadline, error);
    const std::array<Oid, 2> rankingTypes = {kText, kInteger};
    if (reader && prepare(reader.get(), "sorakey_ranking", kRanking, 2, rankingTypes.data(), deadline, error)
        && prepare(reader.get(), "sorakey_verified_ranking", kVerifiedRanking, 2, rankingTypes.data(), deadline, error)
        && prepare(reader.get(), "sorakey_history", kHistory, 1, &kText, deadline, error)
        && prepare(reader.get(), "sorakey_key_log", kKeyLog, 1, &kBigint, deadline, error)
        && prepare(reader.get(), "sorakey_kept_run", kKeptRun, 1, &kBigint, deadline, error)
        && prepare(reader.get(), "sorakey_with_verdict", kWithVerdict, 2, rankingTypes.data(), deadline, error)
        && prepare(reader.get(), "sorakey_count", kCount, 0, nullptr, deadline, error)
        && prepare(reader.get(), "sorakey_last_change", kLastChange, 0, nullptr, deadline, error))
        return reader;
    return nullptr;
}

bool PostgresStore::Private::read(const char *statement, const std::vector<QByteArray> &parameters,
                                  const std::function<void(const PGresult *)> &readRows)
{
    const Deadline deadline = after(StoreWaits::kRead);
    QString error;
    Connection reader = takeReader(deadline, &error);
    if (!reader) {
        qWarning("PostgreSQL store: %s", qUtf8Printable(error));
        return false;
    }
    std::vector<const char *> values;
    for (const QByteArray &parameter : parameters)
        values.push_back(parameter.constData());
    Result result;
    if (PQsendQueryPrepared(reader.get(), statement, int(values.size()), values.data(), nullptr, nullptr, 0))
        result = awaitResult(reader.get(), deadline, &error);
    else
        error = connectionError(reader.get());
    if (!succeeded(result)) {
        qWarning("PostgreSQL store: %s", qUtf8Printable(error));
        // A connection that broke, or whose answer is still to come, is not lent again.
        if (result && PQstatus(reader.get()) == CONNECTION_OK)
            readers.giveBack(std::move(reader));
        return false;
    }
    readers.giveBack(std::move(reader));
    readRows(result.get());
    return true;
}

bool PostgresStore::readRanking(const QString &course, int limit, Ranked which, QList<RankingRow> &rows)
{
    return d->read(which == Ranked::Verified ? "sorakey_verified_ranking" : "sorakey_ranking", {course.toUtf8(), QByteArray::number(limit)}, [&rows](const PGresult *result) {
        for (int row = 0; row < PQntuples(result); ++row)
            rows.append(RankingRow{0, readRegistration(ResultRow{result, row})});
    });
}

std::optional<QList<ReceivedResult>> PostgresStore::history(const QString &name)
{
    QList<ReceivedResult> registrations;
    const bool read = d->read("sorakey_history", {name.toUtf8()}, [&registrations](const PGresult *result) {
        for (int row = 0; row < PQntuples(result); ++row)
            registrations.append(readRegistration(ResultRow{result, row}));
    });
    if (!read)
        return std::nullopt;
    return registrations;
}

std::optional<QByteArray> PostgresStore::keyLog(qint64 id)
{
    QByteArray log;
    const bool read = d->read("sorakey_key_log", {QByteArray::number(id)}, [&log](const PGresult *result) {
        // bytea in its hex text form: "\x" and two digits a byte.
        if (PQntuples(result) == 1)
            log = QByteArray::fromHex(rawValue(result, 0, 0).sliced(2).toByteArray());
    });
    if (!read)
        return std::nullopt;
    return log;
}

std::optional<std::optional<KeptRun>> PostgresStore::keptRun(qint64 id)
{
    std::optional<KeptRun> run;
    const bool read = d->read("sorakey_kept_run", {QByteArray::number(id)}, [&run](const PGresult *result) {
        if (PQntuples(result) != 1)
            return;
        // bytea in its hex text form: "\x" and two digits a byte.
        run = KeptRun{readRegistration(ResultRow{result, 0}),
                      QByteArray::fromHex(rawValue(result, 0, kRegistrationColumns + 1).sliced(2).toByteArray()),
                      value(result, 0, kRegistrationColumns + 2)};
    });
    if (!read)
        return std::nullopt;
    return run;
}

std::optional<QList<ReceivedResult>> PostgresStore::withVerdict(Verdict verdict, int limit)
{
    QList<ReceivedResult> registrations;
    const bool read = d->read("sorakey_with_verdict", {verdictText(verdict).toUtf8(), QByteArray::number(std::max(limit, 0))},
                              [&registrations](const PGresult *result) {
                                  for (int row = 0; row < PQntuples(result); ++row)
                                      registrations.append(readRegistration(ResultRow{result, row}));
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

std::optional<qint64> PostgresStore::lastChange()
{
    std::optional<qint64> last;
    d->read("sorakey_last_change", {}, [&last](const PGresult *result) {
        if (PQntuples(result) == 1)
            last = rawValue(result, 0, 0).toLongLong();
    });
    return last;
}
