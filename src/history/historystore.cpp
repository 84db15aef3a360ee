#include "historystore.h"

#include "keylog.h"

#include "common/sqlitehandles.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <limits>

// The file holds the runs in three tables. runs keeps one row per course played: its course and
// file, start time, spelling choices, figures and whether it was completed. run_keys
// keeps each run's keys as one key log (see keylog.h): the statistics window reads
// every key of every run, and one value per run reads many times faster than one row
// per key. run_guides keeps each sentence's guide as the player typed it. Beside them,
// best_key_logs keeps the key logs the ranking server could not take, and daily_done
// the days whose daily challenge was played to its end.
//
// Durability: synchronous=FULL, so a COMMIT returns only when the run is on the disk.
// The write happens once per course and off the key path, so the flush costs the
// player nothing.

namespace History {

namespace {

// Each entry brings the file from the version before it to its own number, in one
// transaction together with the new user_version.
constexpr std::array<const char *, HistoryStore::kSchemaVersion> kMigrations = {
    // 1: the runs, their key logs and their guides.
    R"sql(
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    started_at_ms INTEGER NOT NULL,
    course TEXT NOT NULL,
    file_path TEXT NOT NULL,
    file_crc INTEGER NOT NULL,
    zi INTEGER NOT NULL, ti INTEGER NOT NULL, tu INTEGER NOT NULL, si INTEGER NOT NULL,
    fu INTEGER NOT NULL, sya INTEGER NOT NULL, zya INTEGER NOT NULL, tya INTEGER NOT NULL,
    la INTEGER NOT NULL, input_view INTEGER NOT NULL,
    completed INTEGER NOT NULL,
    all_type INTEGER NOT NULL,
    diff_type INTEGER NOT NULL,
    time INTEGER NOT NULL,
    speed REAL NOT NULL,
    point REAL NOT NULL,
    parcent REAL NOT NULL,
    rank TEXT NOT NULL
);
CREATE TABLE run_keys (
    run_id INTEGER PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,
    format INTEGER NOT NULL,
    key_count INTEGER NOT NULL,
    keys BLOB NOT NULL
);
CREATE TABLE run_guides (
    run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
    sentence INTEGER NOT NULL,
    guide TEXT NOT NULL,
    PRIMARY KEY (run_id, sentence)
) WITHOUT ROWID;
)sql",
    // 2: a course's runs in order of time, for its progress.
    R"sql(
CREATE INDEX runs_by_course_time ON runs (course, started_at_ms);
)sql",
    // 3: the best key log of each course and file that the ranking server could not take.
    R"sql(
CREATE TABLE best_key_logs (
    course TEXT NOT NULL,
    file_crc INTEGER NOT NULL,
    points REAL NOT NULL,
    kept_at_ms INTEGER NOT NULL,
    request BLOB NOT NULL,
    PRIMARY KEY (course, file_crc)
) WITHOUT ROWID;
)sql",
    // 4: the days whose daily challenge was played to its end, as "YYYY-MM-DD".
    R"sql(
CREATE TABLE daily_done (
    day TEXT PRIMARY KEY
) WITHOUT ROWID;
)sql",
};

constexpr const char *kInsertRun =
    "INSERT INTO runs (started_at_ms, course, file_path, file_crc, zi, ti, tu, si, fu, sya, zya, tya, la,"
    " input_view, completed, all_type, diff_type, time, speed, point, parcent, rank)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)";
constexpr const char *kInsertKeys = "INSERT INTO run_keys (run_id, format, key_count, keys) VALUES (?1, ?2, ?3, ?4)";
constexpr const char *kInsertGuide = "INSERT INTO run_guides (run_id, sentence, guide) VALUES (?1, ?2, ?3)";
#define SORAKEY_RUN_COLUMNS                                                                                    \
    "SELECT r.id, r.started_at_ms, r.course, r.file_path, r.file_crc, r.zi, r.ti, r.tu, r.si, r.fu, r.sya,"    \
    " r.zya, r.tya, r.la, r.input_view, r.completed, r.all_type, r.diff_type, r.time, r.speed, r.point,"      \
    " r.parcent, r.rank, k.format, k.keys FROM runs AS r LEFT JOIN run_keys AS k ON k.run_id = r.id"
