#pragma once

#include "store/groupcommit.h"
#include "store/store.h"

#include <cstddef>
#include <memory>

// What the SQLite and the PostgreSQL store do alike around their SQL: add() refuses
// what neither can keep as it is and hands the rest to a GroupCommit, whose writer
// thread calls the store's commit; ranking() numbers the rows that the store reads.
class BatchingStore : public RankingStore
{
public:
    std::optional<int> add(const ReceivedResult &registration) final;
    std::optional<QList<RankingRow>> ranking(const QString &course, int limit, Ranked which) final;
    using RankingStore::ranking;

protected:
    // Starts the writer thread, once the store is open.
    void startWriter(GroupCommit::Commit commit, std::size_t maxBatch);
    // Commits what is queued and ends the writer thread. The store calls it first in
    // its destructor, before it closes the connection that the writer uses.
    void stopWriter();

    // The best result of each nickname in the course among those that which ranks,
    // best first (ties: the earlier one first), at most limit (> 0) rows, appended to
    // rows; false when they could not be read.
    virtual bool readRanking(const QString &course, int limit, Ranked which, QList<RankingRow> &rows) = 0;

private:
    std::unique_ptr<GroupCommit> m_groupCommit;
};
