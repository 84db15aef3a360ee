/*
 * Drives the test server over HTTP through the HttpTest fixture. It checks registrations sent as
 * the game sends them, the pages built from them, status codes and size limits, and what happens
 * when the store fails. It also covers pages made once per store generation and the request log.
 * Most tests call start() and then use get, page, post and gameTarget with the fixture's server,
 * store and clock. The store tests instead run a RunningServer over a small RankingStore written
 * here. The fixture's clock can be advanced between registrations, and it gives log lines a known
 * date.
 */
#include "casename.h"
#include "servertesting.h"

#include "common/shiftjis.h"
#include "registration/courses.h"
#include "platform/download.h"
#include "results/evaluation.h"
#include "results/numbertext.h"
#include "results/rankingrequest.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// The game's own request, built from its course results and sent by its own download,
// reaches the server and the pages.
TEST_F(HttpTest, TheGamesRegistrationShowsOnTheRanking)
{
    // The game's own code builds the request: the ranking server address points at the test
    // server's port, and evaluateCourse works out the points and rank the ranking must show.
    start();
    Globals g;
    g.rankingServer = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
    g.strUserName = QStringLiteral("そら");
    g.strCourse = QStringLiteral("normal");
    g.strComment = QStringLiteral("はじめまして＆よろしく");
    g.intAllType = 950;
    g.intDiffType = 3;
    g.lngTime = 9500;
    evaluateCourse(g);
    const std::optional<QString> address = RankingRequest::address(g, true);
    ASSERT_TRUE(address);

    // Download::toFile fetches the request in the form in which it travels and saves the server's
    // Shift-JIS answer as Score.htm in the test folder, which is then read back.
    ASSERT_TRUE(Download::toFile(RankingRequest::transportForm(*address), folder.file(QStringLiteral("Score.htm"))));

    const QString answer = ShiftJis::decode(folder.read(QStringLiteral("Score.htm"))).text;
    EXPECT_TRUE(answer.contains(QStringLiteral("ノーマルコースで 1 位"))) << answer.toStdString();
    const QString ranking = page("/ranking?course=normal&all=1");
    EXPECT_TRUE(ranking.contains(QStringLiteral(">そら</a>")));
    EXPECT_TRUE(ranking.contains(QStringLiteral("<td class=\"num\">%1</td>").arg(NumberText::single(g.sngPoint))));
    EXPECT_TRUE(ranking.contains(QStringLiteral("<td class=\"rank\">%1</td>").arg(g.strRank)));
    // The comment's full-width ampersand must arrive unchanged through the Shift-JIS request.
    EXPECT_TRUE(ranking.contains(QStringLiteral("はじめまして＆よろしく")));
    // The player page, asked for with the nickname percent-escaped, must carry a chart.
    EXPECT_TRUE(page("/player?name=%E3%81%9D%E3%82%89").contains(QStringLiteral("<svg")));
}

TEST_F(HttpTest, PlayerPageHasAChartAndATablePerCourse)
{
    start();
    get(gameTarget({QStringLiteral("sora"), QStringLiteral("normal"), 900, 8, 18000}));
    // Later results are registered a day after the first.
    clock.advance(24h);
    get(gameTarget({QStringLiteral("sora"), QStringLiteral("normal"), 900, 4, 18000}));
    get(gameTarget({QStringLiteral("sora"), QStringLiteral("mania"), 1400, 4, 28000}));
    get(gameTarget({QStringLiteral("kumo"), QStringLiteral("special"), 1200, 4, 24000}));

    const QString html = page("/player?name=sora");
    // sora played normal and mania, and only kumo played special, so sora's page has two charts,
    // three rows, one section for each course sora played, and none for special.
    EXPECT_EQ(html.count(QStringLiteral("<svg")), 2);
    EXPECT_EQ(html.count(QStringLiteral("<polyline")), 4); // points and speed in each chart
    EXPECT_EQ(html.count(QStringLiteral("<tr><td class=\"date\">")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("<section id=\"normal\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<section id=\"mania\">")));
    EXPECT_FALSE(html.contains(QStringLiteral("<section id=\"special\">")));
    // No script element: the charts are SVG only.
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
}

