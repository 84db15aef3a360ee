#include "postgresstore.h"

#include "groupcommit.h"
#include "storerules.h"

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

// The same two tables as the SQLite store: registrations, every registration as it
// came, and best_results, each nickname's best per course, updated by the statement
// that inserts. Nicknames and courses compare byte by byte (COLLATE "C"), as in SQLite.
//
// The writer sends a whole batch as one pipeline (BEGIN, one statement per
// registration, COMMIT): one round trip and one WAL flush per batch. Each statement
// inserts, updates the best and counts the place from the database, so the places
// take in the registrations of the other servers as far as they have committed.
// synchronous_commit is forced on for the writer: COMMIT returns once the WAL is on
// the disk.

namespace {

constexpr std::size_t kMaxBatch = 256;
constexpr std::size_t kMaxIdleReaders = 8;
constexpr int kDeadlockRetries = 3;

// Taken while the tables are created, so that servers starting together do not race
// on CREATE TABLE IF NOT EXISTS. The key is the bytes of "Sorakey".
constexpr const char *kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(23484960118367609);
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
    ON best_results (course, point DESC, received_at_ms, registration_id) INCLUDE (name);
COMMIT;
)sql";

#define SORAKEY_REGISTRATION_COLUMNS                                                            \
    "received_at_ms, client_address, name, course, all_type, true_type, diff_type, parcent, " \
    "speed, time, point, password, comment, hi_score, time_chk, version"
#define SORAKEY_REGISTRATION_COLUMNS_OF_R                                                                     \
    "r.received_at_ms, r.client_address, r.name, r.course, r.all_type, r.true_type, r.diff_type, r.parcent, " \
    "r.speed, r.time, r.point, r.password, r.comment, r.hi_score, r.time_chk, r.version"

// Inserts a registration, makes it its nickname's best when it is higher (equal
// points keep the earlier one), and answers its place. The count reads the snapshot
// taken before this statement, which holds the earlier statements of the batch; the
// nickname's own best is left out either way.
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
    " SELECT 1 + count(*) FROM best_results WHERE course = $4 AND point > $11 AND name <> $3";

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

constexpr const char *kRanking =
    "SELECT " SORAKEY_REGISTRATION_COLUMNS_OF_R
    " FROM best_results AS b JOIN registrations AS r ON r.id = b.registration_id"
    " WHERE b.course = $1 ORDER BY b.point DESC, b.received_at_ms, b.registration_id LIMIT $2";

constexpr const char *kHistory =
    "SELECT " SORAKEY_REGISTRATION_COLUMNS " FROM registrations WHERE name = $1 ORDER BY received_at_ms, id";

constexpr const char *kCount = "SELECT count(*) FROM registrations";

#undef SORAKEY_REGISTRATION_COLUMNS
#undef SORAKEY_REGISTRATION_COLUMNS_OF_R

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

bool sqlStateIs(const PGresult *result, const char *state)
{
    const char *actual = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return actual && qstrcmp(actual, state) == 0;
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
    explicit AddParameters(const Registration &registration)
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

Registration readRegistration(const PGresult *result, int row)
{
    Registration registration;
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

// How one attempt at a batch ended.
enum class Attempt {
    Committed,
    Deadlocked, // rolled back because another server held a best row: worth again
    RolledBack, // a statement failed and nothing is stored
    Lost,       // the connection failed: whether it committed is not known
};

} // namespace

struct PostgresStore::Private
{
    QByteArray url;
    Connection writer; // used by the writer thread only; nullptr after a failure, until the next batch
    std::mutex readersMutex;
    std::vector<Connection> idleReaders;
    // Declared last: its thread stops before the connections above are closed.
    std::unique_ptr<GroupCommit> groupCommit;

    Connection connectWriter(QString *error) const;
    GroupCommit::Outcome commitBatch(std::span<const Registration *const> batch);
    Attempt runPipeline(std::span<const Registration *const> batch, const std::vector<std::size_t> &order,
                        std::vector<int> &places);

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
    Connection connection = connect(d->url, error);
    if (!connection || !execute(connection.get(), kSchema, error))
        return nullptr;
    connection.reset();
    d->writer = d->connectWriter(error);
    if (!d->writer)
        return nullptr;
    Connection reader = d->takeReader(error);
    if (!reader)
        return nullptr;
    d->giveBack(std::move(reader));

    Private *p = d.get();
    d->groupCommit = std::make_unique<GroupCommit>(
        [p](std::span<const Registration *const> batch) { return p->commitBatch(batch); }, kMaxBatch);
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
        && prepare(connection.get(), "sorakey_add", kAdd, int(kAddTypes.size()), kAddTypes.data(), error))
        return connection;
    return nullptr;
}

