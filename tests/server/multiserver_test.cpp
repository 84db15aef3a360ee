/*
 * Runs two real server processes against one throwaway PostgreSQL database. It checks that each
 * registration taken by one is ranked, counted and shown by the other. ServerProcess starts the
 * program on port 0 and reads its standard error until the listening line gives the port. It kills
 * the program on destruction unless stop already ended it with SIGTERM. MultiServerTest shares one
 * cluster across the suite, makes a fresh database for each test and starts both servers on it in
 * SetUp, and TearDown stops each server that started cleanly.
 */
#include "casename.h"
#include "common/shiftjis.h"
#include "gamerequest.h"
#include "results/numbertext.h"
#include "results/rankingrequest.h"
#include "throwawaycluster.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <httplib.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <memory>
#include <thread>

// Two sorakey-server programs in front of one PostgreSQL database, as a deployment behind
// a load balancer runs them: what one server takes, the other lists and counts.
namespace {

// The path of the program under test comes from the SORAKEY_SERVER_PROGRAM macro.
const QString kProgram = QStringLiteral(SORAKEY_SERVER_PROGRAM);
// Used for every wait on the process: its start, each read of its output while looking for the
// port, and its end.
constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 30000;

// One sorakey-server program on a free loopback port.
class ServerProcess
{
public:
    explicit ServerProcess(const QString &database)
    {
        // Standard error is the channel waitForReadyRead watches, since the program announces its
        // port there.
        m_process.setReadChannel(QProcess::StandardError);
        // With port 0 the system picks a free port, which SetUp then checks differs between the
        // two servers.
        m_process.start(kProgram, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                   QStringLiteral("0"), QStringLiteral("--threads"), QStringLiteral("2"),
                                   QStringLiteral("--db"), database});
        // On failure the object keeps port 0 and an error text; callers check error() before using
        // it.
        if (!m_process.waitForStarted(kStartTimeoutMs)) {
            m_error = QStringLiteral("did not start: ") + m_process.errorString();
            return;
        }
        // The port is known once the program says where it listens.
        static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
        QRegularExpressionMatch match;
        // Output is read in pieces and appended to m_said until the whole text matches, so a line
        // split across two reads is still found; if nothing more arrives in time, everything said
        // so far goes into the error.
        while (!(match = listening.match(m_said)).hasMatch()) {
            if (!m_process.waitForReadyRead(kStartTimeoutMs)) {
                m_said += QString::fromLocal8Bit(m_process.readAllStandardError());
                m_error = QStringLiteral("never listened: ") + m_said;
                return;
            }
            m_said += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        m_port = match.captured(1).toInt();
    }

    // Kills a program that is still running, as after a failed start or a test that ended early;
    // after stop() the process is NotRunning and nothing is done here.
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kStopTimeoutMs);
        }
    }

    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    QString error() const { return m_error; }
    int port() const { return m_port; }

    // Returns a new client on each call, so a caller may change its settings, such as a read
    // timeout, without affecting other calls.
    httplib::Client client() const
    {
        httplib::Client client("127.0.0.1", m_port);
        // Percent escapes built by the tests, Shift-JIS bytes included, are sent as they were
        // built.
        client.set_url_encode(false); // targets go as the tests write them
        return client;
    }

    // Ends the program with SIGTERM, as a service manager does; it must close its store
    // and exit with 0.
    void stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        // The output gathered so far is printed if the wait fails; once the program has ended, the
        // rest of standard error is read so its last line can be checked.
        ASSERT_TRUE(m_process.waitForFinished(kStopTimeoutMs)) << m_said.toStdString();
        m_said += QString::fromLocal8Bit(m_process.readAllStandardError());
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit) << m_said.toStdString();
        EXPECT_EQ(m_process.exitCode(), 0) << m_said.toStdString();
        EXPECT_TRUE(m_said.trimmed().endsWith(QStringLiteral("stopped"))) << m_said.toStdString();
    }

private:
    QProcess m_process;
    // Everything the program has written to standard error so far, kept both for the port match
    // and for failure messages.
    QString m_said;
    QString m_error;
    // Stays 0 until the listening line is read, and after a failed start.
    int m_port = 0;
};