// The page of one course's older results: the query reaches the page.
TEST_F(HttpTest, PlayerPageOfOlderResultsShowsThoseOfOneCourse)
{
    start();
    // Three normal results with 2, 4 and 6 wrong keys and one mania result, each of which must be
    // accepted.
    for (const qint16 wrong : {qint16(2), qint16(4), qint16(6)})
        ASSERT_EQ(get(gameTarget({QStringLiteral("sora"), QStringLiteral("normal"), 900, wrong, 18000}))->status, 200);
    ASSERT_EQ(get(gameTarget({QStringLiteral("sora"), QStringLiteral("mania"), 1400, 4, 28000}))->status, 200);

    // With course=normal and before=3 the page holds two rows and no mania section and links back
    // to the latest records, while the full page holds all four.
    const QString older = page("/player?name=sora&course=normal&before=3");
    EXPECT_EQ(older.count(QStringLiteral("<tr><td class=\"date\">")), 2);
    EXPECT_FALSE(older.contains(QStringLiteral("<section id=\"mania\">")));
    EXPECT_TRUE(older.contains(QStringLiteral("<a href=\"/player?name=sora\">最新の記録</a>")));
    EXPECT_EQ(page("/player?name=sora").count(QStringLiteral("<tr><td class=\"date\">")), 4);
}

TEST_F(HttpTest, HomePageLinksTheRankingAndTheForm)
{
    start();
    const QString home = page("/");
    EXPECT_TRUE(home.contains(QStringLiteral("href=\"/ranking\"")));
    EXPECT_TRUE(home.contains(QStringLiteral("href=\"/regist\"")));
    EXPECT_TRUE(home.contains(QStringLiteral("パスワード")));
}

struct StatusCase
{
    const char *name;
    QByteArray target;
    int status;
};

class StatusTest : public HttpTest, public testing::WithParamInterface<StatusCase>
{
};

TEST_P(StatusTest, AnswersWithAPageOfItsOwn)
{
    // sora is registered first, so /player?name=sora exists, and a 404 can only come from the
    // unknown course, player or page.
    start();
    get(gameTarget(GameResult{}));
    const httplib::Result result = get(GetParam().target);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, GetParam().status);
    // Every status, errors included, must come as an HTML page in UTF-8 with a heading.
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(QString::fromStdString(result->body).contains(QStringLiteral("<h1>")));
}

// The two long targets lie on either side of the 8 KiB limit on the request target: "/ranking?x="
// with 8000 letters is answered 200, and with 8300 letters it is answered 414.
INSTANTIATE_TEST_SUITE_P(Table, StatusTest,
                         testing::Values(StatusCase{"KnownPlayer", "/player?name=sora", 200},
                                         StatusCase{"UnknownCourse", "/ranking?course=hard", 404},
                                         StatusCase{"EmptyCourse", "/ranking?course=", 404},
                                         StatusCase{"UnknownPlayer", "/player?name=kumo", 404},
                                         StatusCase{"PlayerWithoutName", "/player", 400},
                                         StatusCase{"UnknownPage", "/index.html", 404},
                                         StatusCase{"TargetJustUnder8KiB", "/ranking?x=" + QByteArray(8000, 'a'), 200},
                                         StatusCase{"TargetOver8KiB", "/ranking?x=" + QByteArray(8300, 'a'), 414}),
                         caseName);

TEST_F(HttpTest, BodyOver16KiBIsRefusedAndSmallerOnesAreRead)
{
    start();
    // The manual form of a default result padded with 16 KiB, so the body is over 16 KiB by the
    // length of the form itself.
    const std::string tooLarge = manualForm(GameResult{}) + "&Pad=" + std::string(16 * 1024, 'a');
    const httplib::Result refused = post(tooLarge);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    // Nothing may be stored from a refused body.
    EXPECT_EQ(store->count(), 0);

    // Without a declared length, in chunks, the server counts for itself.
    const httplib::Result chunked = server->client().Post(
        "/regist",
        [&tooLarge](size_t offset, httplib::DataSink &sink) {
            // Each call writes up to 1 KiB from the given offset; done() after the last byte ends
            // the chunked body, and returning true keeps the transfer going.
            const size_t length = std::min<size_t>(1024, tooLarge.size() - offset);
            sink.write(tooLarge.data() + offset, length);
            if (offset + length == tooLarge.size())
                sink.done();
            return true;
        },
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 413);
    EXPECT_EQ(store->count(), 0);

    // Larger than a library's usual limit for forms, within the server's own.
    const std::string large = manualForm(GameResult{}) + "&Pad=" + std::string(12 * 1024, 'a');
    const httplib::Result read = post(large);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    // A 12 KiB pad is read, and the result is stored once.
    EXPECT_EQ(store->count(), 1);
}

// A store that can neither store nor read.
class BrokenStore : public RankingStore
{
public:
    // Every method returns an empty optional, the store's way of saying that it failed.
    std::optional<int> add(const ReceivedResult &) override { return std::nullopt; }
    std::optional<QList<RankingRow>> ranking(const QString &, int, Ranked) override { return std::nullopt; }
    std::optional<QList<ReceivedResult>> history(const QString &) override { return std::nullopt; }
    std::optional<qint64> count() override { return std::nullopt; }
};

