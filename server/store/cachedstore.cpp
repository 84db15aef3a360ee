#include "store/cachedstore.h"

#include "store/storerules.h"

#include <algorithm>
#include <utility>

namespace {

// Whether a ranks above b in a course's ranking: more points first, then the earlier
// one. A registration just added has the highest id, so it goes after every row it
// ties with on both.
bool ranksAbove(const ReceivedResult &a, const ReceivedResult &b)
{
    if (a.submission.point != b.submission.point)
        return a.submission.point > b.submission.point;
    return a.receivedAtMs < b.receivedAtMs;
}

// Puts a registration just stored into a copy of its course's top rows, as the
// database keeps each nickname's best: a better result replaces the nickname's row,
// an equal one replaces it only when it was received earlier. rows is either the
// whole ranking, or its top kept rows when it is that long.
void putInto(QList<RankingRow> &rows, const ReceivedResult &registration, int kept)
{
    if (registration.verdict == Verdict::Held)
        return;
    const auto own = std::find_if(rows.begin(), rows.end(), [&registration](const RankingRow &row) {
        return row.best.submission.name == registration.submission.name;
    });
    if (own != rows.end()) {
        if (!ranksAbove(registration, own->best))
            return;
        rows.erase(own);
    }
    const auto below = std::find_if(rows.begin(), rows.end(),
                                    [&registration](const RankingRow &row) { return ranksAbove(registration, row.best); });
    const qsizetype at = below - rows.begin();
    if (at >= kept)
        return;
    RankingRow row{0, registration};
    row.best.keyLog.clear(); // the store keeps it; rankings never show it
    rows.insert(at, std::move(row));
    if (rows.size() > kept)
        rows.resize(kept);
    numberPlaces(rows);
}

} // namespace

CachedStore::CachedStore(std::unique_ptr<RankingStore> database, std::chrono::milliseconds checkEvery)
    : m_database(std::move(database))
    , m_checkEvery(checkEvery)
    , m_checker([this] { checkForChanges(); })
{
}

CachedStore::~CachedStore()
{
    {
        const std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_checker.join();
}

std::optional<int> CachedStore::add(const ReceivedResult &registration)
{
    const std::optional<int> place = m_database->add(registration);
    if (!place)
        return place;
    const std::lock_guard reading(m_reading);
    const std::lock_guard lock(m_mutex);
    for (const Ranked which : {Ranked::All, Ranked::Verified}) {
        if (which == Ranked::Verified && registration.verdict != Verdict::Verified)
            continue;
        const auto rows = m_rankings.find(RankingKey{int(which), registration.submission.course});
        if (rows != m_rankings.end())
            putInto(*rows, registration, kKeptRows);
    }
    if (m_count)
        ++*m_count;
    ++m_added;
    ++m_generation;
    // A reread that ran while this registration waited for m_reading may have counted
    // it already: the next check reads the copies again, whatever lastChange() says.
    m_seenChange.reset();
    return place;
}

std::optional<QList<RankingRow>> CachedStore::ranking(const QString &course, int limit, Ranked which)
{
    if (limit <= 0)
        return QList<RankingRow>();
    if (limit > kKeptRows)
        return m_database->ranking(course, limit, which);
    const RankingKey key{int(which), course};
    {
        const std::lock_guard lock(m_mutex);
        const auto rows = m_rankings.constFind(key);
        if (rows != m_rankings.constEnd())
            return limit >= rows->size() ? *rows : rows->first(limit);
    }
    std::optional<QList<RankingRow>> rows = firstRead<QList<RankingRow>>(
        [&] { return m_database->ranking(course, kKeptRows, which); },
        [&](const QList<RankingRow> &read) {
            if (!m_rankings.contains(key))
                m_rankings.insert(key, read);
        });
    if (rows && limit < rows->size())
        rows->resize(limit);
    return rows;
}

template<typename T, typename Read, typename Keep>
std::optional<T> CachedStore::firstRead(Read read, Keep keep)
{
    // Under m_reading no registration can slip in between the read and the keeping.
    // When the checker holds it (for as long as the database takes to answer it),
    // the read goes on without, and what it read is kept only if this store added
    // nothing meanwhile, which the copy might lack; else the next request tries again.
    std::unique_lock reading(m_reading, std::try_to_lock);
    std::uint64_t added = 0;
    {
        const std::lock_guard lock(m_mutex);
        added = m_added;
    }
    std::optional<T> value = read();
    if (value) {
        const std::lock_guard lock(m_mutex);
        if (reading.owns_lock() || m_added == added) {
            keep(*value);
            ++m_generation;
        }
    }
    return value;
}

std::optional<QList<ReceivedResult>> CachedStore::history(const QString &name)
{
    return m_database->history(name);
}

std::optional<QByteArray> CachedStore::keyLog(qint64 id)
{
    return m_database->keyLog(id);
}

std::optional<std::optional<KeptRun>> CachedStore::keptRun(qint64 id)
{
    return m_database->keptRun(id);
}

std::optional<QList<ReceivedResult>> CachedStore::withVerdict(Verdict verdict, int limit)
{
    return m_database->withVerdict(verdict, limit);
}

std::optional<qint64> CachedStore::count()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_count)
            return m_count;
    }
    return firstRead<qint64>([&] { return m_database->count(); },
                             [&](qint64 total) {
                                 if (!m_count)
                                     m_count = total;
                             });
}

std::optional<qint64> CachedStore::lastChange()
{
    return m_database->lastChange();
}

std::optional<quint64> CachedStore::generation() const
{
    return m_generation.load();
}

void CachedStore::checkForChanges()
{
    std::unique_lock stopLock(m_stopMutex);
    while (!m_stop.wait_for(stopLock, m_checkEvery, [this] { return m_stopping; })) {
        stopLock.unlock();
        const std::optional<qint64> change = m_database->lastChange();
        bool stale = false;
        {
            const std::lock_guard lock(m_mutex);
            stale = change && change != m_seenChange;
        }
        // Read after the change was seen: the copies are at least that recent.
        if (stale) {
            const std::lock_guard reading(m_reading);
            if (reread()) {
                const std::lock_guard lock(m_mutex);
                m_seenChange = change;
            }
        }
        stopLock.lock();
    }
}

bool CachedStore::reread()
{
    QList<RankingKey> keys;
    bool countKept = false;
    {
        const std::lock_guard lock(m_mutex);
        keys = m_rankings.keys();
        countKept = m_count.has_value();
    }
    QHash<RankingKey, QList<RankingRow>> rankings;
    for (const RankingKey &key : keys) {
        std::optional<QList<RankingRow>> rows = m_database->ranking(key.second, kKeptRows, Ranked(key.first));
        if (!rows)
            return false;
        rankings.insert(key, std::move(*rows));
    }
    std::optional<qint64> total;
    if (countKept && !(total = m_database->count()))
        return false;
    const std::lock_guard lock(m_mutex);
    // Courses first asked for meanwhile keep the copy read then.
    for (auto rows = rankings.begin(); rows != rankings.end(); ++rows)
        m_rankings.insert(rows.key(), std::move(rows.value()));
    if (total)
        m_count = total;
    ++m_generation;
    return true;
}