// The request target the game sends for this course: the script and its query as it
// travels, Shift-JIS escapes and all.
QByteArray gameTarget(const GameCourse &course)
{
    // The script path, a '?', and the query the game would send for this course, with newBest
    // passed through.
    return RankingRequest::kScriptPath.toLatin1() + '?' + travellingQuery(gameState(course), course.newBest);
}

// Only the nickname, the key counts and the comment vary between tests; an empty comment gets a
// default one, so every registration carries a comment.
GameCourse course(const QString &nickname, qint16 allType, qint16 diffType, const QString &comment = {})
{
    GameCourse c;
    c.nickname = nickname;
    c.allType = allType;
    c.diffType = diffType;
    // 180 s on the normal course, long enough for its text.
    c.evaluatedAt = c.sentAt = 18000;
    c.comment = comment.isEmpty() ? QStringLiteral("よろしく") : comment;
    return c;
}

QString shiftJisText(const std::string &body)
{
    // Registration answers come back as Shift-JIS bytes; only the decoded text is used.
    return ShiftJis::decode(QByteArrayView(body.data(), qsizetype(body.size()))).text;
}

class MultiServerTest : public testing::Test
{
protected:
    // One cluster serves the whole suite, created before the first test and deleted after the
    // last; each test still gets its own database in SetUp, so no registration carries over.
    static void SetUpTestSuite() { cluster = new ThrowawayCluster; }
    static void TearDownTestSuite()
    {
        delete cluster;
        cluster = nullptr;
    }

    void SetUp() override
    {
        // If the cluster could not start, each test fails here with the cluster's error rather
        // than at a later request.
        ASSERT_TRUE(cluster->isRunning()) << cluster->error().toStdString();
        QString error;
        const QString database = cluster->createDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        // Both servers get the same database. If an assertion fails here, the later server stays
        // unset, and TearDown skips it.
        for (auto &server : servers) {
            server = std::make_unique<ServerProcess>(database);
            ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        }
        // Equal ports would mean both indexes reach one process, and every cross-server check
        // would then pass without testing anything.
        ASSERT_NE(servers[0]->port(), servers[1]->port());
    }

    void TearDown() override
    {
        // Only servers that started cleanly go through stop and its checks; any others are killed
        // by their destructors.
        for (auto &server : servers) {
            if (server && server->error().isEmpty())
                server->stop();
        }
    }

    // at() throws on any index other than 0 or 1 instead of reading past the array.
    httplib::Result get(int server, const QByteArray &target)
    {
        return servers.at(server)->client().Get(target.toStdString());
    }

    // The page at target on the server, whose status must be 200, as text.
    QString page(int server, const QByteArray &target)
    {
        // No result means the connection failed; the failure is recorded and an empty string
        // returned, so the caller's content checks fail too instead of crashing.
        const httplib::Result result = get(server, target);
        if (!result) {
            ADD_FAILURE() << "no answer from server " << server << " to " << target.toStdString();
            return {};
        }
        EXPECT_EQ(result->status, 200) << "server " << server << ": " << target.toStdString();
        return QString::fromStdString(result->body);
    }

    // Registers the course on the server; the answer must welcome it.
    QString registerOn(int server, const GameCourse &c)
    {
        const httplib::Result result = get(server, gameTarget(c));
        if (!result) {
            ADD_FAILURE() << "no answer from server " << server;
            return {};
        }
        // The answer is Shift-JIS, unlike the pages read as UTF-8 by page(), so it is decoded
        // before the welcome text is looked for.
        const QString answer = shiftJisText(result->body);
        EXPECT_EQ(result->status, 200) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QStringLiteral("正常に登録されました"))) << answer.toStdString();
        return answer;
    }

    static ThrowawayCluster *cluster;
    // Indexes 0 and 1 are the server arguments of get, page and registerOn.
    std::array<std::unique_ptr<ServerProcess>, 2> servers;
};

ThrowawayCluster *MultiServerTest::cluster = nullptr;