constexpr const char *kSelectRuns = SORAKEY_RUN_COLUMNS " ORDER BY r.started_at_ms, r.id";
constexpr const char *kSelectGuides = "SELECT run_id, sentence, guide FROM run_guides ORDER BY run_id, sentence";
// The completed run of a course (and, for "file", of one question file) with the most
// points; of runs with as many, the quickest, and then the first.
constexpr const char *kSelectBestRun =
    SORAKEY_RUN_COLUMNS " WHERE r.course = ?1 AND r.completed = 1 AND (r.course <> 'file' OR r.file_crc = ?2)"
                        " ORDER BY r.point DESC, r.time, r.id LIMIT 1";
#undef SORAKEY_RUN_COLUMNS
constexpr const char *kSelectGuidesOfRun = "SELECT sentence, guide FROM run_guides WHERE run_id = ?1 ORDER BY sentence";
constexpr const char *kCountRuns = "SELECT COUNT(*) FROM runs";
constexpr const char *kBestPoint = "SELECT MAX(point) FROM runs"
                                   " WHERE course = ?1 AND completed = 1 AND (course <> 'file' OR file_crc = ?2)";
// A log with more points replaces the one kept; one with as many or fewer leaves it.
constexpr const char *kKeepBestKeyLog =
    "INSERT INTO best_key_logs (course, file_crc, points, kept_at_ms, request) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (course, file_crc) DO UPDATE SET points = excluded.points, kept_at_ms = excluded.kept_at_ms,"
    " request = excluded.request WHERE excluded.points > best_key_logs.points";
constexpr const char *kSelectBestKeyLog =
    "SELECT points, kept_at_ms, request FROM best_key_logs WHERE course = ?1 AND file_crc = ?2";
constexpr const char *kMarkDailyDone = "INSERT OR IGNORE INTO daily_done (day) VALUES (?1)";
constexpr const char *kSelectDailyDone = "SELECT day FROM daily_done ORDER BY day";

// How long a copy of the game that was told "busy" while setting up a new file waits
// before it asks again.
constexpr unsigned long kJournalModeRetryMs = 5;

using Sqlite::Database;
using Sqlite::Statement;
using Sqlite::Use;
using Sqlite::execute;
using Sqlite::lastError;
using Sqlite::prepare;

std::optional<qint64> queryInteger(sqlite3 *db, const char *sql, QString *error)
{
    const Statement statement = prepare(db, sql, error);
    if (!statement)
        return std::nullopt;
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        *error = lastError(db);
        return std::nullopt;
    }
    return sqlite3_column_int64(statement.get(), 0);
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// Puts the guide of one sentence of a run into its place. Sentence numbers are 16-bit; a
// row with another number is not a guide of this game and is passed over.
void placeGuide(std::vector<QString> &guides, qint64 sentence, QString guide)
{
    if (sentence < 0 || sentence > std::numeric_limits<qint16>::max())
        return;
    if (std::size_t(sentence) >= guides.size())
        guides.resize(std::size_t(sentence) + 1);
    guides[std::size_t(sentence)] = std::move(guide);
}

