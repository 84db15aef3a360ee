#pragma once

#include "store/store.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// A store in front of another that keeps each course's ranking (its top rows) and the
// count in memory, so that the pages that show them read no database while nothing
// changes, and are still answered while the database does not answer.
//
// A registration that this store adds is put into the copies at once, the way the
// database ranks it. What other servers on the same database commit arrives through
// a check once a period (a second by default): a thread asks the database for its
// lastChange(), an index lookup, and reads the copies again when it moved. Polling
// was chosen over PostgreSQL's LISTEN/NOTIFY because it works alike on SQLite files
// shared by several processes, needs no connection held open for notices, and loses
// nothing while a connection is down: the next check after it comes back sees the
// change all the same.
//
// A course's ranking (of the verified results, or of every result) or the count is
// read from the database (with the database's bounded wait) only the first time it is
// asked for; from then on reads never wait for the database. history(), keyLog(), keptRun() and
// withVerdict() are not kept: they go to the database each time. A row put into a
// copy by add() has no id (0) until the next check reads the copy again.
class CachedStore final : public RankingStore
{
public:
    // The rows of a course that are kept: the ranking page's length. A longer ranking
    // is read from the database.
    static constexpr int kKeptRows = 100;

    explicit CachedStore(std::unique_ptr<RankingStore> database,
                         std::chrono::milliseconds checkEvery = std::chrono::seconds(1));
    ~CachedStore() override;

    CachedStore(const CachedStore &) = delete;
    CachedStore &operator=(const CachedStore &) = delete;

    std::optional<int> add(const ReceivedResult &registration) override;
    std::optional<QList<RankingRow>> ranking(const QString &course, int limit, Ranked which) override;
    using RankingStore::ranking;
    std::optional<QList<ReceivedResult>> history(const QString &name) override;
    std::optional<QByteArray> keyLog(qint64 id) override;
    std::optional<std::optional<KeptRun>> keptRun(qint64 id) override;
    std::optional<QList<ReceivedResult>> withVerdict(Verdict verdict, int limit) override;
    std::optional<qint64> count() override;
    std::optional<qint64> lastChange() override;
    std::optional<quint64> generation() const override;

private:
    // Reads a copy from the database for the first time, and keeps it (keep runs
    // under m_mutex) when it cannot lack a registration added meanwhile.
    template<typename T, typename Read, typename Keep>
    std::optional<T> firstRead(Read read, Keep keep);
    void checkForChanges();
    // Reads every kept course and the count again; false, with the copies left as
    // they were, when one read fails. Called with m_reading held.
    bool reread();

    const std::unique_ptr<RankingStore> m_database;
    const std::chrono::milliseconds m_checkEvery;

    // Held while copies are read from the database, and by add() while it puts its
    // registration into them: a registration committed while a ranking is read is then
    // put into the new copy, not into the old one that the new one replaces.
    std::mutex m_reading;

    // The copies; held only for moments, never across a database call.
    mutable std::mutex m_mutex;
    // The kept rankings by which results they take (Ranked as a number) and course.
    using RankingKey = std::pair<int, QString>;
    QHash<RankingKey, QList<RankingRow>> m_rankings;
    std::optional<qint64> m_count;
    std::optional<qint64> m_seenChange; // the lastChange() that the copies reflect
    std::uint64_t m_added = 0; // registrations this store has added, since it began
    // Moves with every change of the copies; read without the lock.
    std::atomic<quint64> m_generation{0};

    std::mutex m_stopMutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_checker;
};
