/*
 * Builds a private PostgreSQL cluster and controls its server. The constructor runs start(), which
 * finds the newest installed binaries, picks the account to run as, runs initdb into a temporary
 * folder, launches postgres on a socket in that folder and polls until it answers. Any failure
 * text becomes m_error, and stop() then cleans up. createDatabase() and url() build connection
 * addresses from the folder and port, while pause() and resume() freeze and thaw the server's
 * processes with SIGSTOP and SIGCONT, recording the frozen ones in m_paused. stop() always resumes
 * first, so a paused server can still shut down.
 */
#include "throwawaycluster.h"

#include <QByteArray>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kPort = 5432; // only names the socket file, which lies in the cluster's own folder
// Limits for initdb to finish, for the server to answer a ping after it starts, and for it to exit
// after SIGINT before it is killed.
constexpr int kInitTimeoutMs = 120000;
constexpr auto kReadyTimeout = std::chrono::seconds(60);
constexpr auto kReadyPoll = std::chrono::milliseconds(20);
constexpr int kStopTimeoutMs = 30000;

// The bin folder of the newest PostgreSQL that Debian installed, or an empty text.
QString findBinaries()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric collation, so that "16" sorts above "9"; plain text order would pick 9 as the
    // newest.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), [&numeric](const QString &a, const QString &b) {
        return numeric.compare(a, b) > 0;
    });
    // The order is descending, so the first folder holding both programs as executables is the
    // newest complete install.
    for (const QString &version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()
            && QFileInfo(bin + QStringLiteral("/postgres")).isExecutable())
            return bin;
    }
    return {};
}

struct Account
{
    uid_t uid;
    gid_t gid;
};

// The user to run PostgreSQL as: postgres under root, else the user running the test.
std::optional<Account> serverAccount(QString *error)
{
    // Without root, the server simply runs as the effective user and group of the test.
    if (geteuid() != 0)
        return Account{geteuid(), getegid()};
    const passwd *user = getpwnam("postgres");
    if (!user) {
        *error = QStringLiteral("the tests run as root, and PostgreSQL refuses root, but there is no user "
                                "postgres to run it as: `make deps` installs the Debian package postgresql, "
                                "which creates that user");
        return std::nullopt;
    }
    return Account{user->pw_uid, user->pw_gid};
}