GroupCommit::Outcome PostgresStore::Private::commitBatch(std::span<const Registration *const> batch)
{
    using Status = GroupCommit::Outcome::Status;
    // In the order of their best rows, so that two servers committing at once lock
    // those rows in the same order; a deadlock is still retried, in case.
    std::vector<std::size_t> order(batch.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [batch](std::size_t a, std::size_t b) {
        const Submission &x = batch[a]->submission;
        const Submission &y = batch[b]->submission;
        if (const int course = x.course.compare(y.course); course != 0)
            return course < 0;
        return x.name < y.name;
    });
    for (int attempt = 0;; ++attempt) {
        if (!writer) {
            QString error;
            writer = connectWriter(&error);
            if (!writer) {
                qWarning("PostgreSQL store: %s", qUtf8Printable(error));
                return {Status::Failed, {}};
            }
        }
        std::vector<int> places(batch.size());
        switch (runPipeline(batch, order, places)) {
        case Attempt::Committed:
            return {Status::Committed, std::move(places)};
        case Attempt::Deadlocked:
            if (attempt < kDeadlockRetries)
                continue;
            return {Status::RolledBack, {}};
        case Attempt::RolledBack:
            return {Status::RolledBack, {}};
        case Attempt::Lost:
            writer.reset();
            return {Status::Failed, {}};
        }
    }
}

Attempt PostgresStore::Private::runPipeline(std::span<const Registration *const> batch,
                                            const std::vector<std::size_t> &order, std::vector<int> &places)
{
    PGconn *connection = writer.get();
    const auto lost = [connection] {
        qWarning("PostgreSQL store: %s", qUtf8Printable(connectionError(connection)));
        return Attempt::Lost;
    };
    if (!PQenterPipelineMode(connection))
        return lost();
    bool sent = PQsendQueryParams(connection, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (const std::size_t i : order) {
        const AddParameters parameters(*batch[i]);
        sent = sent
            && PQsendQueryPrepared(connection, "sorakey_add", int(kAddTypes.size()), parameters.values(), nullptr,
                                   nullptr, 0);
    }
    sent = sent && PQsendQueryParams(connection, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (!sent || !PQpipelineSync(connection))
        return lost();

    // One result and a null per command, then the sync.
    Attempt attempt = Attempt::Committed;
    const std::size_t commands = order.size() + 2;
    for (std::size_t command = 0; command < commands; ++command) {
        const Result result(PQgetResult(connection));
        if (!result)
            return lost();
        while (const Result rest{PQgetResult(connection)}) {
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_PIPELINE_ABORTED)
            continue;
        if (status == PGRES_FATAL_ERROR) {
            if (PQstatus(connection) == CONNECTION_BAD)
                return lost();
            // An error of COMMIT itself leaves the outcome unknown.
            if (command == commands - 1)
                attempt = Attempt::Lost;
            else
                attempt = sqlStateIs(result.get(), "40P01") ? Attempt::Deadlocked : Attempt::RolledBack;
            qWarning("PostgreSQL store: %s", qUtf8Printable(resultError(result.get())));
            continue;
        }
        const bool isAdd = command > 0 && command < commands - 1;
        if (isAdd && status == PGRES_TUPLES_OK && PQntuples(result.get()) == 1)
            places[order[command - 1]] = rawValue(result.get(), 0, 0).toInt();
        else if (isAdd || status != PGRES_COMMAND_OK)
            attempt = Attempt::RolledBack;
    }
    const Result sync(PQgetResult(connection));
    if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(connection))
        return lost();
    if (PQtransactionStatus(connection) != PQTRANS_IDLE) {
        QString error;
        if (!execute(connection, "ROLLBACK", &error))
            return lost();
    }
    return attempt;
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

std::optional<int> PostgresStore::add(const Registration &registration)
{
    if (!isStorable(registration))
        return std::nullopt;
    return d->groupCommit->add(registration);
}

QList<RankingRow> PostgresStore::ranking(const QString &course, int limit)
{
    QList<RankingRow> rows;
    if (limit <= 0)
        return rows;
    d->read("sorakey_ranking", {course.toUtf8(), QByteArray::number(limit)}, [&rows](const PGresult *result) {
        for (int row = 0; row < PQntuples(result); ++row)
            rows.append(RankingRow{0, readRegistration(result, row)});
    });
    numberPlaces(rows);
    return rows;
}

QList<Registration> PostgresStore::history(const QString &name)
{
    QList<Registration> registrations;
    d->read("sorakey_history", {name.toUtf8()}, [&registrations](const PGresult *result) {
        for (int row = 0; row < PQntuples(result); ++row)
            registrations.append(readRegistration(result, row));
    });
    return registrations;
}

qint64 PostgresStore::count()
{
    qint64 total = 0;
    d->read("sorakey_count", {}, [&total](const PGresult *result) {
        if (PQntuples(result) == 1)
            total = rawValue(result, 0, 0).toLongLong();
    });
    return total;
}
