/*
 * Runs the server through the HttpTest fixture and checks what the game and the manual form get
 * back and what ends up in the store. Each test calls start, with options where it needs other
 * limits, then sends the game's GET built by gameTarget or a form posted from manualForm. It then
 * inspects the status, the Shift_JIS answer, the pages and the store, and moves the fixture's
 * clock by hand where time matters. Refusal tables recompute their expected reason with the
 * server's own parse and check functions instead of writing it out.
 */
#include "casename.h"
#include "registration/query.h"
#include "servertesting.h"
#include "store/store.h"
#include "tempfolder.h"
#include "registration/verification.h"
#include "pages/html.h"
#include "registration/manualform.h"
#include "results/rankinganswer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST_F(HttpTest, GameRegistrationIsStoredAndAnsweredInShiftJis)
{
    start();
    // A default GameResult, which this test shows to be sora with 4280 points on the normal
    // course.
    const httplib::Result result = get(gameTarget(GameResult{}));

    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=Shift_JIS");
    // The game's answer is Shift_JIS, so it is decoded before the messages are searched for.
    const QString answer = fromShiftJis(result->body);
    EXPECT_TRUE(answer.contains(QStringLiteral("正常に登録されました"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("ノーマルコースで 1 位"))) << answer.toStdString();

    const QList<RankingRow> rows = store->ranking(QStringLiteral("normal"), 10).value();
    ASSERT_EQ(rows.size(), 1);
    const ReceivedResult &stored = rows[0].best;
    EXPECT_EQ(stored.submission.name, QStringLiteral("sora"));
    EXPECT_EQ(stored.submission.comment, QStringLiteral("よろしく"));
    EXPECT_EQ(stored.submission.point, 4280);
    EXPECT_EQ(stored.clientAddress, QStringLiteral("127.0.0.1"));
    // The clock hasn't moved, so the stored time is the fixture clock's starting value.
    EXPECT_EQ(stored.receivedAtMs, ManualClock::kStartMs);
    // Sent without a key log: ranked only among every result.
    EXPECT_EQ(stored.verdict, Verdict::Unverified);
    // Asking for verified results only gives nothing, while the default query above found the row,
    // so the default includes unverified results.
    EXPECT_TRUE(store->ranking(QStringLiteral("normal"), 10, Ranked::Verified).value().isEmpty());
}

// Negative points can give a check code with '?' (here -27.96 points: -28 leaves -2):
// it travels escaped, so the request line holds one '?' only, and is registered. (On the
// player's own file: no built-in course is that short.)
TEST_F(HttpTest, CheckCodeWithAQuestionMarkIsRegistered)
{
    start();
    const QByteArray target = gameTarget({QStringLiteral("kumo"), QStringLiteral("file"), 10, 2, 429});
    EXPECT_EQ(target.count('?'), 1);
    ASSERT_TRUE(target.contains("Password=") && target.mid(target.indexOf("Password=")).contains("%3F"))
        << target.toStdString();

    const httplib::Result result = get(target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << fromShiftJis(result->body).toStdString();
    const QList<RankingRow> rows = store->ranking(QStringLiteral("file"), 10).value();
    ASSERT_EQ(rows.size(), 1);
    // The code is stored decoded, so it holds its '?' again.
    EXPECT_TRUE(rows[0].best.submission.password.contains(QLatin1Char('?')));
    EXPECT_FLOAT_EQ(float(rows[0].best.submission.point), -27.96f);
}

TEST_F(HttpTest, AnswerGivesThePlaceInTheCourse)
{
    start();
    const struct
    {
        GameResult result;
        const char *place;
        int number; // as the game reads it from the answer
    } registrations[] = {
        {{QStringLiteral("sora"), QStringLiteral("normal"), 900, 4, 18000}, "1 位", 1},    // 4280 points
        {{QStringLiteral("kumo"), QStringLiteral("normal"), 900, 8, 18000}, "2 位", 2},    // 4060
        {{QStringLiteral("taiyo"), QStringLiteral("normal"), 1000, 0, 18000}, "1 位", 1},  // 5560
        {{QStringLiteral("ame"), QStringLiteral("special"), 1200, 8, 24000}, "1 位", 1},   // another course
    };
    // Places are counted per course as each result arrives: 4280 is first, 4060 comes second
    // behind it, 5560 takes first over both, and the special course's result is first because it
    // is alone there.
    for (const auto &r : registrations) {
        const httplib::Result result = get(gameTarget(r.result));
        ASSERT_TRUE(result);
        EXPECT_TRUE(fromShiftJis(result->body).contains(QString::fromUtf8(r.place)))
            << r.result.name.toStdString() << ": " << fromShiftJis(result->body).toStdString();
        // RankingAnswer::place reads the number as the game does, so the answer must keep a form
        // the game can parse, not just the text.
        EXPECT_EQ(RankingAnswer::place(QByteArray::fromStdString(result->body)), r.number)
            << r.result.name.toStdString();
    }
}

TEST_F(HttpTest, HeadOfTheRegistrationStoresNothing)
{
    start();
    const httplib::Result result = server->client().Head(gameTarget(GameResult{}).toStdString());

    ASSERT_TRUE(result);
    // Only GET registers; HEAD on the same target is answered 405 and stores nothing.
    EXPECT_EQ(result->status, 405);
    EXPECT_EQ(store->count(), 0);
}

TEST_F(HttpTest, RankingListsEachNicknameOnceWithItsBestFirst)
{
    start();
    get(gameTarget({QStringLiteral("sora"), QStringLiteral("normal"), 900, 8, 18000}));   // 4060 points
    get(gameTarget({QStringLiteral("kumo"), QStringLiteral("normal"), 900, 4, 18000}));   // 4280
    get(gameTarget({QStringLiteral("sora"), QStringLiteral("normal"), 1000, 0, 18000}));  // 5560

    // all=1 is needed because these results carry no key log; in
    // RegistPostStoresWhatTheGameWouldSend, the page without it leaves out an unverified result.
    const QString ranking = page("/ranking?course=normal&all=1");
    const qsizetype sora = ranking.indexOf(QStringLiteral(">sora</a>"));
    const qsizetype kumo = ranking.indexOf(QStringLiteral(">kumo</a>"));
    ASSERT_GE(sora, 0);
    ASSERT_GE(kumo, 0);
    // sora's best of 5560 beats kumo's 4280, and sora's older 4060 is neither listed again nor
    // shown.
    EXPECT_LT(sora, kumo);
    EXPECT_EQ(ranking.count(QStringLiteral(">sora</a>")), 1);
    EXPECT_TRUE(ranking.contains(QStringLiteral("<td class=\"num\">5560</td>")));
    EXPECT_FALSE(ranking.contains(QStringLiteral("<td class=\"num\">4060</td>")));
}

TEST_F(HttpTest, RankingShowsEveryCourseOrTheOneAskedFor)
{
    start();
    const QString all = page("/ranking?all=1");
    // Every course's heading appears even with nothing stored.
    for (const char *heading : {"ノーマル", "スペシャル", "アプライ", "マニア", "ファイル"})
        EXPECT_TRUE(all.contains(QStringLiteral("<h2>%1</h2>").arg(QString::fromUtf8(heading)))) << heading;

    const QString mania = page("/ranking?course=mania&all=1");
    EXPECT_TRUE(mania.contains(QStringLiteral("<section id=\"mania\">")));
    // A course parameter limits the page to that course's section.
    EXPECT_FALSE(mania.contains(QStringLiteral("<section id=\"normal\">")));
}

// A forged or broken request is refused with the reason, and nothing is stored.
struct RefusedCase
{
    const char *name;
    QByteArray target;
};

QByteArray replaced(QByteArray target, const QByteArray &from, const QByteArray &to)
{
    // The target is taken by value, so kTrueTarget stays unchanged for the other cases. If the
    // text to replace isn't there, the copy comes back as it was and the case fails with 200, so
    // these patterns must follow what gameTarget writes.
    return target.replace(from, to);
}

class RefusedRegistrationTest : public HttpTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedRegistrationTest, AnswersBadRequestAndStoresNothing)
{
    start();
    const QByteArray &target = GetParam().target;
    const httplib::Result result = get(target);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    const QString answer = fromShiftJis(result->body);
    EXPECT_TRUE(answer.contains(QStringLiteral("登録できませんでした"))) << answer.toStdString();
    // It names what failed: the reading's message, or the name of the check.
    const QByteArray query = target.mid(target.indexOf('?') + 1);
    // For a target with no '?', an empty query is parsed.
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(target.contains('?') ? query : QByteArray());
    // The reason the answer must hold: the parse error if the query can't be read, else the name
    // of the check that failed.
    const QString reason = parsed.submission ? verifySubmission(*parsed.submission) : parsed.error;
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(answer.contains(reason)) << answer.toStdString();
    // The head marks it for the game, which shows it under its failure message.
    EXPECT_TRUE(RankingAnswer::refusal(QByteArray::fromStdString(result->body)).value_or(QString()).contains(reason))
        << answer.toStdString();
    // Neither the store nor the ranking page may show the refused registration.
    EXPECT_EQ(store->count(), 0);
    EXPECT_FALSE(page("/ranking?all=1").contains(QStringLiteral("sora")));
}

const QByteArray kTrueTarget = gameTarget(GameResult{});

// Each case alters one part of the true target. ForgedCheckCode keeps the text up to and including
// '&Password=', ten characters, writes eight letters over the code and resumes at '&Comment=', so
// it needs Comment to follow Password. MissingFields cuts the query at Password, dropping it and
// everything after it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRegistrationTest,
    testing::Values(RefusedCase{"ForgedPoints", replaced(kTrueTarget, "&Point=4280&", "&Point=42800&")},
                    RefusedCase{"ForgedCounts", replaced(kTrueTarget, "&AllType=900&", "&AllType=920&")},
                    RefusedCase{"ForgedCheckCode",
                                kTrueTarget.left(kTrueTarget.indexOf("&Password=") + 10) + "AAAAAAAA"
                                    + kTrueTarget.mid(kTrueTarget.indexOf("&Comment="))},
                    RefusedCase{"UnknownCourse", replaced(kTrueTarget, "&Cource=normal&", "&Cource=hard&")},
                    RefusedCase{"MissingFields", kTrueTarget.left(kTrueTarget.indexOf("&Password="))},
                    RefusedCase{"NoQuery", "/cgi-bin/senddata/senddata.cgi"},
                    RefusedCase{"NulInTheName", replaced(kTrueTarget, "?Name=sora&", "?Name=so%00ra&")},
                    RefusedCase{"EmptyName", replaced(kTrueTarget, "?Name=sora&", "?Name=&")},
                    RefusedCase{"BlankName", replaced(kTrueTarget, "?Name=sora&", "?Name=%20%81%40&")}),
    caseName);

