#include "store/sqlitestore.h"

#include "store/bestpoints.h"
#include "store/groupcommit.h"
#include "store/idlepool.h"
#include "store/migrations.h"
#include "store/registrationfields.h"
#include "store/storerules.h"

#include "common/sqlitehandles.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

// The file holds four tables. registrations keeps every registration as it came, with
// its verdict, and the indexes of the ranking (course, name, point), of a player's
// history (name, received_at_ms) and of the verdicts. best_results keeps each
// nickname's best result per course among those that may be ranked (not the held
// ones), with the registration that set it, and verified_bests the same among the
// verified ones; the writer updates them in the same transaction as it inserts, so
// that a ranking page reads one row per nickname instead of every registration.
// key_logs keeps the key log sent with a result, by the result's id.
//
// Places come from the writer's BestPoints. BEGIN IMMEDIATE makes the writer the only
// one in the file, and registration ids grow with every insert, so the best_results
// rows whose registration_id is above the highest one the writer has seen are exactly
// what other processes changed since: it reads those first in each transaction, and
// the places are right even with several servers on one file.
//
// Durability: synchronous=FULL. The writer's COMMIT returns only after the log is on
// the disk, so an answered registration survives not only a kill of the server but a
// power cut too; grouping the registrations makes that one flush per batch. (With WAL,
// NORMAL would already survive a kill of the process, since the log is written before
// COMMIT returns and the kernel keeps it, but not the loss of the machine.)
//
// Waits are bounded: a connection waits at most StoreWaits::kStatement for a lock that
// another process holds, and a read that runs longer than StoreWaits::kRead is
// interrupted. The file's user_version is the number of the last schema step taken.

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxBatch = 1024;     // registrations in one transaction
constexpr std::size_t kMaxIdleReaders = 8; // reader connections kept open between calls
constexpr int kProgressSteps = 1000;       // virtual machine steps between looks at a read's clock

// The schema's steps, in order. A file from before the numbers (user_version 0) has
// the tables of step 1 already: IF NOT EXISTS takes them as they are.
constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE IF NOT EXISTS registrations (
    id INTEGER PRIMARY KEY,
    received_at_ms INTEGER NOT NULL,
    client_address TEXT NOT NULL,
    name TEXT NOT NULL,
    course TEXT NOT NULL,
    all_type INTEGER NOT NULL,
    true_type INTEGER NOT NULL,
    diff_type INTEGER NOT NULL,
    parcent REAL NOT NULL,
    speed REAL NOT NULL,
    time REAL NOT NULL,
    point REAL NOT NULL,
    password TEXT NOT NULL,
    comment TEXT NOT NULL,
    hi_score INTEGER NOT NULL,
    time_chk INTEGER NOT NULL,
    version TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS registrations_by_course_name_point ON registrations (course, name, point);
CREATE INDEX IF NOT EXISTS registrations_by_name_time ON registrations (name, received_at_ms);
CREATE TABLE IF NOT EXISTS best_results (
    course TEXT NOT NULL,
    name TEXT NOT NULL,
    point REAL NOT NULL,
    received_at_ms INTEGER NOT NULL,
    registration_id INTEGER NOT NULL,
    PRIMARY KEY (course, name)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS best_results_by_course_point
    ON best_results (course, point DESC, received_at_ms, registration_id);
CREATE INDEX IF NOT EXISTS best_results_by_registration ON best_results (registration_id);
)sql"},
    // Verdicts and key logs. What was stored before was sent without a log: unverified.
    {2, R"sql(
ALTER TABLE registrations ADD COLUMN verdict TEXT NOT NULL DEFAULT 'unverified'
    CHECK (verdict IN ('unverified', 'verified', 'held'));
ALTER TABLE registrations ADD COLUMN held_reason TEXT NOT NULL DEFAULT '';
CREATE INDEX registrations_by_verdict ON registrations (verdict, id);
CREATE TABLE verified_bests (
    course TEXT NOT NULL,
    name TEXT NOT NULL,
    point REAL NOT NULL,
    received_at_ms INTEGER NOT NULL,
    registration_id INTEGER NOT NULL,
    PRIMARY KEY (course, name)
) WITHOUT ROWID;
CREATE INDEX verified_bests_by_course_point ON verified_bests (course, point DESC, received_at_ms, registration_id);
CREATE TABLE key_logs (
    registration_id INTEGER PRIMARY KEY REFERENCES registrations (id),
    log BLOB NOT NULL CHECK (length(log) <= 65536)
);
)sql"},
    // The spelling settings a key log was typed with, beside it: a replay plays the run
    // again with them. Logs stored before have none.
    {3, R"sql(
ALTER TABLE key_logs ADD COLUMN spelling TEXT NOT NULL DEFAULT '';
)sql"},
};