TEST_F(HttpTest, StoreFailureIsServiceUnavailable)
{
    BrokenStore broken;
    // A separate server over the broken store, with default options and the fixture's clock.
    RunningServer brokenServer(broken, {}, clock.serverClock());

    const httplib::Result game = brokenServer.client().Get(gameTarget(GameResult{}).toStdString());
    ASSERT_TRUE(game);
    EXPECT_EQ(game->status, 503);
    // Even when refused, the game's request is answered with a Shift-JIS page.
    EXPECT_EQ(game->get_header_value("Content-Type"), "text/html; charset=Shift_JIS");

    const httplib::Result form =
        brokenServer.client().Post("/regist", manualForm(GameResult{}), "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 503);
    // The refused form is shown again with the typed nickname filled in.
    EXPECT_TRUE(QString::fromStdString(form->body).contains(QStringLiteral("value=\"sora\"")));

    // Every page that reads the store: not 「まだ登録がありません」, a count of 0 or "no
    // such player" in place of what could not be read.
    for (const char *target : {"/", "/ranking", "/ranking?course=normal", "/player?name=sora"}) {
        const httplib::Result page = brokenServer.client().Get(target);
        ASSERT_TRUE(page) << target;
        EXPECT_EQ(page->status, 503) << target;
        EXPECT_TRUE(QString::fromStdString(page->body).contains(QStringLiteral("記録を読み出せません"))) << target;
    }
}

// A store that counts its reads and says when what they give may have changed.
class CountingStore : public RankingStore
{
public:
    std::optional<int> add(const ReceivedResult &) override { return std::nullopt; }
    std::optional<QList<RankingRow>> ranking(const QString &, int, Ranked) override
    {
        ++rankingReads;
        return QList<RankingRow>();
    }
    std::optional<QList<ReceivedResult>> history(const QString &) override { return std::nullopt; }
    std::optional<qint64> count() override
    {
        ++countReads;
        return total.load();
    }
    // The test raises changes to tell the server that what the reads give may have changed.
    std::optional<quint64> generation() const override { return changes.load(); }

    // Atomic because the server's threads read and increment these while the test thread reads
    // them and writes total and changes.
    std::atomic<int> rankingReads{0};
    std::atomic<int> countReads{0};
    std::atomic<qint64> total{7};
    std::atomic<quint64> changes{1};
};

// The ranking pages and the home page are made once for each state of the store: asked
// again while the store says nothing changed, they are shown as they were made, without
// a read; after a change they are made again.
TEST_F(HttpTest, PagesAreMadeOncePerChangeOfTheStore)
{
    CountingStore store;
    RunningServer counted(store, {}, clock.serverClock());
    const int courses = int(Courses::all().size());

    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(counted.client().Get("/ranking")->status, 200);
        ASSERT_EQ(counted.client().Get("/ranking?course=normal")->status, 200);
        ASSERT_EQ(counted.client().Get("/")->status, 200);
    }
    // Three rounds of the three pages cost courses + 1 ranking reads and one count read in all, so
    // the second and third rounds read nothing.
    EXPECT_EQ(store.rankingReads, courses + 1);
    EXPECT_EQ(store.countReads, 1);

    // A new total and a raised generation make the next home page read the count again and show 8.
    store.total = 8;
    ++store.changes;
    const httplib::Result home = counted.client().Get("/");
    ASSERT_TRUE(home);
    EXPECT_TRUE(QString::fromStdString(home->body).contains(QStringLiteral("登録数：8 件"))) << home->body;
    EXPECT_EQ(store.countReads, 2);
    ASSERT_EQ(counted.client().Get("/ranking?course=normal")->status, 200);
    // After the change the normal-course ranking is made again, costing one more ranking read.
    EXPECT_EQ(store.rankingReads, courses + 2);
}

