#pragma once

#include "store/store.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What the store tests share: the two kinds of store, each on a fresh database, and
// registrations made to order.

enum class Backend { Sqlite, Postgresql };

void PrintTo(Backend backend, std::ostream *os);

// An empty database of the given kind for one test: an SQLite file in a temporary
// folder, or a new database in the PostgreSQL cluster that the test program starts on
// first use and stops when its tests are over. open() may be called more than once, to
// stand in for several servers on one database.
class TestDatabase
{
public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();

    // Whether the database exists; otherwise error() says why (for PostgreSQL, that
    // the cluster could not be started).
    bool isReady() const { return !m_url.isEmpty(); }
    QString error() const { return m_error; }
    QString url() const { return m_url; }

    // A store on the database, without the server's cache; nullptr after a failure,
    // which fails the test.
    std::unique_ptr<RankingStore> open() const;

    // For PostgreSQL: stops the cluster's processes until resume() (see
    // ThrowawayCluster::pause). Every database of the cluster stops with it.
    bool pause(QString *error) const;
    void resume() const;

private:
    struct Folder;
    std::unique_ptr<Folder> m_folder;
    QString m_url;
    QString m_error;
};

// A registration with the figures that the tests look at; the rest are plausible.
ReceivedResult makeRegistration(const QString &name, const QString &course, double point, qint64 receivedAtMs);

// What a read of the store gave; a read that failed fails the test and gives nothing.
template<typename T>
T readOrFail(std::optional<T> read)
{
    EXPECT_TRUE(read.has_value()) << "the store could not be read";
    return read ? std::move(*read) : T();
}

// Every field of a registration as "key=value" text, for comparisons that name the
// field that differs.
std::vector<std::string> describe(const ReceivedResult &registration);