// A nickname registered on one server, and how the other server's pages must show it.
struct ListedCase
{
    const char *name;
    // 0 or 1; the pages are then read from the other server.
    int registeredOn;
    QString nickname;
    QString shown;      // escaped, as the pages show it
    // Percent escapes as the ranking writes them in its link, which is not how the game escapes
    // the name in its request.
    QString playerLink; // the player's page, as the ranking links it
};

class ListedOnTheOtherServerTest : public MultiServerTest, public testing::WithParamInterface<ListedCase>
{
};

TEST_P(ListedOnTheOtherServerTest, RankingAndPlayerPageShowIt)
{
    const ListedCase &c = GetParam();
    // Picks the server that did not take the registration: 0 gives 1 and 1 gives 0.
    const int other = 1 - c.registeredOn;
    const QString comment = QStringLiteral("はじめまして");
    // 950 keys with 3 wrong, registered first into an empty database, so it must place first.
    const GameCourse played = course(c.nickname, 950, 3, comment);
    const QString answer = registerOn(c.registeredOn, played);
    EXPECT_TRUE(answer.contains(QStringLiteral("ノーマルコースで 1 位"))) << answer.toStdString();
    // gameState gives the evaluated values behind the request, so the expected point text comes
    // from the same evaluation the server received.
    const Globals g = gameState(played);

    // Both the ranking of all courses and the normal-course ranking must show the link, the points
    // as NumberText formats them and the comment.
    for (const QByteArray &target : {QByteArray("/ranking?all=1"), QByteArray("/ranking?course=normal&all=1")}) {
        const QString ranking = page(other, target);
        EXPECT_TRUE(ranking.contains(QStringLiteral("<a href=\"%1\">%2</a>").arg(c.playerLink, c.shown)))
            << target.toStdString() << ": " << ranking.toStdString();
        EXPECT_TRUE(ranking.contains(QStringLiteral("<td class=\"num\">%1</td>").arg(NumberText::single(g.sngPoint))))
            << target.toStdString();
        EXPECT_TRUE(ranking.contains(comment)) << target.toStdString();
    }

    const QString player = page(other, c.playerLink.toUtf8());
    EXPECT_TRUE(player.contains(QStringLiteral("<h1>%1 さんの記録</h1>").arg(c.shown))) << player.toStdString();
    // Exactly one result row, since the player registered once.
    EXPECT_EQ(player.count(QStringLiteral("<tr><td class=\"date\">")), 1) << player.toStdString();
    EXPECT_TRUE(player.contains(QStringLiteral("<section id=\"normal\">")));
    EXPECT_TRUE(player.contains(comment));
}

// Rows alternate the registering server, so each is a reader as well as a writer: plain ASCII, an
// ampersand that must be escaped in the text and encoded in the link, and Japanese names sent in
// Shift-JIS.
INSTANTIATE_TEST_SUITE_P(
    Table, ListedOnTheOtherServerTest,
    testing::Values(ListedCase{"PlainFirstToSecond", 0, QStringLiteral("sora"), QStringLiteral("sora"),
                               QStringLiteral("/player?name=sora")},
                    ListedCase{"PlainSecondToFirst", 1, QStringLiteral("kumo"), QStringLiteral("kumo"),
                               QStringLiteral("/player?name=kumo")},
                    ListedCase{"AmpersandFirstToSecond", 0, QStringLiteral("A&B"), QStringLiteral("A&amp;B"),
                               QStringLiteral("/player?name=A%26B")},
                    ListedCase{"JapaneseInShiftJisSecondToFirst", 1, QStringLiteral("そら"), QStringLiteral("そら"),
                               QStringLiteral("/player?name=%E3%81%9D%E3%82%89")},
                    ListedCase{"JapaneseInShiftJisFirstToSecond", 0, QStringLiteral("空とぶ猫"),
                               QStringLiteral("空とぶ猫"),
                               QStringLiteral("/player?name=%E7%A9%BA%E3%81%A8%E3%81%B6%E7%8C%AB")}),
    caseName);