TEST_F(HttpTest, LogsOneLinePerRequestWithTheTargetCut)
{
    start();
    get("/");
    get("/ranking?x=" + QByteArray(500, 'a'));
    get(gameTarget(GameResult{}).replace("&Point=4280&", "&Point=9&"));
    // Stopping the server first makes sure all three requests have been logged before the lines
    // are read.
    server->stop();

    // The lines come from the threads that answered, so their order is not fixed.
    const QStringList lines = server->logLines();
    ASSERT_EQ(lines.size(), 3);
    // Finds the one line containing the part; a missing or repeated line fails, and value(0) gives
    // an empty string when none is found.
    const auto lineWith = [&](const QString &part) {
        const QStringList found = lines.filter(part);
        EXPECT_EQ(found.size(), 1) << part.toStdString();
        return found.value(0);
    };
    EXPECT_FALSE(lineWith(QStringLiteral(" 127.0.0.1 GET / 200 ")).isEmpty());
    // The logged target is cut to 200 characters followed by "...": "/ranking?x=" takes 11 of
    // them, so 189 letters remain.
    EXPECT_FALSE(lineWith(QStringLiteral(" GET /ranking?x=") + QString(200 - 11, QLatin1Char('a'))
                          + QStringLiteral("... 200 "))
                     .isEmpty());
    // The game request with its point changed is refused with 400 and logged with its target.
    EXPECT_TRUE(lineWith(QStringLiteral(" GET /cgi-bin/senddata/senddata.cgi?Name=sora&Cource=normal"))
                    .contains(QStringLiteral(" 400 ")));
    for (const QString &line : lines) {
        // Each line starts with the fixture clock's date and ends with "ms".
        EXPECT_TRUE(line.startsWith(QStringLiteral("2025-04-01T"))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("ms"))) << line.toStdString();
    }
}

// What a client wrote reaches the log only escaped: a terminal showing the log must not
// obey it (ESC [2J clears the screen).
TEST_F(HttpTest, LogShowsTheMethodEscaped)
{
    start();
    httplib::Request request;
    // An ESC sequence followed by bytes outside ASCII; the server refuses the method with 400, and
    // the log must show each such byte as \x and two upper-case hex digits.
    request.method = "\x1b[2J\xe6\x97\xa5";
    request.path = "/";
    const httplib::Result answer = server->client().send(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    server->stop();

    const QStringList lines = server->logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" \\x1B[2J\\xE6\\x97\\xA5 / 400 "))) << lines[0].toStdString();
}

// Behind a trusted proxy, the client is the last address of X-Forwarded-For only when it
// is an IP address; otherwise the proxy itself. Both the log and the store see it. A field
// with control bytes is no header at all: the request is refused (400), and the log shows
// the proxy.
TEST_F(HttpTest, ForwardedClientIsAnIpAddressOrThePeer)
{
    ServerOptions options;
    options.rateLimit = 0;
    options.trustedProxies = {QStringLiteral("127.0.0.1")};
    start(options);
    // Each row gives the X-Forwarded-For value, the client the log and store must show, and the
    // status; an IPv6 client is shown in its short lower-case form, and a name, a scoped address
    // or an address with a port falls back to the proxy.
    const struct
    {
        std::string forwardedFor;
        QString client;
        int status;
    } cases[]{
        {"203.0.113.5", QStringLiteral("203.0.113.5"), 200},
        {"198.51.100.9, 2001:DB8:0::1", QStringLiteral("2001:db8::1"), 200},
        {"\x1b[2J", QStringLiteral("127.0.0.1"), 400},
        {"203.0.113.5\x1b[2J", QStringLiteral("127.0.0.1"), 400},
        {"unknown", QStringLiteral("127.0.0.1"), 200},
        {"fe80::1%eth0", QStringLiteral("127.0.0.1"), 200},
        {"203.0.113.5:8080", QStringLiteral("127.0.0.1"), 200},
    };
    for (const auto &c : cases) {
        // Each row sends the default game registration with its own header.
        const httplib::Result answer =
            server->client().Get(gameTarget(GameResult{}).toStdString(), {{"X-Forwarded-For", c.forwardedFor}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << c.forwardedFor;
    }
    server->stop();

    // Only the rows answered 200 stored a result, all under sora, in the order sent.
    const std::optional<QList<ReceivedResult>> stored = store->history(QStringLiteral("sora"));
    ASSERT_TRUE(stored);
    QStringList logged;
    for (const QString &line : server->logLines()) {
        EXPECT_FALSE(line.contains(QChar(0x1b))) << line.toStdString();
        // The second space-separated field of each line is the client address.
        logged.append(line.section(QLatin1Char(' '), 1, 1));
    }
    QStringList expected;
    qsizetype storedIndex = 0;
    // Every row adds its client to the expected log lines, but only accepted rows step through the
    // stored history.
    for (const auto &c : cases) {
        expected.append(c.client);
        if (c.status != 200)
            continue;
        ASSERT_LT(storedIndex, stored->size());
        EXPECT_EQ(stored->at(storedIndex++).clientAddress, c.client) << c.forwardedFor;
    }
    EXPECT_EQ(storedIndex, stored->size());
    // Log order follows the answering threads, so both lists are sorted before they are compared.
    logged.sort();
    expected.sort();
    EXPECT_EQ(logged, expected);
}

} // namespace
