#pragma once

#include <QString>

#include <optional>
#include <span>

// The schema of a database grows by numbered steps. A database records the number of
// the last step it has taken (0: none, or a database from before the numbers); at
// open, a store takes the steps that are missing, in order, each in the transaction
// that records its number. A database with a number this program does not know was
// written by a newer program, and is not opened.
struct Migration
{
    int version;
    const char *statements; // from version - 1 to version
};

// The steps that take a database at version current to the newest of all (which must
// list every version from 1 up, in order); std::nullopt, with *error set, when the
// database is newer than the program.
std::optional<std::span<const Migration>> pendingMigrations(std::span<const Migration> all, int current,
                                                            QString *error);
