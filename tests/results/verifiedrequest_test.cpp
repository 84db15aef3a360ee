/*
 * Tests VerifiedRequest, which builds from a finished game the JSON body sent to the ranking
 * server and parses such bodies back. The fixture plays a three-sentence course through typeCourse
 * with fixed settings, then sets the name, comment and server. The tests check the address, a
 * round trip through parse, a replay of the parsed log to the same result values, and a table of
 * altered bodies each refused with a reason. They also check which HTTP statuses make the game
 * keep its log.
 */
#include "common/shiftjis.h"
#include "common/version.h"
#include "results/verifiedrequest.h"

#include "casename.h"
#include "typedcourse.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A course typed through the game, its results evaluated, ready for the registration.
class VerifiedRequestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are kept in the fixture so that parse can be checked to give them back
        // unchanged.
        settings = {.course = QStringLiteral("special"), .ti = 1, .tu = 1, .la = 1, .inputView = 1,
                    .imeSpellings = 1};
        played = typeCourse(ShiftJis::encode(QStringLiteral("月,tuki\r\n切手,kitte\r\n地図,tizu\r\n終わり\r\n")).value(),
                            settings, QStringLiteral("z"), QStringLiteral("tsukikixtuteqchizu"));
        // Every test relies on a finished run, so a run that did not finish stops here.
        ASSERT_TRUE(played.finished);
        played.g.intNetRanking = 1;
        // A name with an ampersand, a space and Japanese characters must be read back unchanged.
        played.g.strUserName = QStringLiteral("A&B ゲスト");
        played.g.strComment = QStringLiteral("よろしく");
        played.g.rankingServer = QStringLiteral("http://ranking.test:8080");
    }

    QJsonObject object() const
    {
        // Assumes body gives a value; value() on an empty std::optional throws
        // std::bad_optional_access.
        return QJsonDocument::fromJson(VerifiedRequest::body(played.g, true).value()).object();
    }

    CourseReplay::Settings settings;
    TypedCourse played;
};

TEST_F(VerifiedRequestTest, GoesToTheRankingServer)
{
    EXPECT_EQ(VerifiedRequest::address(played.g), QStringLiteral("http://ranking.test:8080/api/v2/results"));
}

// The body read back holds the fourteen values of the request, the settings, the file's
// CRC-32, the version and the log, as the game had them.
TEST_F(VerifiedRequestTest, ReadsBackAsTheGameHadIt)
{
    const std::optional<QByteArray> body = VerifiedRequest::body(played.g, true);
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->contains(QStringLiteral("よろしく").toUtf8())); // UTF-8, not Shift-JIS
    const auto parsed = VerifiedRequest::parse(*body);
    ASSERT_TRUE(std::holds_alternative<VerifiedRequest::Parsed>(parsed)) << std::get<QString>(parsed).toStdString();
    const VerifiedRequest::Parsed &p = std::get<VerifiedRequest::Parsed>(parsed);
    EXPECT_EQ(p.values, RankingRequest::fields(played.g, true).value());
    EXPECT_EQ(p.value(QStringLiteral("Name")), QStringLiteral("A&B ゲスト"));
    EXPECT_EQ(p.value(QStringLiteral("HiScore")), QStringLiteral("1"));
    EXPECT_EQ(p.settings, settings);
    EXPECT_EQ(p.fileCrc, played.g.keyLogFileCrc);
    EXPECT_NE(p.fileCrc, 0u);
    EXPECT_EQ(p.version, Version::number());
    EXPECT_EQ(p.keyLog, played.g.keyLog);
    // fileCrc is written as eight upper-case hexadecimal digits padded with zeros; the bad-body
    // cases refuse lower case, seven digits and a 0x prefix.
    EXPECT_EQ(object().value(QStringLiteral("fileCrc")).toString(),
              QStringLiteral("%1").arg(played.g.keyLogFileCrc, 8, 16, QLatin1Char('0')).toUpper());
}

// What the server will do with a body: decode the log, re-play the course with the
// settings sent, and find the values sent.
TEST_F(VerifiedRequestTest, ReplaysOnTheServerSideToTheValuesSent)
{
    const auto parsed = VerifiedRequest::parse(VerifiedRequest::body(played.g, false).value());
    const VerifiedRequest::Parsed &p = std::get<VerifiedRequest::Parsed>(parsed);
    // The server side's path: decode the log, replay the question file with the settings sent,
    // then recompute the result fields.
    const auto log = ReplayLog::decode(p.keyLog);
    ASSERT_TRUE(std::holds_alternative<ReplayLog::Log>(log));
    const CourseReplay::Outcome outcome =
        CourseReplay::replay(played.questionFile, p.settings, std::get<ReplayLog::Log>(log));
    ASSERT_TRUE(outcome.finished()) << outcome.problem.toStdString();
    const QList<RankingRequest::Field> recomputed = CourseReplay::resultFields(outcome).value();
    // The replay recomputes eight fields, and each must equal the value of the same name in the
    // body.
    ASSERT_EQ(recomputed.size(), 8);
    for (const RankingRequest::Field &f : recomputed)
        EXPECT_EQ(f.second, p.value(f.first)) << f.first.toStdString();
}

TEST_F(VerifiedRequestTest, NoBodyWithoutAKeyLog)
{
    // With the key log cleared, body gives no value at all.
    played.g.keyLog.clear();
    EXPECT_FALSE(VerifiedRequest::body(played.g, false));
}

// One altered body: change edits the JSON object of an otherwise valid body.
struct BadBody
{
    const char *name;
    std::function<void(QJsonObject &)> change;
};

QJsonObject member(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toObject();
}