TEST_F(MultiServerTest, TheJapaneseNicknameTravelsInShiftJisEscapes)
{
    // The request itself carries the nickname as Shift-JIS bytes, which the servers read.
    const QByteArray target = gameTarget(course(QStringLiteral("そら"), 900, 4));
    // The trailing '&' shows that these escapes are the whole Name value.
    EXPECT_TRUE(target.contains("Name=%82%BB%82%E7&")) << target.toStdString();
    registerOn(0, course(QStringLiteral("そら"), 900, 4));
    // Server 1 lists the name, although only server 0 received the request.
    EXPECT_TRUE(page(1, "/ranking?course=normal&all=1").contains(QStringLiteral(">そら</a>")));
}

TEST_F(MultiServerTest, AForgedCheckCodeIsRefusedAndListedByNeither)
{
    // A genuine target is built first and only its check code is replaced, so every other field
    // stays valid and a refusal can come only from the code.
    const QByteArray trueTarget = gameTarget(course(QStringLiteral("nise"), 900, 4));
    const qsizetype password = trueTarget.indexOf("&Password=");
    ASSERT_GE(password, 0);
    // left(password + 10) keeps everything up to and including "&Password=", which is 10
    // characters long; eight A's take the code's place, and the rest resumes at "&Comment=".
    const QByteArray forged =
        trueTarget.left(password + 10) + "AAAAAAAA" + trueTarget.mid(trueTarget.indexOf("&Comment="));
    // Guards against the genuine code being eight A's, which would send a valid request.
    ASSERT_NE(forged, trueTarget);

    for (int server : {0, 1}) {
        const httplib::Result result = get(server, forged);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << "server " << server;
        EXPECT_TRUE(shiftJisText(result->body).contains(QStringLiteral("登録できませんでした")));
    }
    // Neither server may know the name afterwards: it is absent from the ranking, and the player
    // page for it is 404.
    for (int server : {0, 1}) {
        EXPECT_FALSE(page(server, "/ranking?all=1").contains(QStringLiteral("nise"))) << "server " << server;
        const httplib::Result player = get(server, "/player?name=nise");
        ASSERT_TRUE(player);
        EXPECT_EQ(player->status, 404) << "server " << server;
    }
}

TEST_F(MultiServerTest, PlacesCountTheOtherServersRegistrations)
{
    // 4280 points on the first, 5560 on the second, 4060 on the first again.
    const QString first = QStringLiteral("ノーマルコースで 1 位");
    // Each answer gives the place among all results stored by both servers; kumo's 4060 points are
    // third only if server 0 also counts taiyo's result, which server 1 took.
    EXPECT_TRUE(registerOn(0, course(QStringLiteral("sora"), 900, 4)).contains(first));
    EXPECT_TRUE(registerOn(1, course(QStringLiteral("taiyo"), 1000, 0)).contains(first));
    const QString third = registerOn(0, course(QStringLiteral("kumo"), 900, 8));
    EXPECT_TRUE(third.contains(QStringLiteral("ノーマルコースで 3 位"))) << third.toStdString();

    // Both list the three in the same order.
    for (int server : {0, 1}) {
        const QString ranking = page(server, "/ranking?course=normal&all=1");
        const qsizetype taiyo = ranking.indexOf(QStringLiteral(">taiyo</a>"));
        const qsizetype sora = ranking.indexOf(QStringLiteral(">sora</a>"));
        const qsizetype kumo = ranking.indexOf(QStringLiteral(">kumo</a>"));
        EXPECT_GE(taiyo, 0) << "server " << server;
        EXPECT_LT(taiyo, sora) << "server " << server;
        EXPECT_LT(sora, kumo) << "server " << server;
    }
}

