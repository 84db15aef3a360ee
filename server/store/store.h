#pragma once

#include "registration/submission.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One line of a course's ranking: a nickname's best result.
struct RankingRow
{
    int place = 0;
    ReceivedResult best;
};

// A stored result with the key log it was sent with and the spelling settings that log
// was typed with, so that the run can be played again.
struct KeptRun
{
    ReceivedResult result;
    QByteArray keyLog;
    QString spelling;
};

// Which results a ranking takes: only the verified ones, or every result that may be
// ranked (verified and unverified; held ones never are).
enum class Ranked { Verified, All };

// The longest key log a store keeps, in bytes as sent.
inline constexpr qsizetype kMaxKeyLogBytes = 64 * 1024;

// Where the registrations are kept: an SQLite file on one machine, or a PostgreSQL
// database that several servers share. Every method may be called from several
// threads at once.
class RankingStore
{
public:
    virtual ~RankingStore() = default;

    // Stores the registration durably (it survives a crash of the server once this
    // returns), with its verdict and its key log, and returns its place in the course's
    // ranking of every result: 1 + the number of other nicknames whose best points are
    // higher; 0 for a held result, which is not ranked. std::nullopt when it could not
    // be stored (a key log over kMaxKeyLogBytes is not). Registrations that arrive
    // together may be committed together.
    virtual std::optional<int> add(const ReceivedResult &registration) = 0;

    // The best result of each nickname in the course among those that which ranks,
    // best points first (ties: the earlier one first), at most limit rows.
    // std::nullopt when it could not be read.
    virtual std::optional<QList<RankingRow>> ranking(const QString &course, int limit, Ranked which) = 0;
    // The ranking of every result that may be ranked.
    std::optional<QList<RankingRow>> ranking(const QString &course, int limit)
    {
        return ranking(course, limit, Ranked::All);
    }

    // The key log stored with the result numbered id (ReceivedResult::id), as it was
    // sent; an empty one when the result has none. std::nullopt when it could not be
    // read.
    virtual std::optional<QByteArray> keyLog(qint64 /*id*/) { return std::nullopt; }

    // The result numbered id with its key log, as keptRun reads it: an empty optional
    // inside when no result of that number has a key log; std::nullopt when it could not
    // be read.
    virtual std::optional<std::optional<KeptRun>> keptRun(qint64 /*id*/) { return std::nullopt; }

    // The results with a verdict, newest first, at most limit of them. std::nullopt
    // when they could not be read.
    virtual std::optional<QList<ReceivedResult>> withVerdict(Verdict /*verdict*/, int /*limit*/)
    {
        return std::nullopt;
    }

    // Every registration of a nickname, oldest first. std::nullopt when it could not
    // be read.
    virtual std::optional<QList<ReceivedResult>> history(const QString &name) = 0;

    // The number of registrations stored. std::nullopt when it could not be read.
    virtual std::optional<qint64> count() = 0;

    // A number that grows with every commit of any server on the database, and is
    // cheap to read: whoever keeps copies of rankings or counts asks it to learn that
    // they are out of date. std::nullopt when it could not be read, or when this
    // store cannot tell.
    virtual std::optional<qint64> lastChange() { return std::nullopt; }

    // A number, read without waiting for the database, that moves whenever what
    // ranking() (up to a ranking page's 100 rows) and count() answer may have changed:
    // a page made from them while it stayed the same can be shown again as it is.
    // std::nullopt when this store cannot tell, so nothing made from it may be kept.
    virtual std::optional<quint64> generation() const { return std::nullopt; }
};

// Opens the database that url names: "postgresql://..." (or "postgres://...") a
// PostgreSQL database, anything else the path of an SQLite file, created when
// missing. Its tables are created or brought up to date. nullptr, with *error set,
// when it cannot be opened.
std::unique_ptr<RankingStore> openDatabase(const QString &url, QString *error);

// The store the server uses: the database that url names (as openDatabase) behind a
// cache of the rankings and the count, which pages read without waiting for the
// database.
std::unique_ptr<RankingStore> openStore(const QString &url, QString *error);
