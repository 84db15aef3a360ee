#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// A PostgreSQL cluster of its own for the tests and the benchmarks: initdb into a
// temporary folder, and a server that listens only on a Unix socket in that folder.
// Under root it runs as the user postgres, which then owns the folder (PostgreSQL
// refuses to run as root). The server is stopped and the folder removed with the
// object, and the server dies with the process that started it if that one is killed.
class ThrowawayCluster
{
public:
    // Starts the cluster; error() says why when it did not start.
    ThrowawayCluster();
    ~ThrowawayCluster();

    ThrowawayCluster(const ThrowawayCluster &) = delete;
    ThrowawayCluster &operator=(const ThrowawayCluster &) = delete;

    bool isRunning() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Creates an empty database and returns its postgresql:// address; an empty text,
    // with *error set, when it cannot.
    QString createDatabase(QString *error);
    // The address of a database of the cluster, existing or not.
    QString url(const QString &database) const;

    // Stops the server's processes (SIGSTOP to the postmaster and every process it
    // started), as a machine that hangs would: connections stay open, nothing answers.
    // resume() lets them go on.
    bool pause(QString *error);
    void resume();

private:
    QString start();
    void stop();

    QTemporaryDir m_folder;
    QString m_binaries;
    QProcess m_server;
    QString m_error;
    int m_databases = 0;
    std::vector<qint64> m_paused;
};