constexpr const char *kInsert =
    "INSERT INTO registrations (" SORAKEY_REGISTRATION_COLUMNS("") ")"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)";

// A nickname's best: higher points win, equal points keep the earlier result.
constexpr const char *kUpsertBest =
    "INSERT INTO best_results (course, name, point, received_at_ms, registration_id)"
    " VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (course, name) DO UPDATE SET point = excluded.point,"
    " received_at_ms = excluded.received_at_ms, registration_id = excluded.registration_id"
    " WHERE excluded.point > best_results.point"
    " OR (excluded.point = best_results.point AND excluded.received_at_ms < best_results.received_at_ms)";

constexpr const char *kUpsertVerifiedBest =
    "INSERT INTO verified_bests (course, name, point, received_at_ms, registration_id)"
    " VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (course, name) DO UPDATE SET point = excluded.point,"
    " received_at_ms = excluded.received_at_ms, registration_id = excluded.registration_id"
    " WHERE excluded.point > verified_bests.point"
    " OR (excluded.point = verified_bests.point AND excluded.received_at_ms < verified_bests.received_at_ms)";

constexpr const char *kInsertKeyLog = "INSERT INTO key_logs (registration_id, log, spelling) VALUES (?1, ?2, ?3)";

// The bests changed since the registration id ?1.
constexpr const char *kChangedBests =
    "SELECT course, name, point, registration_id FROM best_results WHERE registration_id > ?1";

#define SORAKEY_RANKING_FROM(bests)                                                                          \
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("r.")                                                      \
    " FROM " bests " AS b JOIN registrations AS r ON r.id = b.registration_id"                             \
    " WHERE b.course = ?1 ORDER BY b.point DESC, b.received_at_ms, b.registration_id LIMIT ?2"
constexpr const char *kRanking = SORAKEY_RANKING_FROM("best_results");
constexpr const char *kVerifiedRanking = SORAKEY_RANKING_FROM("verified_bests");
#undef SORAKEY_RANKING_FROM

constexpr const char *kHistory =
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("") " FROM registrations WHERE name = ?1 ORDER BY received_at_ms, id";

constexpr const char *kKeyLog = "SELECT log FROM key_logs WHERE registration_id = ?1";

constexpr const char *kKeptRun =
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("r.") ", k.log, k.spelling"
    " FROM key_logs AS k JOIN registrations AS r ON r.id = k.registration_id WHERE k.registration_id = ?1";

constexpr const char *kWithVerdict =
    "SELECT " SORAKEY_REGISTRATION_READ_COLUMNS("") " FROM registrations WHERE verdict = ?1 ORDER BY id DESC LIMIT ?2";

constexpr const char *kCount = "SELECT COUNT(*) FROM registrations";

// The highest id: the last row of the table's b-tree.
constexpr const char *kLastChange = "SELECT coalesce(max(id), 0) FROM registrations";

using Sqlite::Database;
using Sqlite::execute;
using Sqlite::lastError;
using Sqlite::prepare;
using Sqlite::Statement;
using Run = Sqlite::Use;

