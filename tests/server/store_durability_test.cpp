#include "storetesting.h"

#include "tempfolder.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWriters = 4;
// Killed after this many answers, while more are on their way.
constexpr int kAnswersBeforeKill = 600;
constexpr auto kPatience = std::chrono::seconds(120);

// In the child: adds registrations from several threads until it is killed, and writes
// "writer serial place" to out after each add() has answered.
[[noreturn]] void addUntilKilled(const QString &path, int out)
{
    QString error;
    const std::unique_ptr<RankingStore> store = openStore(path, &error);
    if (!store)
        _exit(2);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&store, w, out] {
            const QString name = QStringLiteral("writer%1").arg(w);
            for (int serial = 0;; ++serial) {
                ReceivedResult registration = makeRegistration(name, QStringLiteral("normal"), serial % 500, serial);
                registration.submission.comment = QString::number(serial);
                const std::optional<int> place = store->add(registration);
                if (!place)
                    _exit(3);
                char line[64];
                const int length = std::snprintf(line, sizeof line, "%d %d %d\n", w, serial, *place);
                // One write of a short line: it reaches the pipe whole.
                if (write(out, line, std::size_t(length)) != length)
                    _exit(4);
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    _exit(0);
}

std::string integrityCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            answer = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

// A server process killed with SIGKILL in the middle of a stream of registrations:
// every registration that add() had answered is in the file when it is opened again,
// and the file is sound.
TEST(SqliteDurability, AnsweredRegistrationsSurviveAKill)
{
    const TempFolder folder;
    const QString path = folder.file(QStringLiteral("ranking.sqlite"));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    // The test process has no other threads here, so the child may use everything.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        addUntilKilled(path, pipeEnds[1]);
    }
    close(pipeEnds[1]);

    std::string answers;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool killed = false;
    for (;;) {
        if (!killed && std::count(answers.begin(), answers.end(), '\n') >= kAnswersBeforeKill) {
            kill(child, SIGKILL);
            killed = true;
        }
        // Waits for the child's next line (or the end of the pipe once it is dead).
        pollfd ready{pipeEnds[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        answers.append(buffer, std::size_t(got));
    }
    close(pipeEnds[0]);
    if (!killed)
        kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(killed) << "the child gave only " << std::count(answers.begin(), answers.end(), '\n')
                        << " answers; its exit status: " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;

    // The answers, per writer; a line cut off by the kill is not an answer.
    std::map<int, std::set<int>> answered;
    std::size_t start = 0;
    for (std::size_t end; (end = answers.find('\n', start)) != std::string::npos; start = end + 1) {
        int writer = 0;
        int serial = 0;
        int place = 0;
        ASSERT_EQ(std::sscanf(answers.c_str() + start, "%d %d %d", &writer, &serial, &place), 3);
        answered[writer].insert(serial);
    }

    EXPECT_EQ(integrityCheck(path), "ok");
    QString error;
    const std::unique_ptr<RankingStore> store = openStore(path, &error);
    ASSERT_NE(store, nullptr) << error.toStdString();
    std::size_t total = 0;
    for (const auto &[writer, serials] : answered) {
        QSet<int> stored;
        for (const ReceivedResult &registration : readOrFail(store->history(QStringLiteral("writer%1").arg(writer))))
            stored.insert(registration.submission.comment.toInt());
        for (const int serial : serials)
            EXPECT_TRUE(stored.contains(serial)) << "writer " << writer << " lost " << serial;
        total += serials.size();
    }
    EXPECT_GE(total, std::size_t(kAnswersBeforeKill));
    EXPECT_GE(store->count(), qint64(total));
    EXPECT_EQ(integrityCheck(path), "ok");
}

} // namespace