// Runs the program as the account, and ends it when the process that started it dies.
void runAs(QProcess &process, Account account)
{
    process.setChildProcessModifier([account] {
        // Groups first, then group, then user: once the user id is no longer root, the other two
        // can no longer be changed. A failure ends the child with 126 before the program runs.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
            _exit(126);
        // Set after the change of user, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

// The processes whose parent is parent, from /proc.
std::vector<qint64> childrenOf(qint64 parent)
{
    std::vector<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        // Only numeric entries of /proc are processes; any other entry is skipped.
        if (!isProcess)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between the listing and the read; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Past the last ')' and its space, fields[0] is the state and fields[1] the parent id, so
        // a name such as "a) b" cannot shift the fields.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children.push_back(pid);
    }
    return children;
}

QString tail(const QByteArray &output)
{
    // Keeps error texts short: only the last 2000 bytes, trimmed.
    return QString::fromLocal8Bit(output.right(2000)).trimmed();
}

} // namespace

ThrowawayCluster::ThrowawayCluster()
    : m_folder(QDir::tempPath() + QStringLiteral("/sorakey-pg-XXXXXX"))
{
    // A failed start may already have launched postgres, so stop() ends it; isRunning() then stays
    // false for the life of the object.
    m_error = start();
    if (!m_error.isEmpty())
        stop();
}

ThrowawayCluster::~ThrowawayCluster()
{
    stop();
}

QString ThrowawayCluster::start()
{
    m_binaries = findBinaries();
    if (m_binaries.isEmpty())
        return QStringLiteral("PostgreSQL's server programs (initdb, postgres) are missing: no "
                              "/usr/lib/postgresql/<version>/bin holds them. `make deps` installs the "
                              "Debian package postgresql.");
    if (!m_folder.isValid())
        return QStringLiteral("cannot create a temporary folder: %1").arg(m_folder.errorString());
    QString error;
    const std::optional<Account> account = serverAccount(&error);
    if (!account)
        return error;
    // Under root the folder is handed to postgres, which must write the data folder, the log and
    // the socket there; otherwise it goes to the test's own user.
    if (chown(QFile::encodeName(m_folder.path()).constData(), account->uid, account->gid) != 0)
        return QStringLiteral("cannot give %1 to the user of PostgreSQL").arg(m_folder.path());

    const QString data = m_folder.filePath(QStringLiteral("data"));
    QProcess initdb;
    runAs(initdb, *account);
    initdb.setWorkingDirectory(m_folder.path());
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    // trust lets every local connection in as postgres without a password, and --no-sync skips the
    // flushes to disk.
    initdb.start(m_binaries + QStringLiteral("/initdb"),
                 {QStringLiteral("--pgdata=") + data, QStringLiteral("--username=postgres"),
                  QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    if (!initdb.waitForFinished(kInitTimeoutMs) || initdb.exitStatus() != QProcess::NormalExit
        || initdb.exitCode() != 0)
        return QStringLiteral("initdb failed: %1 %2").arg(initdb.errorString(), tail(initdb.readAll()));

    runAs(m_server, *account);
    m_server.setWorkingDirectory(m_folder.path());
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_folder.filePath(QStringLiteral("server.log")));
    // The socket goes in the cluster's folder, and an empty listen_addresses opens no TCP port.
    m_server.start(m_binaries + QStringLiteral("/postgres"),
                   {QStringLiteral("-D"), data, QStringLiteral("-k"), m_folder.path(), QStringLiteral("-p"),
                    QString::number(kPort), QStringLiteral("-c"), QStringLiteral("listen_addresses=")});
    // Only waits for the process to exist; readiness is checked by the poll below.
    if (!m_server.waitForStarted())
        return QStringLiteral("cannot start postgres: %1").arg(m_server.errorString());

    // The server takes a moment to accept connections; it is asked every few milliseconds.
    const QByteArray address = url(QStringLiteral("postgres")).toUtf8();
    const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
    while (PQping(address.constData()) != PQPING_OK) {
        // A server that exited, or that took longer than kReadyTimeout, fails the start with the
        // end of its log.
        if (m_server.state() != QProcess::Running || std::chrono::steady_clock::now() > deadline) {
            QFile log(m_folder.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("postgres did not start: %1").arg(tail(log.readAll()));
        }
        std::this_thread::sleep_for(kReadyPoll);
    }
    return {};
}

void ThrowawayCluster::stop()
{
    // A stopped process would not act on SIGINT until continued, so the wait for it to exit would
    // run out.
    resume();
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGINT: the fast shutdown, which ends the sessions still connected.
    ::kill(pid_t(m_server.processId()), SIGINT);
    // If the fast shutdown does not finish within kStopTimeoutMs, SIGKILL ends the postmaster.
    if (!m_server.waitForFinished(kStopTimeoutMs)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

bool ThrowawayCluster::pause(QString *error)
{
    if (m_server.state() != QProcess::Running) {
        *error = QStringLiteral("the cluster is not running");
        return false;
    }
    // The postmaster first, so that it starts no process after its children are listed.
    const qint64 postmaster = m_server.processId();
    if (::kill(pid_t(postmaster), SIGSTOP) != 0) {
        *error = QStringLiteral("cannot stop the postmaster");
        return false;
    }
    // m_paused lists only processes that received SIGSTOP, so resume() continues exactly those.
    m_paused = {postmaster};
    // A child that ended in the meantime makes kill fail and is left out.
    for (const qint64 child : childrenOf(postmaster)) {
        if (::kill(pid_t(child), SIGSTOP) == 0)
            m_paused.push_back(child);
    }
    return true;
}

void ThrowawayCluster::resume()
{
    // In the reverse order: the postmaster last.
    for (auto pid = m_paused.rbegin(); pid != m_paused.rend(); ++pid)
        ::kill(pid_t(*pid), SIGCONT);
    // Cleared, so a second resume(), such as the one stop() makes, sends nothing.
    m_paused.clear();
}

QString ThrowawayCluster::url(const QString &database) const
{
    // The folder path goes in as host, percent-encoded; libpq takes a host that begins with a
    // slash as a socket directory, and the port picks the socket file's name.
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=postgres")
        .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(m_folder.path())), QString::number(kPort));
}

QString ThrowawayCluster::createDatabase(QString *error)
{
    if (!isRunning()) {
        *error = m_error;
        return {};
    }
    // Names run sorakey_1, sorakey_2 and so on, one per call, whether the creation succeeds or
    // not.
    const QString name = QStringLiteral("sorakey_%1").arg(++m_databases);
    PGconn *connection = PQconnectdb(url(QStringLiteral("postgres")).toUtf8().constData());
    QString created;
    if (PQstatus(connection) == CONNECTION_OK) {
        // A name made here from a counter: CREATE DATABASE takes no parameters.
        PGresult *result = PQexec(connection, QStringLiteral("CREATE DATABASE %1").arg(name).toUtf8().constData());
        if (PQresultStatus(result) == PGRES_COMMAND_OK)
            created = url(name);
        PQclear(result);
    }
    if (created.isEmpty())
        *error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    // The connection is freed on every path, including a failed connect.
    PQfinish(connection);
    return created;
}