// A registration that keeps to the game's checks but breaks a limit of the texts, or that
// no player could have typed, is refused with 400 and a reason that says which and why,
// from the game and from the manual form alike.
struct UntypableCase
{
    const char *name;
    GameResult result;
    const char *reason; // what the answer says
};

GameResult withTexts(const QString &name, const QString &comment)
{
    GameResult result;
    result.name = name;
    result.comment = comment;
    return result;
}

class UntypableTest : public HttpTest, public testing::WithParamInterface<UntypableCase>
{
};

TEST_P(UntypableTest, IsRefusedWithItsReasonFromTheGameAndTheForm)
{
    start();
    const UntypableCase &c = GetParam();
    const httplib::Result game = get(gameTarget(c.result));
    ASSERT_TRUE(game);
    EXPECT_EQ(game->status, 400);
    EXPECT_TRUE(fromShiftJis(game->body).contains(QString::fromUtf8(c.reason))) << fromShiftJis(game->body).toStdString();
    // The refusal marked for the game must start with the reason, which for the own-file case is
    // only the start of the message.
    EXPECT_TRUE(RankingAnswer::refusal(QByteArray::fromStdString(game->body))
                    .value_or(QString())
                    .startsWith(QString::fromUtf8(c.reason)))
        << fromShiftJis(game->body).toStdString();

    const httplib::Result form = post(manualForm(c.result));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 400);
    // The form answer is HTML, so the reason is looked for in its HTML-escaped form.
    EXPECT_TRUE(QString::fromStdString(form->body).contains(QString::fromUtf8(c.reason).toHtmlEscaped()))
        << form->body;
    EXPECT_EQ(store->count(), 0);
}