Database openConnection(const QString &path, int flags, QString *error)
{
    sqlite3 *raw = nullptr;
    const int status = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Database db(raw);
    if (status != SQLITE_OK) {
        *error = raw ? lastError(raw) : QString::fromUtf8(sqlite3_errstr(status));
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), int(StoreWaits::kStatement.count()));
    return db;
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// Binds the fields of a registration to ?1 ... ?18, as writeRegistration hands them over.
class RegistrationBinder
{
public:
    explicit RegistrationBinder(sqlite3_stmt *statement) : m_statement(statement) {}

    void integer(qint64 value) { sqlite3_bind_int64(m_statement, ++m_index, value); }
    void number(double value) { sqlite3_bind_double(m_statement, ++m_index, value); }
    void text(const QString &value) { bindText(m_statement, ++m_index, value); }
    void flag(bool value) { sqlite3_bind_int(m_statement, ++m_index, value ? 1 : 0); }

private:
    sqlite3_stmt *m_statement;
    int m_index = 0;
};

// The current row of a statement, as readRegistration reads it.
struct StatementRow
{
    sqlite3_stmt *statement;

    qint64 integer(int column) const { return sqlite3_column_int64(statement, column); }
    double number(int column) const { return sqlite3_column_double(statement, column); }
    QString text(int column) const { return columnText(statement, column); }
    bool flag(int column) const { return sqlite3_column_int(statement, column) != 0; }
};

// A connection of the readers, with its statements prepared once.
struct Reader
{
    Database db;
    Statement ranking;
    Statement verifiedRanking;
    Statement history;
    Statement keyLog;
    Statement keptRun;
    Statement withVerdict;
    Statement count;
    Statement lastChange;
    Clock::time_point deadline; // of the read under way
};

// Interrupts a read whose time is up.
int interruptLateRead(void *reader)
{
    return Clock::now() > static_cast<const Reader *>(reader)->deadline ? 1 : 0;
}

// The writer's connection: only the writer thread uses it once the store is open.
struct Writer
{
    Database db;
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement insert;
    Statement upsertBest;
    Statement upsertVerifiedBest;
    Statement insertKeyLog;
    Statement changedBests;
};

// Brings the schema up to date in one transaction, which BEGIN IMMEDIATE keeps other
// processes out of while it reads the version.
bool migrate(sqlite3 *db, QString *error)
{
    if (!execute(db, "BEGIN IMMEDIATE", error))
        return false;
    std::optional<std::span<const Migration>> pending;
    {
        const Statement version = prepare(db, "PRAGMA user_version", error);
        if (version && sqlite3_step(version.get()) == SQLITE_ROW)
            pending = pendingMigrations(kMigrations, sqlite3_column_int(version.get(), 0), error);
        else if (version)
            *error = lastError(db);
    }
    bool done = pending.has_value();
    for (const Migration &step : pending.value_or(std::span<const Migration>())) {
        // PRAGMA takes no parameters; the number is the program's own.
        const QByteArray record = "PRAGMA user_version = " + QByteArray::number(step.version);
        done = done && execute(db, step.statements, error) && execute(db, record.constData(), error);
    }
    if (done && execute(db, "COMMIT", error))
        return true;
    QString ignored;
    execute(db, "ROLLBACK", &ignored);
    return false;
}

} // namespace

struct SqliteStore::Private
{
    QString path;
    Writer writer;
    BestPoints bests;
    sqlite3_int64 lastSeenId = 0; // the highest registration id whose best is in bests
    IdlePool<std::unique_ptr<Reader>> readers{kMaxIdleReaders};

    GroupCommit::Outcome commitBatch(std::span<const ReceivedResult *const> batch);
    bool step(const Statement &statement);
    bool readChangedBests();
    std::optional<sqlite3_int64> storeOne(const ReceivedResult &registration);

    // A reader connection; nullptr, with *error set, when none can be opened.
    std::unique_ptr<Reader> takeReader(QString *error);