// Brings the file to the current schema. Another copy of the game may be doing the
// same: the version is read again inside the write transaction.
bool migrate(sqlite3 *db, QString *error)
{
    const std::optional<qint64> seen = queryInteger(db, "PRAGMA user_version", error);
    if (!seen)
        return false;
    if (*seen > HistoryStore::kSchemaVersion) {
        *error = QStringLiteral("made by a newer version of the game (schema %1, this one knows %2)")
                     .arg(*seen)
                     .arg(HistoryStore::kSchemaVersion);
        return false;
    }
    if (*seen == HistoryStore::kSchemaVersion)
        return true;
    if (!execute(db, "BEGIN IMMEDIATE", error))
        return false;
    const std::optional<qint64> version = queryInteger(db, "PRAGMA user_version", error);
    bool ok = version.has_value();
    for (qint64 next = version.value_or(0) + 1; ok && next <= HistoryStore::kSchemaVersion; ++next)
        ok = execute(db, kMigrations[std::size_t(next - 1)], error);
    if (ok && *version < HistoryStore::kSchemaVersion) {
        const QByteArray setVersion = QByteArrayLiteral("PRAGMA user_version = ") +
                                      QByteArray::number(HistoryStore::kSchemaVersion);
        ok = execute(db, setVersion.constData(), error);
    }
    if (ok && execute(db, "COMMIT", error))
        return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Reads one row of the run columns into run; false when its key log cannot be read
// (run.id is set all the same, to name it).
bool readRun(sqlite3_stmt *s, RunRecord &run)
{
    run.id = sqlite3_column_int64(s, 0);
    run.startedAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, 1), Qt::UTC);
    run.course = columnText(s, 2);
    run.filePath = columnText(s, 3);
    run.fileCrc = quint32(sqlite3_column_int64(s, 4));
    SpellingChoices &sp = run.spelling;
    int column = 5;
    for (qint16 *choice : {&sp.zi, &sp.ti, &sp.tu, &sp.si, &sp.fu, &sp.sya, &sp.zya, &sp.tya, &sp.la,
                           &sp.inputView})
        *choice = qint16(sqlite3_column_int(s, column++));
    run.completed = sqlite3_column_int(s, 15) != 0;
    run.allType = qint16(sqlite3_column_int(s, 16));
    run.diffType = qint16(sqlite3_column_int(s, 17));
    run.time = sqlite3_column_int(s, 18);
    run.speed = float(sqlite3_column_double(s, 19));
    run.point = float(sqlite3_column_double(s, 20));
    run.parcent = float(sqlite3_column_double(s, 21));
    run.rank = columnText(s, 22);
    if (sqlite3_column_type(s, 24) != SQLITE_NULL) {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(s, 24));
        std::optional<std::vector<KeyRecord>> keys;
        if (sqlite3_column_int(s, 23) == KeyLog::kFormat)
            keys = KeyLog::decode(QByteArrayView(bytes, sqlite3_column_bytes(s, 24)));
        if (!keys)
            return false;
        run.keys = std::move(*keys);
    }
    return true;
}

} // namespace

struct HistoryStore::Connection
{
    Database db;
    Statement begin, commit, rollback, insertRun, insertKeys, insertGuide;
};

HistoryStore::HistoryStore(QString path, int busyTimeoutMs)
    : m_path(std::move(path))
    , m_busyTimeoutMs(busyTimeoutMs)
{
}

HistoryStore::~HistoryStore() = default;

QString HistoryStore::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

bool HistoryStore::fail(const QString &what, bool toStderr)
{
    m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), what);
    if (toStderr)
        std::fprintf(stderr, "Sorakey: the run was not kept in %s\n", qPrintable(m_error));
    // The next call opens the file anew: a lock or a full disk may have gone by then.
    m_connection.reset();
    return false;
}

