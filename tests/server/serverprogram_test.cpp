#include "casename.h"
#include "servertesting.h"
#include "store/store.h"
#include "tempfolder.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The program itself: its exit codes, and its stop on a signal with the store closed.
namespace {

const QString kProgram = QStringLiteral(SORAKEY_SERVER_PROGRAM);

TEST(ServerProgram, HelpExitsWithZero)
{
    QProcess program;
    program.start(kProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().contains("--rate-limit"));
}

TEST(ServerProgram, BadOptionExitsWithTwoAndAMessage)
{
    QProcess program;
    program.start(kProgram, {QStringLiteral("--port"), QStringLiteral("http")});
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("--port"));
}

struct SignalCase
{
    const char *name;
    int signal;
};

class ServerProgramSignalTest : public testing::TestWithParam<SignalCase>
{
};

QStringList serveArguments(const QString &database)
{
    return {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), database};
}

// The port the program listens on, once it has said so; 0 when it ended first. said
// collects what it wrote to its standard error.
int waitUntilListening(QProcess &program, QString &said)
{
    static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)/"));
    QRegularExpressionMatch match;
    while (!(match = listening.match(said)).hasMatch()) {
        if (!program.waitForReadyRead())
            return 0;
        said += QString::fromLocal8Bit(program.readAllStandardError());
    }
    return match.captured(1).toInt();
}

TEST_P(ServerProgramSignalTest, StopsCleanly)
{
    TempFolder folder;
    QProcess program;
    program.setReadChannel(QProcess::StandardError);
    program.start(kProgram, serveArguments(folder.file(QStringLiteral("ranking.db"))));
    ASSERT_TRUE(program.waitForStarted());

    // Serves once it has said where it listens.
    QString said;
    const int port = waitUntilListening(program, said);
    ASSERT_NE(port, 0) << said.toStdString();
    httplib::Client client("127.0.0.1", port);
    const httplib::Result home = client.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);

    ::kill(pid_t(program.processId()), GetParam().signal);
    ASSERT_TRUE(program.waitForFinished());
    said += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(said.contains(QStringLiteral(" GET / 200 "))) << said.toStdString();
    EXPECT_TRUE(said.trimmed().endsWith(QStringLiteral("stopped"))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ServerProgramSignalTest,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}),
                         caseName);

// Under a file-size limit (ulimit -f) the database cannot grow: a registration is not
// stored and answered 503, as on a full disk, and the server lives on (SIGXFSZ used to
// end it). Once the limit is lifted, registrations are stored again.
TEST(ServerProgram, FileSizeLimitAnswers503AndKeepsServing)
{
    TempFolder folder;
    QProcess program;
    program.setReadChannel(QProcess::StandardError);
    program.start(kProgram, serveArguments(folder.file(QStringLiteral("ranking.db"))));
    ASSERT_TRUE(program.waitForStarted());
    QString said;
    const int port = waitUntilListening(program, said);
    ASSERT_NE(port, 0) << said.toStdString();
    const auto pid = pid_t(program.processId());
    const rlimit noGrowth{0, RLIM_INFINITY};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &noGrowth, nullptr), 0);

    httplib::Client client("127.0.0.1", port);
    client.set_url_encode(false);
    const httplib::Result refused = client.Get(gameTarget(GameResult{}).toStdString());
    ASSERT_TRUE(refused) << "no answer: " << said.toStdString();
    EXPECT_EQ(refused->status, 503);
    const httplib::Result home = client.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);

    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    const httplib::Result stored = client.Get(gameTarget(GameResult{}).toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);

    EXPECT_EQ(program.state(), QProcess::Running);
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A database the server may read but not write: it says so and exits with 1 rather
// than listen and answer 503 to every registration. The program runs as nobody, whom
// the file's mode binds (root would write it all the same).
struct ReadOnlyCase
{
    const char *name;
    mode_t folderMode;
};

class ServerProgramReadOnlyTest : public testing::TestWithParam<ReadOnlyCase>
{
};

TEST_P(ServerProgramReadOnlyTest, ExitsWithOne)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's database can be made by root only";
    TempFolder folder;
    const QString database = folder.file(QStringLiteral("ranking.db"));
    {
        QString error;
        const std::unique_ptr<RankingStore> store = openStore(database, &error);
        ASSERT_NE(store, nullptr) << error.toStdString();
    }
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), GetParam().folderMode), 0);
    ASSERT_EQ(chmod(QFile::encodeName(database).constData(), 0644), 0);

    QProcess program;
    program.setChildProcessModifier([] {
        const gid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(99);
    });
    program.start(kProgram, serveArguments(database));
    ASSERT_TRUE(program.waitForStarted());
    const bool finished = program.waitForFinished(10000);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    if (!finished) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(finished) << "still running: " << said.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("listening"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("cannot open the database"))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ServerProgramReadOnlyTest,
                         testing::Values(ReadOnlyCase{"InAFolderItMayNotWrite", 0755},
                                         ReadOnlyCase{"InAFolderItMayWrite", 0777}),
                         caseName);

} // namespace