    // Runs query with a reader connection lent for the length of the call, and fills
    // the results from its rows; false when no connection could be had or the query
    // failed.
    template<typename ReadRow>
    bool read(Statement Reader::*query, const std::function<void(sqlite3_stmt *)> &bind, ReadRow readRow);
};

template<typename ReadRow>
bool SqliteStore::Private::read(Statement Reader::*query, const std::function<void(sqlite3_stmt *)> &bind, ReadRow readRow)
{
    QString error;
    std::unique_ptr<Reader> reader = takeReader(&error);
    if (!reader) {
        qWarning("SQLite store %s: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    reader->deadline = Clock::now() + StoreWaits::kRead;
    int status = SQLITE_ROW;
    {
        const Run run((*reader).*query);
        bind(*run);
        while ((status = sqlite3_step(*run)) == SQLITE_ROW)
            readRow(*run);
        if (status != SQLITE_DONE)
            qWarning("SQLite store %s: %s", qUtf8Printable(path), qUtf8Printable(lastError(reader->db.get())));
    }
    readers.giveBack(std::move(reader));
    return status == SQLITE_DONE;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const QString &path, QString *error)
{
    auto d = std::make_unique<Private>();
    d->path = path;
    Writer &w = d->writer;
    w.db = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!w.db)
        return nullptr;
    // SQLite opens a file it may only read without a word; the server would then listen
    // and answer 503 to every registration.
    if (sqlite3_db_readonly(w.db.get(), "main") != 0) {
        *error = QStringLiteral("%1 can be read but not written").arg(path);
        return nullptr;
    }

    const Statement journalMode = prepare(w.db.get(), "PRAGMA journal_mode=WAL", error);
    if (!journalMode)
        return nullptr;
    {
        const Run run(journalMode);
        if (sqlite3_step(*run) != SQLITE_ROW) {
            *error = lastError(w.db.get());
            return nullptr;
        }
        if (columnText(*run, 0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("%1 cannot be kept in WAL mode").arg(path);
            return nullptr;
        }
    }
    if (!execute(w.db.get(), "PRAGMA synchronous=FULL", error) || !migrate(w.db.get(), error))
        return nullptr;
    for (auto [statement, sql] : {std::pair{&w.begin, "BEGIN IMMEDIATE"}, std::pair{&w.commit, "COMMIT"},
                                  std::pair{&w.rollback, "ROLLBACK"}, std::pair{&w.insert, kInsert},
                                  std::pair{&w.upsertBest, kUpsertBest},
                                  std::pair{&w.upsertVerifiedBest, kUpsertVerifiedBest},
                                  std::pair{&w.insertKeyLog, kInsertKeyLog}, std::pair{&w.changedBests, kChangedBests}}) {
        *statement = prepare(w.db.get(), sql, error);
        if (!*statement)
            return nullptr;
    }
    if (!d->readChangedBests()) {
        *error = lastError(w.db.get());
        return nullptr;
    }
    // A reader now, so that a file that cannot be read fails here and not on the first page.
    std::unique_ptr<Reader> reader = d->takeReader(error);
    if (!reader)
        return nullptr;
    d->readers.giveBack(std::move(reader));

    Private *p = d.get();
    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(d)));
    store->startWriter([p](std::span<const ReceivedResult *const> batch) { return p->commitBatch(batch); },
                       kMaxBatch);
    return store;
}

SqliteStore::SqliteStore(std::unique_ptr<Private> d)
    : d(std::move(d))
{
}

SqliteStore::~SqliteStore()
{
    stopWriter();
}

bool SqliteStore::Private::step(const Statement &statement)
{
    const Run run(statement);
    const int status = sqlite3_step(*run);
    if (status == SQLITE_DONE || status == SQLITE_ROW)
        return true;
    qWarning("SQLite store %s: %s", qUtf8Printable(path), qUtf8Printable(lastError(writer.db.get())));
    return false;
}

