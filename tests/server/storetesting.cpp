/*
 * Gives each test a database of the chosen backend, plus helpers that build and print
 * registrations. An SQLite database is a file in a temporary folder owned by the TestDatabase. A
 * PostgreSQL one is a fresh database in a single cluster shared by the whole program: it is made
 * on the first request and destroyed by a global gtest environment after the last test. pause()
 * and resume() act on that shared cluster, so they affect every PostgreSQL TestDatabase at once.
 */
#include "storetesting.h"

#include "tempfolder.h"
#include "throwawaycluster.h"

#include <cstdio>

namespace {

// The cluster of this test program: started by the first PostgreSQL test, stopped by
// the environment when all tests are over.
std::unique_ptr<ThrowawayCluster> cluster;

class ClusterEnvironment : public testing::Environment
{
public:
    // Runs once after all tests; destroying the cluster stops its server and removes its folder.
    void TearDown() override { cluster.reset(); }
};

// Registered during static initialisation, so it exists before the tests run; gtest owns the
// environment object from here on.
[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new ClusterEnvironment);

ThrowawayCluster &sharedCluster()
{
    // Created lazily, so a run with only SQLite tests never starts PostgreSQL. A cluster that
    // failed to start is kept, and its error is reported again rather than the start being
    // retried.
    if (!cluster)
        cluster = std::make_unique<ThrowawayCluster>();
    return *cluster;
}

std::string text(double value)
{
    char buffer[64];
    // Seventeen significant digits tell apart any two different doubles, where std::to_string
    // would print only six decimals.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

} // namespace

void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::Sqlite ? "sqlite" : "postgresql");
}

struct TestDatabase::Folder
{
    TempFolder folder;
};

TestDatabase::TestDatabase(Backend backend)
{
    if (backend == Backend::Sqlite) {
        m_folder = std::make_unique<Folder>();
        // Only a path inside the folder; the file itself is left to the store to create.
        m_url = m_folder->folder.file(QStringLiteral("ranking.sqlite"));
        return;
    }
    ThrowawayCluster &postgres = sharedCluster();
    if (!postgres.isRunning()) {
        // m_url stays empty, so isReady() is false and error() carries this text.
        m_error = QStringLiteral("the PostgreSQL cluster of the tests did not start: ") + postgres.error();
        return;
    }
    m_url = postgres.createDatabase(&m_error);
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<RankingStore> TestDatabase::open() const
{
    QString error;
    std::unique_ptr<RankingStore> store = openDatabase(m_url, &error);
    // A non-fatal check: the test goes on, and the caller gets nullptr.
    EXPECT_NE(store, nullptr) << "cannot open " << m_url.toStdString() << ": " << error.toStdString();
    return store;
}

bool TestDatabase::pause(QString *error) const
{
    // m_folder is set only for SQLite, so its presence tells the backends apart.
    if (m_folder) {
        *error = QStringLiteral("an SQLite file has no server to stop");
        return false;
    }
    return sharedCluster().pause(error);
}

void TestDatabase::resume() const
{
    if (!m_folder)
        sharedCluster().resume();
}

ReceivedResult makeRegistration(const QString &name, const QString &course, double point, qint64 receivedAtMs)
{
    ReceivedResult registration;
    Submission &s = registration.submission;
    s.name = name;
    s.course = course;
    s.allType = 100;
    s.trueType = 96;
    s.diffType = 4;
    s.parcent = 96;
    s.speed = 5;
    s.time = 20;
    s.point = point;
    s.password = QStringLiteral("ABCDEFGH");
    s.comment = QStringLiteral("hello");
    s.hiScore = true;
    s.timeChk = 0;
    s.version = QStringLiteral("1.5.0");
    registration.receivedAtMs = receivedAtMs;
    registration.clientAddress = QStringLiteral("192.0.2.1");
    return registration;
}

std::vector<std::string> describe(const ReceivedResult &registration)
{
    const Submission &s = registration.submission;
    return {
        "receivedAtMs=" + std::to_string(registration.receivedAtMs),
        "clientAddress=" + registration.clientAddress.toStdString(),
        "name=" + s.name.toStdString(),
        "course=" + s.course.toStdString(),
        "allType=" + std::to_string(s.allType),
        "trueType=" + std::to_string(s.trueType),
        "diffType=" + std::to_string(s.diffType),
        "parcent=" + text(s.parcent),
        "speed=" + text(s.speed),
        "time=" + text(s.time),
        "point=" + text(s.point),
        "password=" + s.password.toStdString(),
        "comment=" + s.comment.toStdString(),
        "hiScore=" + std::to_string(s.hiScore),
        "timeChk=" + std::to_string(s.timeChk),
        "version=" + s.version.toStdString(),
        "verdict=" + std::to_string(int(registration.verdict)),
        "heldReason=" + registration.heldReason.toStdString(),
    };
}