// Limits shown: 32 characters for a nickname and 100 for a comment, each refused one above; no
// control characters; a key count no lower than the course's shortest spelling, 831 on normal; and
// at most 20 keys a second. With a time of 100, one second, 181 keys give 181 a second, and 18
// keys at 1 on the player's file give 1800.
INSTANTIATE_TEST_SUITE_P(
    Table, UntypableTest,
    testing::Values(
        UntypableCase{"NicknameOf33", withTexts(QStringLiteral("n").repeated(33), QStringLiteral("よろしく")),
                      "ニックネームは32文字までです（今は33文字です）"},
        UntypableCase{"CommentOf101", withTexts(QStringLiteral("sora"), QStringLiteral("よ").repeated(101)),
                      "コメントは100文字までです（今は101文字です）"},
        UntypableCase{"TabInTheNickname", withTexts(QStringLiteral("so\tra"), QStringLiteral("よろしく")),
                      "ニックネームに制御文字（U+0009）は使えません"},
        UntypableCase{"LineFeedInTheComment", withTexts(QStringLiteral("sora"), QStringLiteral("よろ\nしく")),
                      "コメントに制御文字（U+000A）は使えません"},
        UntypableCase{"FiveKeysOnNormal", {QStringLiteral("sora"), QStringLiteral("normal"), 5, 0, 100},
                      "正打数が少なすぎます（5打。このコースは最も短いつづりでも831打です）"},
        UntypableCase{"KeysIn1s181", {QStringLiteral("sora"), QStringLiteral("normal"), 181, 0, 100},
                      "タイプ速度が速すぎます（181[打/sec]。20[打/sec]を超える記録は登録できません）"},
        UntypableCase{"KeysPerSecond1800OnOwnFile", {QStringLiteral("sora"), QStringLiteral("file"), 18, 0, 1},
                      "タイプ速度が速すぎます（1800[打/sec]"}),
    caseName);