bool SqliteStore::Private::readChangedBests()
{
    const Run query(writer.changedBests);
    sqlite3_bind_int64(*query, 1, lastSeenId);
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(*query)) == SQLITE_ROW) {
        bests.set(columnText(*query, 0), columnText(*query, 1), sqlite3_column_double(*query, 2));
        lastSeenId = std::max(lastSeenId, sqlite3_column_int64(*query, 3));
    }
    return status == SQLITE_DONE;
}

// Inserts the registration and its key log, and makes it its nickname's best when it
// is higher in the rankings that take it; the registration's id.
std::optional<sqlite3_int64> SqliteStore::Private::storeOne(const ReceivedResult &registration)
{
    const Submission &s = registration.submission;
    {
        const Run insert(writer.insert);
        RegistrationBinder binder(*insert);
        writeRegistration(registration, binder);
        if (sqlite3_step(*insert) != SQLITE_DONE)
            return std::nullopt;
    }
    const sqlite3_int64 id = sqlite3_last_insert_rowid(writer.db.get());
    if (!registration.keyLog.isEmpty()) {
        const Run insertLog(writer.insertKeyLog);
        sqlite3_bind_int64(*insertLog, 1, id);
        sqlite3_bind_blob64(*insertLog, 2, registration.keyLog.constData(),
                            sqlite3_uint64(registration.keyLog.size()), SQLITE_TRANSIENT);
        bindText(*insertLog, 3, registration.spelling);
        if (sqlite3_step(*insertLog) != SQLITE_DONE)
            return std::nullopt;
    }
    std::vector<const Statement *> upserts;
    if (registration.verdict != Verdict::Held)
        upserts.push_back(&writer.upsertBest);
    if (registration.verdict == Verdict::Verified)
        upserts.push_back(&writer.upsertVerifiedBest);
    for (const Statement *statement : upserts) {
        const Run upsert(*statement);
        bindText(*upsert, 1, s.course);
        bindText(*upsert, 2, s.name);
        sqlite3_bind_double(*upsert, 3, s.point);
        sqlite3_bind_int64(*upsert, 4, registration.receivedAtMs);
        sqlite3_bind_int64(*upsert, 5, id);
        if (sqlite3_step(*upsert) != SQLITE_DONE)
            return std::nullopt;
    }
    return id;
}

GroupCommit::Outcome SqliteStore::Private::commitBatch(std::span<const ReceivedResult *const> batch)
{
    using Status = GroupCommit::Outcome::Status;
    const auto warn = [this] {
        qWarning("SQLite store %s: %s", qUtf8Printable(path), qUtf8Printable(lastError(writer.db.get())));
    };
    if (!step(writer.begin))
        return {Status::Failed, {}};
    // What other servers changed is committed whatever becomes of this transaction.
    if (!readChangedBests()) {
        warn();
        step(writer.rollback);
        return {Status::Failed, {}};
    }
    std::vector<sqlite3_int64> ids;
    ids.reserve(batch.size());
    for (const ReceivedResult *registration : batch) {
        const std::optional<sqlite3_int64> id = storeOne(*registration);
        if (!id) {
            warn();
            step(writer.rollback);
            return {Status::RolledBack, {}};
        }
        ids.push_back(*id);
    }
    if (!step(writer.commit)) {
        if (!sqlite3_get_autocommit(writer.db.get()))
            step(writer.rollback);
        return {Status::Failed, {}};
    }
    if (!ids.empty())
        lastSeenId = std::max(lastSeenId, *std::max_element(ids.begin(), ids.end()));
    return {Status::Committed, bests.placeCommitted(batch)};
}

