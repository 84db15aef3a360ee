/*
 * Checks a database's schema number against the known steps and returns the tail of them still to
 * run.
 */
#include "store/migrations.h"

std::optional<std::span<const Migration>> pendingMigrations(std::span<const Migration> all, int current,
                                                            QString *error)
{
    const int newest = all.empty() ? 0 : all.back().version;
    if (current > newest) {
        *error = QStringLiteral("the database has schema version %1, but this server knows versions up to %2: "
                                "it was written by a newer sorakey-server")
                     .arg(current)
                     .arg(newest);
        return std::nullopt;
    }
    if (current < 0) {
        *error = QStringLiteral("the database has schema version %1, which no sorakey-server writes").arg(current);
        return std::nullopt;
    }
    // The index equals the version here: with steps 1 to 5 and current 3, subspan(3) gives steps 4
    // and 5; at current 5 it is empty.
    return all.subspan(std::size_t(current));
}
