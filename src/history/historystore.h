#pragma once

#include "runrecord.h"
#include "results/previousbest.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The record of every course played, kept in the SQLite file history.db (WAL mode).
//
// The file is opened when it is first needed, not when the store is made, so that
// the menu starts as fast without it; a missing file is created then. Opening runs
// the numbered schema migrations up to the current version (PRAGMA user_version).
// Each run is written in one transaction: its row, its key log and its guides.
//
// Failures are values, never exceptions: a call that fails returns nothing, and
// error() says why, naming the file. A corrupt, locked or unwritable file never stops
// the game: the run is not kept, one line on stderr names the file and the reason, and
// the statistics window shows error() instead of the history. A later call tries the
// file again, so a lock that has gone by the next course loses nothing more.
//
// Two copies of the game can write to one file: each write waits for the other's
// transaction (the busy timeout) instead of failing. A store may be used from several
// threads; its calls take turns.
namespace History {

// The key log of a course that the ranking server could not take: the body of its
// verified request (results/verifiedrequest.h), kept as the best of its course and
// question file by points, so that it is not lost.
struct KeptKeyLog
{
    QString course;
    quint32 fileCrc = 0;
    double points = 0;
    QDateTime keptAt; // UTC
    QByteArray request;

    friend bool operator==(const KeptKeyLog &, const KeptKeyLog &) = default;
};

class HistoryStore
{
public:
    // How long a write waits for another connection's lock before it gives up.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    // The schema version that this program writes.
    static constexpr int kSchemaVersion = 4;

    explicit HistoryStore(QString path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    const QString &path() const { return m_path; }

    // Writes one run with its keys and guides; returns its id, or nothing when the run
    // could not be kept (error() says why, and one line went to stderr).
    std::optional<qint64> addRun(const RunRecord &run);
    // Every run, oldest first, with its keys and guides. A run whose key log cannot be
    // read is left out (and named in error()); nothing when the file cannot be read.
    std::optional<std::vector<RunRecord>> runs();
    // The number of runs, without reading them.
    std::optional<qint64> runCount();
    // The highest points of the completed runs of course; for "file", of those of the
    // file whose CRC-32 is fileCrc only (the paths of a player's files come and go, the
    // CRC names the questions). Nothing when the file cannot be read.
    std::optional<PreviousBest> bestPoint(const QString &course, quint32 fileCrc);
    // The completed run of course with the most points (for "file", of the file whose
    // CRC-32 is fileCrc), with its keys and guides; of runs with as many points, the
    // quickest. An empty optional inside when the course has no completed run; nothing
    // when the file cannot be read or the run's key log is damaged.
    std::optional<std::optional<RunRecord>> bestRun(const QString &course, quint32 fileCrc);

    // Keeps the key log unless its course and file have one of more points already:
    // true when it was kept, false when the better one stays, nothing when the file
    // failed (error() says why).
    std::optional<bool> keepBestKeyLog(const KeptKeyLog &log);
    // The key log kept for a course and file: an empty optional inside when there is
    // none, nothing when the file failed.
    std::optional<std::optional<KeptKeyLog>> bestKeyLog(const QString &course, quint32 fileCrc);

    // Notes that the daily challenge of day was played to its end; a day noted already
    // stays as it is. False when the file failed (error() says why).
    bool markDailyDone(QDate day);
    // The days whose daily challenge was played to its end, oldest first; nothing when
    // the file cannot be read.
    std::optional<std::vector<QDate>> dailyDoneDays();

    // Why the last call failed: one line naming the file; empty after a call that
    // succeeded.
    QString error() const;

private:
    struct Connection;
    bool open();
    static std::optional<qint64> write(Connection &c, const RunRecord &run);
    bool fail(const QString &what, bool toStderr);

    const QString m_path;
    const int m_busyTimeoutMs;
    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    QString m_error;
};

} // namespace History