// The player's own question file is ranked apart: a result on it never shows among a
// built-in course's, and takes its place only among the "file" results.
TEST_F(HttpTest, OwnFileResultsAreRankedApart)
{
    start();
    // Far more points than the normal course's result, on a text of the player's own.
    ASSERT_EQ(get(gameTarget({QStringLiteral("jibun"), QStringLiteral("file"), 2000, 0, 13000}))->status, 200);
    // The normal result is still first on its course, although the file result has more points.
    const httplib::Result normal = get(gameTarget({QStringLiteral("sora"), QStringLiteral("normal"), 900, 4, 18000}));
    ASSERT_TRUE(normal);
    EXPECT_TRUE(fromShiftJis(normal->body).contains(QStringLiteral("ノーマルコースで 1 位")));

    const QString normalRanking = page("/ranking?course=normal&all=1");
    EXPECT_TRUE(normalRanking.contains(QStringLiteral(">sora</a>")));
    EXPECT_FALSE(normalRanking.contains(QStringLiteral("jibun")));
    const QString fileRanking = page("/ranking?course=file&all=1");
    EXPECT_TRUE(fileRanking.contains(QStringLiteral(">jibun</a>")));
    EXPECT_FALSE(fileRanking.contains(QStringLiteral("sora")));
    // The store keeps the courses apart too, not only the pages.
    EXPECT_EQ(store->ranking(QStringLiteral("normal"), 10).value().size(), 1);
}

