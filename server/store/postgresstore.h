#pragma once

#include "store/batchingstore.h"

#include <memory>

// The registrations in a PostgreSQL database that several servers may share. Each
// server has its own writer thread and connection; a place is counted by a query in
// the transaction that stores the registration, so it takes in what the other servers
// have committed.
class PostgresStore final : public BatchingStore
{
public:
    // Connects to url (a libpq connection URI) and creates the tables when missing;
    // nullptr with *error set when it cannot.
    static std::unique_ptr<PostgresStore> open(const QString &url, QString *error);
    ~PostgresStore() override;

    std::optional<QList<ReceivedResult>> history(const QString &name) override;
    std::optional<QByteArray> keyLog(qint64 id) override;
    std::optional<std::optional<KeptRun>> keptRun(qint64 id) override;
    std::optional<QList<ReceivedResult>> withVerdict(Verdict verdict, int limit) override;
    std::optional<qint64> count() override;
    std::optional<qint64> lastChange() override;

private:
    struct Private;
    bool readRanking(const QString &course, int limit, Ranked which, QList<RankingRow> &rows) override;
    explicit PostgresStore(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
