/*
 * Drives the results endpoint over HTTP with a fake re-play in place of the core library's,
 * checking the status, the JSON answer and what the store keeps for each kind of body. fakeReplay
 * turns a body into a re-played run built from the game's default request, altered so that sent
 * and recomputed values differ, or into a refusal. The parameterised test starts the server with
 * it, posts the body, and then reads back the stored history, key log and ranking. Two more tests
 * cover a server without a re-play, a GET, and the rate limit shared with the game's request.
 */
#include "casename.h"
#include "servertesting.h"
#include "typistmodel.h"

#include "registration/query.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <variant>

namespace {

// The fourteen values of the game's own request for the default course.
Submission sentValues()
{
    const QByteArray target = gameTarget(GameResult{});
    // The values are parsed from the query after '?', as the server would parse them; value_or
    // keeps the test running with an empty submission once the EXPECT has reported a failed parse.
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(target.sliced(target.indexOf('?') + 1));
    EXPECT_TRUE(parsed.submission.has_value()) << parsed.error.toStdString();
    return parsed.submission.value_or(Submission{});
}

ReplayedRun run(TypistModel::Kind timing, const QByteArray &log)
{
    const Submission sent = sentValues();
    // Sent and recomputed start out equal, so a case differs only where fakeReplay alters one of
    // them.
    return ReplayedRun{sent, sent, TypistModel::run(timing, 1), log, {}};
}

// A re-play that knows a few bodies by name, standing in for the core library's.
ReplayOutcome fakeReplay(const QByteArray &body)
{
    if (body == "person")
        return run(TypistModel::Kind::Person, "LOG-person");
    if (body == "bot")
        return run(TypistModel::Kind::ConstantBot, "LOG-bot");
    if (body == "other-points") {
        ReplayedRun replayed = run(TypistModel::Kind::Person, "LOG");
        // Only the recomputed points move, so the endpoint sees a mismatch and answers 400 naming
        // "Point".
        replayed.recomputed.point += 10;
        return replayed;
    }
    if (body == "other-time") {
        ReplayedRun replayed = run(TypistModel::Kind::Person, "LOG");
        replayed.recomputed.time += 0.01;
        return replayed;
    }
    if (body == "forged-code") {
        // Values and log agree, but not with the check code.
        ReplayedRun replayed = run(TypistModel::Kind::Person, "LOG");
        // Both copies get the same code, so the values still agree and only the check code fails.
        replayed.sent.password = replayed.recomputed.password = QStringLiteral("AAAAAAAA");
        return replayed;
    }
    if (body == "log-at-the-limit")
        return run(TypistModel::Kind::Person, "LOG-" + QByteArray(kMaxKeyLogBytes - 4, 'k'));
    if (body == "log-over-the-limit")
        return run(TypistModel::Kind::Person, "LOG-" + QByteArray(kMaxKeyLogBytes - 3, 'k'));
    if (body == "too-many-keys")
        return ReplayRefusal{QStringLiteral("キーログのキーが32767を超えています")};
    // Every other body, including the 128 KB bodies of 'x', gets this refusal, so a "読めない" error
    // shows that the body was read and re-played.
    return ReplayRefusal{QStringLiteral("読めないキーログです")};
}

struct EndpointCase
{
    const char *name;
    QByteArray body;
    int status;
    const char *verdict; // in a 200 answer
    const char *says;    // in the reason or the error
};

const EndpointCase kEndpointCases[] = {
    {"PersonIsVerified", "person", 200, "verified", ""},
    {"EvenBotIsHeld", "bot", 200, "held", "regular-spacing"},
    {"OtherPointsAreRefused", "other-points", 400, nullptr, "Point"},
    {"OtherTimeIsRefused", "other-time", 400, nullptr, "Time"},
    {"ForgedCheckCodeIsRefused", "forged-code", 400, nullptr, "check code"},
    {"TooManyKeysAreRefused", "too-many-keys", 400, nullptr, "32767"},
    // A body at its limit (room for a 64 KB log in base64) is read and re-played; one
    // byte more is not read.
    {"BodyAtTheLimitIsRead", QByteArray(128 * 1024, 'x'), 400, nullptr, "読めない"},
    {"BodyOverTheLimit", QByteArray(128 * 1024 + 1, 'x'), 413, nullptr, nullptr},
    // The key log as stored: 64 KB is kept, one byte more is not.
    {"LogAtTheLimit", "log-at-the-limit", 200, "verified", ""},
    {"LogOverTheLimit", "log-over-the-limit", 413, nullptr, "64KB"},
};

class ReplayEndpointTest : public HttpTest, public testing::WithParamInterface<EndpointCase>
{
protected:
    httplib::Result send(const QByteArray &body)
    {
        return server->client().Post("/api/v2/results", body.toStdString(), "application/octet-stream");
    }
};

TEST_P(ReplayEndpointTest, AnswersAndStores)
{
    const EndpointCase &c = GetParam();
    start({}, fakeReplay);
    const httplib::Result answer = send(c.body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << answer->body;
    // A 413 with no expected text is the body-size refusal, whose answer is not read as JSON; the
    // test checks only that nothing was stored.
    if (c.status == 413 && !c.says) {
        EXPECT_EQ(store->count(), 0);
        return;
    }
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
    if (c.status != 200) {
        EXPECT_TRUE(json.value(QStringLiteral("error")).toString().contains(QString::fromUtf8(c.says))) << answer->body;
        EXPECT_EQ(store->count(), 0);
        return;
    }
    EXPECT_EQ(json.value(QStringLiteral("verdict")).toString(), QString::fromLatin1(c.verdict));
    EXPECT_EQ(json.value(QStringLiteral("reason")).toString(), QString::fromUtf8(c.says));
    const QList<ReceivedResult> history = store->history(QStringLiteral("sora")).value_or(QList<ReceivedResult>());
    // The one result must be stored under the name "sora", whether verified or held.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(verdictText(history.front().verdict), QString::fromLatin1(c.verdict));
    EXPECT_EQ(history.front().heldReason, QString::fromUtf8(c.says));
    // The expected key log comes from calling fakeReplay again for the same body.
    EXPECT_EQ(store->keyLog(history.front().id), std::get<ReplayedRun>(fakeReplay(c.body)).keyLog);
    // Ranked when verified, and then only there in the verified ranking.
    const bool verified = history.front().verdict == Verdict::Verified;
    // A verified result gets place 1 and a held one gets place 0, and only the verified one
    // appears in the verified ranking of "normal".
    EXPECT_EQ(json.value(QStringLiteral("place")).toInt(), verified ? 1 : 0);
    EXPECT_EQ(store->ranking(QStringLiteral("normal"), 10, Ranked::Verified).value_or(QList<RankingRow>()).size(),
              verified ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayEndpointTest, testing::ValuesIn(kEndpointCases), caseName);

TEST_F(HttpTest, ResultsEndpointTakesOnlyPostAndNeedsAReplay)
{
    start();
    // The server was started without a re-play, so a POST gets 503 rather than being stored.
    const httplib::Result noReplay = server->client().Post("/api/v2/results", "person", "application/octet-stream");
    ASSERT_TRUE(noReplay);
    EXPECT_EQ(noReplay->status, 503);
    const httplib::Result got = get("/api/v2/results");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 405);
    EXPECT_EQ(got->get_header_value("Allow"), "POST");
    EXPECT_EQ(store->count(), 0);
}

// The results endpoint and the game's request share the client's rate limit.
TEST_F(HttpTest, ResultsEndpointCountsAgainstTheRateLimit)
{
    ServerOptions options;
    // With two places, the game's GET and the first POST use them up, and the third request inside
    // the same minute gets 429.
    options.rateLimit = 2;
    start(options, fakeReplay);
    ASSERT_EQ(get(gameTarget(GameResult{}))->status, 200);
    ASSERT_EQ(server->client().Post("/api/v2/results", "person", "application/octet-stream")->status, 200);
    const httplib::Result third = server->client().Post("/api/v2/results", "person", "application/octet-stream");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 429);
}

} // namespace