// QJsonObject holds its members by value, so the inner object is edited as a copy and put back
// under its key; removeIn works the same way.
void setIn(QJsonObject &o, const char *object, const char *key, const QJsonValue &value)
{
    QJsonObject inner = member(o, object);
    inner.insert(QLatin1String(key), value);
    o.insert(QLatin1String(object), inner);
}

void removeIn(QJsonObject &o, const char *object, const char *key)
{
    QJsonObject inner = member(o, object);
    inner.remove(QLatin1String(key));
    o.insert(QLatin1String(object), inner);
}

// Each case changes one thing in a valid body: the format, an extra member, the values object or
// one of its entries, the course, the version, the CRC text, a spelling entry or the key log.
const BadBody kBadBodies[] = {
    {"FormatTwo", [](QJsonObject &o) { o.insert(QStringLiteral("format"), 2); }},
    {"FormatAsText", [](QJsonObject &o) { o.insert(QStringLiteral("format"), QStringLiteral("1")); }},
    {"AnotherMember", [](QJsonObject &o) { o.insert(QStringLiteral("extra"), 1); }},
    {"NoValues", [](QJsonObject &o) { o.remove(QStringLiteral("values")); }},
    {"ValueAsNumber", [](QJsonObject &o) { setIn(o, "values", "AllType", 100); }},
    {"ValueMissing", [](QJsonObject &o) { removeIn(o, "values", "Password"); }},
    {"ValueAdded", [](QJsonObject &o) { setIn(o, "values", "Extra", QStringLiteral("1")); }},
    {"CourseDiffers", [](QJsonObject &o) { o.insert(QStringLiteral("course"), QStringLiteral("mania")); }},
    {"VersionDiffers", [](QJsonObject &o) { o.insert(QStringLiteral("version"), QStringLiteral("9.9.9")); }},
    {"CrcInLowerCase", [](QJsonObject &o) { o.insert(QStringLiteral("fileCrc"), QStringLiteral("1234abcd")); }},
    {"CrcOfSevenDigits", [](QJsonObject &o) { o.insert(QStringLiteral("fileCrc"), QStringLiteral("1234ABC")); }},
    {"CrcWithPrefix", [](QJsonObject &o) { o.insert(QStringLiteral("fileCrc"), QStringLiteral("0x1234AB")); }},
    {"CrcAsNumber", [](QJsonObject &o) { o.insert(QStringLiteral("fileCrc"), 1234); }},
    {"SpellingOfThree", [](QJsonObject &o) { setIn(o, "spelling", "zya", 3); }},
    {"SpellingOfAHalf", [](QJsonObject &o) { setIn(o, "spelling", "ti", 0.5); }},
    {"SpellingAsText", [](QJsonObject &o) { setIn(o, "spelling", "ti", QStringLiteral("1")); }},
    {"SpellingMissing", [](QJsonObject &o) { removeIn(o, "spelling", "ImeSpellings"); }},
    {"SpellingUnknown", [](QJsonObject &o) { setIn(o, "spelling", "xx", 0); }},
    {"LogNotBase64", [](QJsonObject &o) { o.insert(QStringLiteral("keyLog"), QStringLiteral("AQ@@")); }},
    {"LogAsNumber", [](QJsonObject &o) { o.insert(QStringLiteral("keyLog"), 7); }},
};

class BadBodyTest : public VerifiedRequestTest, public testing::WithParamInterface<BadBody>
{
};

TEST_P(BadBodyTest, IsRefusedWithAReason)
{
    // The unchanged object is parsed first, so a refusal below can only come from the change.
    QJsonObject o = object();
    ASSERT_TRUE(std::holds_alternative<VerifiedRequest::Parsed>(
        VerifiedRequest::parse(QJsonDocument(o).toJson(QJsonDocument::Compact))));
    GetParam().change(o);
    const auto parsed = VerifiedRequest::parse(QJsonDocument(o).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(std::holds_alternative<QString>(parsed));
    // A refusal must carry a non-empty reason.
    EXPECT_FALSE(std::get<QString>(parsed).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, BadBodyTest, testing::ValuesIn(kBadBodies), caseName);

TEST(VerifiedRequestParse, RefusesWhatIsNoBody)
{
    // An empty body, text that is not JSON, a JSON array, an empty object and a body one byte over
    // kMaxBodyBytes are all refused.
    for (const QByteArray &body : {QByteArray(), QByteArray("not json"), QByteArray("[1, 2]"), QByteArray("{}"),
                                   QByteArray(VerifiedRequest::kMaxBodyBytes + 1, ' ')})
        EXPECT_TRUE(std::holds_alternative<QString>(VerifiedRequest::parse(body))) << body.left(20).toStdString();
}

struct ServerAnswer
{
    const char *name;
    int status;
    bool keptByTheGame;
};

// keptByTheGame is expected when serverCouldNotTake holds: for no answer (status 0) and for 404,
// 405, 413, 429, 501 and 503, but not for 200, 201 or 400.
const ServerAnswer kServerAnswers[] = {
    {"NoAnswer", 0, true},       {"Taken", 200, false},         {"Created", 201, false},
    {"RefusedByItsReplay", 400, false}, {"NoSuchPath", 404, true}, {"NoSuchMethod", 405, true},
    {"NoBodyTakenThere", 413, true}, {"Busy", 429, true},        {"NotImplemented", 501, true},
    {"Unavailable", 503, true},
};

class ServerAnswerTest : public testing::TestWithParam<ServerAnswer>
{
};

TEST_P(ServerAnswerTest, DecidesWhetherTheGameKeepsTheLog)
{
    EXPECT_EQ(VerifiedRequest::serverCouldNotTake(GetParam().status), GetParam().keptByTheGame);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerAnswerTest, testing::ValuesIn(kServerAnswers), caseName);

} // namespace