bool HistoryStore::open()
{
    if (m_connection)
        return true;
    QString error;
    // The player's data folder is made when the first file is written there.
    const QFileInfo file(m_path);
    if (!QDir().mkpath(file.absolutePath())) {
        m_error = QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(file.absolutePath()));
        return false;
    }
    sqlite3 *raw = nullptr;
    const int status = sqlite3_open_v2(m_path.toUtf8().constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto c = std::make_unique<Connection>();
    c->db.reset(raw);
    if (status != SQLITE_OK) {
        m_error = raw ? lastError(raw) : QString::fromUtf8(sqlite3_errstr(status));
        return false;
    }
    sqlite3 *db = c->db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // SQLite opens a file it may only read without a word; the first write would fail.
    if (sqlite3_db_readonly(db, "main") != 0) {
        m_error = QStringLiteral("can be read but not written");
        return false;
    }
    {
        const Statement journalMode = prepare(db, "PRAGMA journal_mode=WAL", &error);
        if (!journalMode) {
            m_error = error;
            return false;
        }
        // Two copies of the game opening a new file at once both ask for WAL, which
        // needs the file to themselves: SQLite answers one of them "busy" at once,
        // without waiting, to keep them from waiting for each other. That one asks
        // again until the other is through, within the same time as any lock.
        QElapsedTimer waited;
        waited.start();
        int status = sqlite3_step(journalMode.get());
        while ((status & 0xff) == SQLITE_BUSY && waited.elapsed() < m_busyTimeoutMs) {
            sqlite3_reset(journalMode.get());
            QThread::msleep(kJournalModeRetryMs);
            status = sqlite3_step(journalMode.get());
        }
        if (status != SQLITE_ROW) {
            m_error = lastError(db);
            return false;
        }
        if (columnText(journalMode.get(), 0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            m_error = QStringLiteral("cannot be kept in WAL mode");
            return false;
        }
    }
    if (!execute(db, "PRAGMA synchronous=FULL", &error) || !execute(db, "PRAGMA foreign_keys=ON", &error) ||
        !migrate(db, &error)) {
        m_error = error;
        return false;
    }
    for (auto [statement, sql] : {std::pair{&c->begin, "BEGIN IMMEDIATE"}, std::pair{&c->commit, "COMMIT"},
                                  std::pair{&c->rollback, "ROLLBACK"}, std::pair{&c->insertRun, kInsertRun},
                                  std::pair{&c->insertKeys, kInsertKeys}, std::pair{&c->insertGuide, kInsertGuide}}) {
        *statement = prepare(db, sql, &error);
        if (!*statement) {
            m_error = error;
            return false;
        }
    }
    m_connection = std::move(c);
    return true;
}

std::optional<qint64> HistoryStore::addRun(const RunRecord &run)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, true), std::nullopt;
    const std::optional<qint64> id = write(*m_connection, run);
    if (!id) {
        sqlite3 *db = m_connection->db.get();
        const QString why = lastError(db);
        if (!sqlite3_get_autocommit(db)) {
            const Use rollback(m_connection->rollback);
            sqlite3_step(*rollback);
        }
        fail(why, true);
        return std::nullopt;
    }
    m_error.clear();
    return id;
}

std::optional<qint64> HistoryStore::write(Connection &c, const RunRecord &run)
{
    sqlite3 *db = c.db.get();
    const QByteArray keyLog = KeyLog::encode(run.keys);
    {
        const Use begin(c.begin);
        if (sqlite3_step(*begin) != SQLITE_DONE)
            return std::nullopt;
    }
    qint64 id = 0;
    {
        const Use insert(c.insertRun);
        sqlite3_stmt *s = *insert;
        sqlite3_bind_int64(s, 1, run.startedAt.isValid() ? run.startedAt.toMSecsSinceEpoch() : 0);
        bindText(s, 2, run.course);
        bindText(s, 3, run.filePath);
        sqlite3_bind_int64(s, 4, run.fileCrc);
        const SpellingChoices &sp = run.spelling;
        int column = 5;
        for (const qint16 choice : {sp.zi, sp.ti, sp.tu, sp.si, sp.fu, sp.sya, sp.zya, sp.tya, sp.la, sp.inputView})
            sqlite3_bind_int(s, column++, choice);
        sqlite3_bind_int(s, 15, run.completed ? 1 : 0);
        sqlite3_bind_int(s, 16, run.allType);
        sqlite3_bind_int(s, 17, run.diffType);
        sqlite3_bind_int(s, 18, run.time);
        sqlite3_bind_double(s, 19, run.speed);
        sqlite3_bind_double(s, 20, run.point);
        sqlite3_bind_double(s, 21, run.parcent);
        bindText(s, 22, run.rank);
        if (sqlite3_step(s) != SQLITE_DONE)
            return std::nullopt;
        id = sqlite3_last_insert_rowid(db);
    }
    {
        const Use insert(c.insertKeys);
        sqlite3_stmt *s = *insert;
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int(s, 2, KeyLog::kFormat);
        sqlite3_bind_int64(s, 3, qint64(run.keys.size()));
        sqlite3_bind_blob64(s, 4, keyLog.constData(), sqlite3_uint64(keyLog.size()), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE)
            return std::nullopt;
    }
    for (std::size_t sentence = 0; sentence < run.guides.size(); ++sentence) {
        const Use insert(c.insertGuide);
        sqlite3_stmt *s = *insert;
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, qint64(sentence));
        bindText(s, 3, run.guides[sentence]);
        if (sqlite3_step(s) != SQLITE_DONE)
            return std::nullopt;
    }
    const Use commit(c.commit);
    if (sqlite3_step(*commit) != SQLITE_DONE)
        return std::nullopt;
    return id;
}