// Text from players reaches every page escaped.
struct EscapingCase
{
    const char *name;
    QString nickname;
    QString escaped;    // as the pages must show it
    QString urlEncoded; // as the links to the player's page carry it
};

class EscapingTest : public HttpTest, public testing::WithParamInterface<EscapingCase>
{
};

TEST_P(EscapingTest, PagesShowTheTextAndNeverItsMarkup)
{
    start();
    const EscapingCase &c = GetParam();
    GameResult result;
    result.name = c.nickname;
    // The same text serves as nickname and comment, so both are checked for escaping on each page.
    result.comment = c.nickname;
    const httplib::Result answer = get(gameTarget(result));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << fromShiftJis(answer->body).toStdString();

    const QString playerTarget = QStringLiteral("/player?name=") + c.urlEncoded;
    const QString ranking = page("/ranking?all=1");
    // The ranking links to the player's page with the nickname percent-encoded, and that same
    // target is fetched below.
    EXPECT_TRUE(ranking.contains(QStringLiteral("href=\"%1\"").arg(playerTarget))) << ranking.toStdString();

    const QList<std::pair<const char *, QString>> pages{
        {"the game's answer", fromShiftJis(answer->body)},
        {"the ranking", ranking},
        {"one course's ranking", page("/ranking?course=normal&all=1")},
        {"the player's page", page(playerTarget.toUtf8())},
        {"the form after a refusal",
         QString::fromStdString(post(manualForm(result, QStringLiteral("AAAAAAAA")))->body)},
    };
    for (const auto &[what, html] : pages) {
        // The raw text must be absent and the escaped text present on every page, the game's
        // Shift_JIS answer included.
        EXPECT_FALSE(html.contains(c.nickname)) << what;
        EXPECT_TRUE(html.contains(c.escaped)) << what << ": " << html.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapingTest,
    testing::Values(EscapingCase{"ScriptElement", QStringLiteral("<script>alert(1)</script>"),
                                 QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;"),
                                 QStringLiteral("%3Cscript%3Ealert%281%29%3C%2Fscript%3E")},
                    EscapingCase{"QuotesAndAmpersand", QStringLiteral("\"'&<>"),
                                 QStringLiteral("&quot;&#39;&amp;&lt;&gt;"), QStringLiteral("%22%27%26%3C%3E")}),
    caseName);

TEST_F(HttpTest, RateLimitCountsGameAndFormAndFreesAfterAMinute)
{
    ServerOptions options;
    options.rateLimit = 3;
    start(options);
    GameResult result;

    // The limit of 3 counts game and form together: two are taken at 0 s and the third at 30 s, so
    // the fourth and fifth are refused and not stored.
    EXPECT_EQ(get(gameTarget(result))->status, 200);
    EXPECT_EQ(post(manualForm(result))->status, 200);
    clock.advance(30s);
    EXPECT_EQ(get(gameTarget(result))->status, 200);
    EXPECT_EQ(get(gameTarget(result))->status, 429);
    EXPECT_EQ(post(manualForm(result))->status, 429);
    EXPECT_EQ(store->count(), 3);

    clock.advance(30s); // a minute after the first two
    // At 60 s the two from 0 s have left the minute, so two more pass and the next is refused,
    // bringing the store to 5.
    EXPECT_EQ(get(gameTarget(result))->status, 200);
    EXPECT_EQ(post(manualForm(result))->status, 200);
    EXPECT_EQ(get(gameTarget(result))->status, 429);
    EXPECT_EQ(store->count(), 5);
}

TEST_F(HttpTest, RateLimitIsPerClientBehindATrustedProxy)
{
    ServerOptions options;
    options.rateLimit = 1;
    options.trustedProxies = {QStringLiteral("127.0.0.1")};
    start(options);
    // Each request comes through the loopback proxy and carries the client's address in
    // X-Forwarded-For.
    const auto from = [&](const char *forwardedFor) {
        return server->client()
            .Get(gameTarget(GameResult{}).toStdString(), {{"X-Forwarded-For", forwardedFor}})
            ->status;
    };

    EXPECT_EQ(from("203.0.113.5"), 200);
    EXPECT_EQ(from("198.51.100.7"), 200);
    // With two addresses the last one is taken, so this request counts against the first client's
    // one registration a minute.
    EXPECT_EQ(from("198.51.100.9, 203.0.113.5"), 429); // the proxy added the last address
    const QList<ReceivedResult> stored = store->history(QStringLiteral("sora")).value();
    ASSERT_EQ(stored.size(), 2);
    // The stored client address is the forwarded one, not the proxy's.
    EXPECT_EQ(stored[0].clientAddress, QStringLiteral("203.0.113.5"));
}

TEST_F(HttpTest, NoRateLimitWhenZero)
{
    ServerOptions options;
    options.rateLimit = 0;
    start(options);
    // Forty registrations, more than the command line's default limit of 30, all pass when the
    // limit is 0.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(get(gameTarget(GameResult{}))->status, 200) << "registration " << i + 1;
}

TEST_F(HttpTest, RegistFormAsksForTheResultScreensValues)
{
    start();
    const QString form = page("/regist");
    EXPECT_TRUE(form.contains(QStringLiteral("<form method=\"post\" action=\"/regist\"")));
    for (const char *label : {"ニックネーム", "コース", "タイプ総数", "正打数", "誤打数", "正解率", "タイプ速度",
                              "タイプタイム", "点数", "パスワード", "コメント", "自己ベスト"})
        EXPECT_TRUE(form.contains(QString::fromUtf8(label))) << label;
    // The field names are those the game's query uses, spelled as they stand there, so the form
    // carries the same values.
    for (const char *field : {"Name", "Cource", "AllType", "TrueType", "DiffType", "Parcent", "Speed", "Time",
                              "Point", "Password", "Comment", "HiScore"})
        EXPECT_TRUE(form.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(field)))) << field;
}

