#include "casename.h"
#include "tempfolder.h"

#include <QProcess>
#include <QRegularExpression>

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>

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

void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerProgramSignalTest : public testing::TestWithParam<SignalCase>
{
};

TEST_P(ServerProgramSignalTest, StopsCleanly)
{
    TempFolder folder;
    QProcess program;
    program.setReadChannel(QProcess::StandardError);
    program.start(kProgram, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                             folder.file(QStringLiteral("ranking.db"))});
    ASSERT_TRUE(program.waitForStarted());

    // Serves once it has said where it listens.
    static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)/"));
    QString said;
    QRegularExpressionMatch match;
    while (!(match = listening.match(said)).hasMatch()) {
        ASSERT_TRUE(program.waitForReadyRead()) << said.toStdString();
        said += QString::fromLocal8Bit(program.readAllStandardError());
    }
    httplib::Client client("127.0.0.1", match.captured(1).toInt());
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

} // namespace