std::optional<std::vector<RunRecord>> HistoryStore::runs()
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, false), std::nullopt;
    sqlite3 *db = m_connection->db.get();
    QString error;
    // One read transaction: the runs and their guides from one state of the file, even
    // while another copy of the game writes.
    if (!execute(db, "BEGIN", &error))
        return fail(error, false), std::nullopt;
    const auto failRead = [&](const QString &why) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(why, false);
        return std::nullopt;
    };

    std::vector<RunRecord> runs;
    QHash<qint64, std::size_t> indexOfId;
    QStringList damaged;
    {
        const Statement select = prepare(db, kSelectRuns, &error);
        if (!select)
            return failRead(error);
        sqlite3_stmt *s = select.get();
        int status;
        while ((status = sqlite3_step(s)) == SQLITE_ROW) {
            RunRecord run;
            if (!readRun(s, run)) {
                damaged.append(QString::number(run.id));
                continue;
            }
            indexOfId.insert(run.id, runs.size());
            runs.push_back(std::move(run));
        }
        if (status != SQLITE_DONE)
            return failRead(lastError(db));
    }
    {
        const Statement select = prepare(db, kSelectGuides, &error);
        if (!select)
            return failRead(error);
        sqlite3_stmt *s = select.get();
        int status;
        while ((status = sqlite3_step(s)) == SQLITE_ROW) {
            const auto index = indexOfId.constFind(sqlite3_column_int64(s, 0));
            if (index == indexOfId.cend())
                continue;
            placeGuide(runs[*index].guides, sqlite3_column_int64(s, 1), columnText(s, 2));
        }
        if (status != SQLITE_DONE)
            return failRead(lastError(db));
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (damaged.isEmpty())
        m_error.clear();
    else
        m_error = QStringLiteral("%1: the keys of run %2 cannot be read")
                      .arg(QDir::toNativeSeparators(m_path), damaged.join(QStringLiteral(", ")));
    return runs;
}

std::optional<qint64> HistoryStore::runCount()
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, false), std::nullopt;
    QString error;
    const std::optional<qint64> count = queryInteger(m_connection->db.get(), kCountRuns, &error);
    if (!count)
        return fail(error, false), std::nullopt;
    m_error.clear();
    return count;
}

std::optional<std::optional<RunRecord>> HistoryStore::bestRun(const QString &course, quint32 fileCrc)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, false), std::nullopt;
    sqlite3 *db = m_connection->db.get();
    QString error;
    if (!execute(db, "BEGIN", &error))
        return fail(error, false), std::nullopt;
    const auto failRead = [&](const QString &why) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(why, false);
        return std::nullopt;
    };

    RunRecord run;
    {
        const Statement select = prepare(db, kSelectBestRun, &error);
        if (!select)
            return failRead(error);
        sqlite3_stmt *s = select.get();
        bindText(s, 1, course);
        sqlite3_bind_int64(s, 2, fileCrc);
        const int status = sqlite3_step(s);
        if (status == SQLITE_DONE) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            m_error.clear();
            return std::optional<RunRecord>();
        }
        if (status != SQLITE_ROW)
            return failRead(lastError(db));
        if (!readRun(s, run))
            return failRead(QStringLiteral("%1: the keys of run %2 cannot be read")
                                .arg(QDir::toNativeSeparators(m_path), QString::number(run.id)));
    }
    {
        const Statement select = prepare(db, kSelectGuidesOfRun, &error);
        if (!select)
            return failRead(error);
        sqlite3_stmt *s = select.get();
        sqlite3_bind_int64(s, 1, run.id);
        int status;
        while ((status = sqlite3_step(s)) == SQLITE_ROW) {
            placeGuide(run.guides, sqlite3_column_int64(s, 0), columnText(s, 1));
        }
        if (status != SQLITE_DONE)
            return failRead(lastError(db));
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    m_error.clear();
    return std::optional<RunRecord>(std::move(run));
}

