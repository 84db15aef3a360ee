/*
 * Supplies SQLite's error text and the exec and prepare calls that work with the owning handles.
 */
#include "sqlitehandles.h"

namespace Sqlite {

QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool execute(sqlite3 *db, const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = message ? QString::fromUtf8(message) : lastError(db);
    // sqlite3_exec allocated message; sqlite3_free does nothing when none was made.
    sqlite3_free(message);
    return false;
}

Statement prepare(sqlite3 *db, const char *sql, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    // -1 reads sql up to its terminating zero, and PERSISTENT tells SQLite the statement will be
    // reused many times.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        *error = lastError(db);
        return nullptr;
    }
    return Statement(raw);
}

} // namespace Sqlite
