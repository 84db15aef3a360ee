#pragma once

#include <QString>

#include <sqlite3.h>

#include <memory>

// The handles of an SQLite file as owners, and the few calls every store of ours makes
// through them. Errors come back as the connection's own message.
namespace Sqlite {

struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Resets a statement and its bindings when the scope ends, so that it holds no lock
// and no copy of a text between uses.
class Use
{
public:
    explicit Use(const Statement &statement) : m_statement(statement.get()) {}
    ~Use()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

    sqlite3_stmt *operator*() const { return m_statement; }

private:
    sqlite3_stmt *m_statement;
};

// The message of the connection's last failure.
QString lastError(sqlite3 *db);

// Runs sql, one or more statements without results; on failure error says why.
bool execute(sqlite3 *db, const char *sql, QString *error);

// A statement kept prepared for many uses; nullptr, with error set, on failure.
Statement prepare(sqlite3 *db, const char *sql, QString *error);

} // namespace Sqlite