std::optional<PreviousBest> HistoryStore::bestPoint(const QString &course, quint32 fileCrc)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, false), std::nullopt;
    sqlite3 *db = m_connection->db.get();
    QString error;
    const Statement select = prepare(db, kBestPoint, &error);
    if (!select)
        return fail(error, false), std::nullopt;
    sqlite3_stmt *s = select.get();
    bindText(s, 1, course);
    sqlite3_bind_int64(s, 2, fileCrc);
    if (sqlite3_step(s) != SQLITE_ROW)
        return fail(lastError(db), false), std::nullopt;
    PreviousBest best;
    // MAX over no row is NULL: no completed run of the course yet.
    if (sqlite3_column_type(s, 0) != SQLITE_NULL)
        best.point = float(sqlite3_column_double(s, 0));
    m_error.clear();
    return best;
}

std::optional<bool> HistoryStore::keepBestKeyLog(const KeptKeyLog &log)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, true), std::nullopt;
    sqlite3 *db = m_connection->db.get();
    QString error;
    const Statement statement = prepare(db, kKeepBestKeyLog, &error);
    if (!statement)
        return fail(error, true), std::nullopt;
    sqlite3_stmt *s = statement.get();
    bindText(s, 1, log.course);
    sqlite3_bind_int64(s, 2, log.fileCrc);
    sqlite3_bind_double(s, 3, log.points);
    sqlite3_bind_int64(s, 4, log.keptAt.isValid() ? log.keptAt.toMSecsSinceEpoch() : 0);
    sqlite3_bind_blob64(s, 5, log.request.constData(), sqlite3_uint64(log.request.size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE)
        return fail(lastError(db), true), std::nullopt;
    m_error.clear();
    return sqlite3_changes(db) > 0;
}

std::optional<std::optional<KeptKeyLog>> HistoryStore::bestKeyLog(const QString &course, quint32 fileCrc)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, false), std::nullopt;
    sqlite3 *db = m_connection->db.get();
    QString error;
    const Statement statement = prepare(db, kSelectBestKeyLog, &error);
    if (!statement)
        return fail(error, false), std::nullopt;
    sqlite3_stmt *s = statement.get();
    bindText(s, 1, course);
    sqlite3_bind_int64(s, 2, fileCrc);
    const int status = sqlite3_step(s);
    if (status == SQLITE_DONE) {
        m_error.clear();
        return std::optional<KeptKeyLog>();
    }
    if (status != SQLITE_ROW)
        return fail(lastError(db), false), std::nullopt;
    KeptKeyLog log;
    log.course = course;
    log.fileCrc = fileCrc;
    log.points = sqlite3_column_double(s, 0);
    log.keptAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, 1), Qt::UTC);
    log.request = QByteArray(static_cast<const char *>(sqlite3_column_blob(s, 2)), sqlite3_column_bytes(s, 2));
    m_error.clear();
    return std::optional<KeptKeyLog>(std::move(log));
}

bool HistoryStore::markDailyDone(QDate day)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, true);
    sqlite3 *db = m_connection->db.get();
    QString error;
    const Statement statement = prepare(db, kMarkDailyDone, &error);
    if (!statement)
        return fail(error, true);
    bindText(statement.get(), 1, day.toString(Qt::ISODate));
    if (sqlite3_step(statement.get()) != SQLITE_DONE)
        return fail(lastError(db), true);
    m_error.clear();
    return true;
}

std::optional<std::vector<QDate>> HistoryStore::dailyDoneDays()
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return fail(m_error, false), std::nullopt;
    sqlite3 *db = m_connection->db.get();
    QString error;
    const Statement statement = prepare(db, kSelectDailyDone, &error);
    if (!statement)
        return fail(error, false), std::nullopt;
    std::vector<QDate> days;
    int status;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // A day that does not read as a date (a file edited by hand) is left out.
        const QDate day = QDate::fromString(columnText(statement.get(), 0), Qt::ISODate);
        if (day.isValid())
            days.push_back(day);
    }
    if (status != SQLITE_DONE)
        return fail(lastError(db), false), std::nullopt;
    m_error.clear();
    return days;
}

} // namespace History
