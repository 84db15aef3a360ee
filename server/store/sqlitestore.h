#pragma once

#include "store/batchingstore.h"

#include <memory>

// The registrations in an SQLite file, for a server on one machine. The file is kept
// in WAL mode: the writer thread appends whole batches to the log while readers, each
// on a connection of its own, go on reading the last committed state beside it.
class SqliteStore final : public BatchingStore
{
public:
    // Opens the file, creating it and its tables when missing; nullptr with *error set
    // when it cannot be opened or is no database of this kind.
    static std::unique_ptr<SqliteStore> open(const QString &path, QString *error);
    ~SqliteStore() override;

    std::optional<QList<ReceivedResult>> history(const QString &name) override;
    std::optional<QByteArray> keyLog(qint64 id) override;
    std::optional<std::optional<KeptRun>> keptRun(qint64 id) override;
    std::optional<QList<ReceivedResult>> withVerdict(Verdict verdict, int limit) override;
    std::optional<qint64> count() override;
    std::optional<qint64> lastChange() override;

private:
    struct Private;
    bool readRanking(const QString &course, int limit, Ranked which, QList<RankingRow> &rows) override;
    explicit SqliteStore(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