TEST_F(HttpTest, RegistPostStoresWhatTheGameWouldSend)
{
    start();
    GameResult result;
    result.course = QStringLiteral("apply");
    result.allType = 800; // within what APPLY can take
    // HiScore=1 is appended to mark a personal best, and it comes back as hiScore.
    const httplib::Result answer = post(manualForm(result) + "&HiScore=1");

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const QString html = QString::fromStdString(answer->body);
    EXPECT_TRUE(html.contains(QStringLiteral("登録しました")));
    EXPECT_TRUE(html.contains(QStringLiteral("1 位")));
    // The link's '&' is escaped as &amp; in the page.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"/ranking?course=apply&amp;all=1\"")));

    const QList<ReceivedResult> stored = store->history(QStringLiteral("sora")).value();
    ASSERT_EQ(stored.size(), 1);
    const Submission &s = stored[0].submission;
    EXPECT_EQ(s.course, QStringLiteral("apply"));
    EXPECT_EQ(s.allType, 800);
    EXPECT_FLOAT_EQ(s.point, 3356.64f);
    EXPECT_EQ(s.comment, QStringLiteral("よろしく"));
    EXPECT_TRUE(s.hiScore);
    EXPECT_EQ(s.version, QStringLiteral("1.5.0"));
    EXPECT_EQ(s.timeChk, 0);
    // Sent without a key log.
    EXPECT_EQ(stored[0].verdict, Verdict::Unverified);
    // No key log is stored for a form registration.
    EXPECT_EQ(store->keyLog(stored[0].id), QByteArray());
    EXPECT_TRUE(page("/ranking?course=apply&all=1").contains(QStringLiteral(">sora</a>")));
    // The unverified result shows only on the page asked for with all=1.
    EXPECT_FALSE(page("/ranking?course=apply").contains(QStringLiteral(">sora</a>")));
}