std::unique_ptr<Reader> SqliteStore::Private::takeReader(QString *error)
{
    if (std::optional<std::unique_ptr<Reader>> idle = readers.take())
        return std::move(*idle);
    auto reader = std::make_unique<Reader>();
    reader->db = openConnection(path, SQLITE_OPEN_READWRITE, error);
    if (!reader->db || !execute(reader->db.get(), "PRAGMA query_only=1", error))
        return nullptr;
    for (auto [statement, sql] : {std::pair{&reader->ranking, kRanking}, std::pair{&reader->verifiedRanking, kVerifiedRanking},
                                  std::pair{&reader->history, kHistory}, std::pair{&reader->keyLog, kKeyLog},
                                  std::pair{&reader->keptRun, kKeptRun},
                                  std::pair{&reader->withVerdict, kWithVerdict}, std::pair{&reader->count, kCount},
                                  std::pair{&reader->lastChange, kLastChange}}) {
        *statement = prepare(reader->db.get(), sql, error);
        if (!*statement)
            return nullptr;
    }
    sqlite3_progress_handler(reader->db.get(), kProgressSteps, interruptLateRead, reader.get());
    return reader;
}

bool SqliteStore::readRanking(const QString &course, int limit, Ranked which, QList<RankingRow> &rows)
{
    return d->read(
        which == Ranked::Verified ? &Reader::verifiedRanking : &Reader::ranking,
        [&](sqlite3_stmt *query) {
            bindText(query, 1, course);
            sqlite3_bind_int(query, 2, limit);
        },
        [&](sqlite3_stmt *row) { rows.append(RankingRow{0, readRegistration(StatementRow{row})}); });
}

std::optional<QList<ReceivedResult>> SqliteStore::history(const QString &name)
{
    QList<ReceivedResult> registrations;
    const bool read = d->read(
        &Reader::history, [&](sqlite3_stmt *query) { bindText(query, 1, name); },
        [&](sqlite3_stmt *row) { registrations.append(readRegistration(StatementRow{row})); });
    if (!read)
        return std::nullopt;
    return registrations;
}

std::optional<QByteArray> SqliteStore::keyLog(qint64 id)
{
    QByteArray log;
    const bool read = d->read(
        &Reader::keyLog, [&](sqlite3_stmt *query) { sqlite3_bind_int64(query, 1, id); },
        [&](sqlite3_stmt *row) {
            log = QByteArray(static_cast<const char *>(sqlite3_column_blob(row, 0)), sqlite3_column_bytes(row, 0));
        });
    if (!read)
        return std::nullopt;
    return log;
}

std::optional<std::optional<KeptRun>> SqliteStore::keptRun(qint64 id)
{
    std::optional<KeptRun> run;
    const bool read = d->read(
        &Reader::keptRun, [&](sqlite3_stmt *query) { sqlite3_bind_int64(query, 1, id); },
        [&](sqlite3_stmt *row) {
            run = KeptRun{readRegistration(StatementRow{row}),
                          QByteArray(static_cast<const char *>(sqlite3_column_blob(row, kRegistrationColumns + 1)),
                                     sqlite3_column_bytes(row, kRegistrationColumns + 1)),
                          columnText(row, kRegistrationColumns + 2)};
        });
    if (!read)
        return std::nullopt;
    return run;
}

std::optional<QList<ReceivedResult>> SqliteStore::withVerdict(Verdict verdict, int limit)
{
    QList<ReceivedResult> registrations;
    const bool read = d->read(
        &Reader::withVerdict,
        [&](sqlite3_stmt *query) {
            bindText(query, 1, verdictText(verdict));
            sqlite3_bind_int(query, 2, std::max(limit, 0));
        },
        [&](sqlite3_stmt *row) { registrations.append(readRegistration(StatementRow{row})); });
    if (!read)
        return std::nullopt;
    return registrations;
}

std::optional<qint64> SqliteStore::count()
{
    qint64 total = 0;
    const bool read = d->read(
        &Reader::count, [](sqlite3_stmt *) {}, [&](sqlite3_stmt *row) { total = sqlite3_column_int64(row, 0); });
    if (!read)
        return std::nullopt;
    return total;
}

std::optional<qint64> SqliteStore::lastChange()
{
    std::optional<qint64> last;
    const bool read = d->read(
        &Reader::lastChange, [](sqlite3_stmt *) {}, [&](sqlite3_stmt *row) { last = sqlite3_column_int64(row, 0); });
    return read ? last : std::nullopt;
}