TEST_F(MultiServerTest, APlayersResultsFromBothServersMakeOneHistory)
{
    // The same nickname on each server: 900 keys with 8 wrong on the first, then 900 with 4 wrong
    // on the second.
    registerOn(0, course(QStringLiteral("sora"), 900, 8));
    registerOn(1, course(QStringLiteral("sora"), 900, 4));

    for (int server : {0, 1}) {
        const QString player = page(server, "/player?name=sora");
        // Both results appear in the player's history, but the ranking lists the player once, with
        // the better 4280 points.
        EXPECT_EQ(player.count(QStringLiteral("<tr><td class=\"date\">")), 2) << "server " << server;
        const QString ranking = page(server, "/ranking?course=normal&all=1");
        EXPECT_EQ(ranking.count(QStringLiteral(">sora</a>")), 1) << "server " << server;
        EXPECT_TRUE(ranking.contains(QStringLiteral("<td class=\"num\">4280</td>"))) << "server " << server;
    }
}

// Each server keeps the rankings and the count in memory once it has shown them; what
// the other one takes reaches those pages after the next check, once a second.
TEST_F(MultiServerTest, AShownRankingTakesInTheOtherServersRegistrationWithinAboutASecond)
{
    // Each server shows the ranking and the home page once, so both hold them before the second
    // registration.
    registerOn(0, course(QStringLiteral("sora"), 900, 4));
    for (int server : {0, 1}) {
        EXPECT_TRUE(page(server, "/ranking?course=normal&all=1").contains(QStringLiteral(">sora</a>")));
        page(server, "/");
    }

    // Timing starts before the registration, so the measured delay covers everything from taking
    // it to the other server listing it.
    const auto start = std::chrono::steady_clock::now();
    registerOn(0, course(QStringLiteral("kumo"), 900, 8));
    EXPECT_TRUE(page(0, "/ranking?course=normal&all=1").contains(QStringLiteral(">kumo</a>")));
    QString ranking;
    // Server 1 is polled every 50 ms for at most 3 s; the loop ends as soon as kumo appears, and
    // the check after it fails if kumo never does.
    while (!(ranking = page(1, "/ranking?course=normal&all=1")).contains(QStringLiteral(">kumo</a>"))
           && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto seenAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(ranking.contains(QStringLiteral(">kumo</a>"))) << "not after " << seenAfter << " ms";
    // kumo's 4060 points are fewer than sora's 4280, so kumo must follow sora.
    EXPECT_LT(ranking.indexOf(QStringLiteral(">sora</a>")), ranking.indexOf(QStringLiteral(">kumo</a>")));
    std::printf("the other server listed the registration after %lld ms\n", static_cast<long long>(seenAfter));
}

// With the database stopped (its processes stopped with SIGSTOP), a server answers
// the pages it has shown from its cache and a registration with 503 within its wait;
// once the database goes on, registrations are taken again.
TEST_F(MultiServerTest, WithTheDatabaseStoppedShownPagesAreAnsweredAndRegistrationsFailInTime)
{
    // Server 0 makes the ranking and the home page while the database still runs, so both are in
    // its cache before the stop.
    registerOn(0, course(QStringLiteral("sora"), 900, 4));
    page(0, "/ranking?all=1");
    page(0, "/");

    QString error;
    ASSERT_TRUE(cluster->pause(&error)) << error.toStdString();
    // A local object whose destructor resumes the cluster, so the database runs again even if an
    // assertion ends the test early.
    struct Resume
    {
        ~Resume() { cluster->resume(); }
    } resumeEvenOnFailure;

    EXPECT_TRUE(page(0, "/ranking?all=1").contains(QStringLiteral(">sora</a>")));
    page(0, "/");
    httplib::Client client = servers[0]->client();
    client.set_read_timeout(30, 0); // longer than the server's own wait
    const auto start = std::chrono::steady_clock::now();
    // The server must give up waiting by itself: it answers 503 in under 6 s, well before the
    // client's 30 s read timeout.
    const httplib::Result refused = client.Get(gameTarget(course(QStringLiteral("kumo"), 900, 8)).toStdString());
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_LT(took, 6000);
    std::printf("a registration with the database stopped was answered %d after %lld ms\n", refused->status,
                static_cast<long long>(took));

    // After the resume a new registration must be taken and listed, without restarting the server.
    cluster->resume();
    registerOn(0, course(QStringLiteral("taiyo"), 900, 0));
    EXPECT_TRUE(page(0, "/ranking?all=1").contains(QStringLiteral(">taiyo</a>")));
}

} // namespace