TEST_F(HttpTest, RegistPostRefusedKeepsTheValuesAndNamesTheCheck)
{
    start();
    const httplib::Result answer = post(manualForm(GameResult{}, QStringLiteral("AAAAAAAA")));

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    const QString html = QString::fromStdString(answer->body);
    EXPECT_TRUE(html.contains(QStringLiteral("登録できませんでした")));
    // The expected reason comes from reading the same form with ManualForm::read and running
    // verifySubmission on it, so the test follows whichever check catches the forged code.
    const std::optional<Submission> forged =
        ManualForm::read(Html::decodeForm(manualForm(GameResult{}, QStringLiteral("AAAAAAAA")))).submission;
    ASSERT_TRUE(forged);
    const QString failedCheck = verifySubmission(*forged);
    ASSERT_FALSE(failedCheck.isEmpty());
    EXPECT_TRUE(html.contains(failedCheck)) << html.toStdString();
    // The refused form is shown again with the values that were sent, the forged code included.
    EXPECT_TRUE(html.contains(QStringLiteral("value=\"sora\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("value=\"AAAAAAAA\"")));
    EXPECT_EQ(store->count(), 0);
}

TEST_F(HttpTest, RegistPostNamesAFieldThatIsNoNumber)
{
    start();
    std::string form = manualForm(GameResult{});
    // Eleven characters is the length of "AllType=900", so the count is replaced by a word.
    form.replace(form.find("AllType=900"), 11, "AllType=many");
    const httplib::Result answer = post(form);

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // The message names the field by its label on the form.
    EXPECT_TRUE(QString::fromStdString(answer->body).contains(QStringLiteral("「タイプ総数」には整数を")));
    EXPECT_EQ(store->count(), 0);
}

// A form that cannot be stored as it is, or is not a form the page sends, is refused
// with 400: not 503 as if the store had failed, nor 500.
struct FormRefusalCase
{
    const char *name;
    std::string body;
    std::string contentType;
    const char *named; // what the answer names; nullptr: nothing in particular
};

class FormRefusalTest : public HttpTest, public testing::WithParamInterface<FormRefusalCase>
{
};

TEST_P(FormRefusalTest, AnswersBadRequestAndStoresNothing)
{
    start();
    const FormRefusalCase &c = GetParam();
    // Posted raw, so the body and content type can be ones the form page never sends.
    const httplib::Result answer = server->client().Post("/regist", c.body, c.contentType.c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // With nothing named, a 400 with nothing stored is enough.
    if (c.named) {
        EXPECT_TRUE(QString::fromStdString(answer->body).contains(QString::fromUtf8(c.named))) << answer->body;
    }
    EXPECT_EQ(store->count(), 0);
}

std::string formWithNul(const std::string &field)
{
    std::string form = manualForm(GameResult{});
    const size_t at = form.find(field + "=");
    // The %00 goes right after 'field=', so the value begins with a NUL.
    return form.insert(at + field.size() + 1, "%00");
}

// The NUL cases expect the answer to name the field by its label on the form.
INSTANTIATE_TEST_SUITE_P(
    Table, FormRefusalTest,
    testing::Values(FormRefusalCase{"NulInTheName", formWithNul("Name"), "application/x-www-form-urlencoded",
                                    "ニックネーム"},
                    FormRefusalCase{"NulInTheComment", formWithNul("Comment"), "application/x-www-form-urlencoded",
                                    "コメント"},
                    FormRefusalCase{"Multipart",
                                    "--b\r\nContent-Disposition: form-data; name=\"Name\"\r\n\r\nsora\r\n--b--\r\n",
                                    "multipart/form-data; boundary=b", nullptr}),
    caseName);

} // namespace
