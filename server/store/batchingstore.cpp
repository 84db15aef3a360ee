/*
 * Shared store logic. add() drops what the store rules reject and queues the rest on the
 * group-commit writer. ranking() reads rows from the subclass and numbers their places.
 */
#include "store/batchingstore.h"

#include "store/storerules.h"

#include <utility>

std::optional<int> BatchingStore::add(const ReceivedResult &registration)
{
    // Before startWriter() there is no writer, so every add is answered as not stored.
    if (!isStorable(registration) || !m_groupCommit)
        return std::nullopt;
    return m_groupCommit->add(registration);
}

std::optional<QList<RankingRow>> BatchingStore::ranking(const QString &course, int limit, Ranked which)
{
    QList<RankingRow> rows;
    // A limit of zero or less returns an empty ranking without reading, which keeps readRanking's
    // limit > 0 precondition.
    if (limit <= 0)
        return rows;
    if (!readRanking(course, limit, which, rows))
        return std::nullopt;
    numberPlaces(rows);
    return rows;
}

void BatchingStore::startWriter(GroupCommit::Commit commit, std::size_t maxBatch)
{
    m_groupCommit = std::make_unique<GroupCommit>(std::move(commit), maxBatch);
}

void BatchingStore::stopWriter()
{
    if (m_groupCommit)
        m_groupCommit->stop();
}
