#include "casename.h"
#include "servertesting.h"
#include "typedcourse.h"

#include "integrity/replaylog.h"
#include "pages/pages.h"
#include "pages/replaypage.h"
#include "registration/corereplay.h"
#include "results/verifiedrequest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray shippedCourse(const char *name)
{
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/%1.txt").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sentences the game showed, as its key log marks them: "GO!!" for the first and a
// mark for each next one, the last mark bringing up the end.
int sentencesShown(const QByteArray &keyLog)
{
    const std::variant<ReplayLog::Log, ReplayLog::Error> log = ReplayLog::decode(keyLog);
    if (!std::holds_alternative<ReplayLog::Log>(log))
        return -1;
    int marks = 0;
    for (const ReplayLog::Event &e : std::get<ReplayLog::Log>(log).events)
        marks += e.kind == ReplayLog::EventKind::Key ? 0 : 1;
    return marks - 1;
}

// A built-in course typed through the game with a wrong key ('#') before every ninth,
// with other spellings than the defaults, and sent to the server as the game sends it.
class ReplayPageTest : public HttpTest
{
protected:
    static void SetUpTestSuite()
    {
        const CourseReplay::Settings settings{.course = QStringLiteral("apply"), .ti = 1, .tu = 1, .sya = 1,
                                              .inputView = 1};
        played = std::make_unique<TypedCourse>(typeCourseAsTypist(shippedCourse("apply"), settings, 9));
        played->g.strUserName = QStringLiteral("そら<&>");
        played->g.strComment = QStringLiteral("リプレイ");
        played->g.intNetRanking = 1;
    }
    static void TearDownTestSuite() { played.reset(); }

    // Starts the server with the core library's re-play and sends the course; the
    // stored result's id.
    qint64 sendCourse()
    {
        start({}, &CoreReplay::replay);
        const std::optional<QByteArray> body = VerifiedRequest::body(played->g, true);
        EXPECT_TRUE(body.has_value());
        const httplib::Result answer =
            server->client().Post("/api/v2/results", body.value_or(QByteArray()).toStdString(), "application/json");
        EXPECT_TRUE(answer);
        if (!answer)
            return 0;
        EXPECT_EQ(answer->status, 200) << answer->body;
        EXPECT_NE(answer->body.find("\"verified\""), std::string::npos) << answer->body;
        const QList<ReceivedResult> history = store->history(played->g.strUserName).value_or(QList<ReceivedResult>());
        EXPECT_EQ(history.size(), 1);
        return history.value(0).id;
    }

    static inline std::unique_ptr<TypedCourse> played;
};

// Every key of the page in order: its text and whether it was wrong, with the moment
// it lights up.
struct ShownKey
{
    QString text;
    bool missed;
    qint64 atMs;
};

QList<ShownKey> keysOf(const QString &html)
{
    static const QRegularExpression key(QStringLiteral("<([ib]) style=\"--t:(-?\\d+)ms\">([^<]*)</\\1>"));
    QList<ShownKey> keys;
    for (const QRegularExpressionMatch &m : key.globalMatch(html))
        keys.append({m.captured(3), m.captured(1) == QLatin1String("b"), m.captured(2).toLongLong()});
    return keys;
}

TEST_F(ReplayPageTest, ShowsEachSentenceAsTypedWithTheMissesWhereTheyFell)
{
    ASSERT_TRUE(played->finished);
    const qint64 id = sendCourse();
    const httplib::Result answer = get("/replay?id=" + QByteArray::number(id));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const QString html = QString::fromStdString(answer->body);

    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_EQ(html.count(QStringLiteral("<li class=\"sentence\"")), sentencesShown(played->g.keyLog));
    EXPECT_TRUE(html.contains(QStringLiteral("そら&lt;&amp;&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("そら<&>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<svg class=\"chart\"")));

    // Every key lit up in the order typed, the wrong ones ('#') in red just before the
    // key that followed them.
    const QList<ShownKey> keys = keysOf(html);
    ASSERT_EQ(keys.size(), played->g.intAllType);
    int misses = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].missed, keys[i].text == QLatin1String("#"));
        if (keys[i].missed) {
            ++misses;
            ASSERT_LT(i + 1, keys.size());
            EXPECT_FALSE(keys[i + 1].missed);
        }
        if (i > 0) {
            EXPECT_GE(keys[i].atMs, keys[i - 1].atMs);
        }
    }
    EXPECT_EQ(misses, played->g.intDiffType);
    EXPECT_GT(misses, 0);
    // In real time from "GO!!": the play clock (hundredths) stopped with the last key,
    // or at the sentence check after it.
    EXPECT_NEAR(double(keys.back().atMs), double(played->g.lngTime) * 10, 110.0);
}

TEST_F(ReplayPageTest, RankingAndPlayerPageLinkToTheReplay)
{
    const qint64 id = sendCourse();
    const QString link = QStringLiteral("href=\"/replay?id=%1\"").arg(id);
    for (const QByteArray &target :
         {QByteArray("/ranking"), QByteArray("/ranking?course=apply"),
          "/player?name=" + QUrl::toPercentEncoding(played->g.strUserName)}) {
        SCOPED_TRACE(target.toStdString());
        const QString html = page(target);
        EXPECT_EQ(html.count(link), 1);
        const qsizetype row = html.lastIndexOf(QStringLiteral("<tr"), html.indexOf(link));
        EXPECT_TRUE(html.mid(row, 40).contains(QStringLiteral("verified"))) << html.mid(row, 40).toStdString();
    }
}

TEST_F(ReplayPageTest, GhostHasEveryKeyWithItsSentenceAndPosition)
{
    const qint64 id = sendCourse();
    const httplib::Result answer = get("/api/v2/replay?id=" + QByteArray::number(id));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const QJsonObject ghost = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
    EXPECT_EQ(ghost.value(QStringLiteral("course")).toString(), QStringLiteral("apply"));
    EXPECT_EQ(ghost.value(QStringLiteral("id")).toInteger(), id);

    const QJsonArray sentences = ghost.value(QStringLiteral("sentences")).toArray();
    ASSERT_EQ(sentences.size(), sentencesShown(played->g.keyLog));
    EXPECT_EQ(sentences.first().toObject().value(QStringLiteral("shownAtMs")).toInteger(), 0);

    // Within a sentence the guide position moves on by one with a right key and stays
    // with a wrong one ('#' is wrong everywhere); a new sentence starts from nothing.
    const QJsonArray keys = ghost.value(QStringLiteral("keys")).toArray();
    ASSERT_EQ(keys.size(), played->g.intAllType);
    qint64 lastMs = 0;
    int sentence = 0;
    int position = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonArray key = keys[i].toArray();
        ASSERT_EQ(key.size(), 3);
        const qint64 ms = key[0].toInteger();
        const int keySentence = key[1].toInt();
        const int keyPosition = key[2].toInt();
        EXPECT_GE(ms, lastMs);
        ASSERT_GE(keySentence, sentence);
        ASSERT_LT(keySentence, sentences.size());
        if (keySentence > sentence)
            position = 0;
        EXPECT_TRUE(keyPosition == position || keyPosition == position + 1) << position << " " << keyPosition;
        EXPECT_GE(ms, sentences[keySentence].toObject().value(QStringLiteral("shownAtMs")).toInteger());
        EXPECT_LE(ms, sentences[keySentence].toObject().value(QStringLiteral("doneAtMs")).toInteger());
        lastMs = ms;
        sentence = keySentence;
        position = keyPosition;
    }
    EXPECT_EQ(sentence, sentences.size() - 1);
    EXPECT_EQ(ghost.value(QStringLiteral("totalMs")).toInteger(), lastMs);
}

// Only a verified result stored with its key log and spelling has a replay.
struct MissingCase
{
    const char *name;
    const char *query;             // after "?", with ID for the stored result's id
    Verdict verdict;               // of the stored result
    bool withSpelling;             // stored with the spelling settings of its log
    int status;
};

const MissingCase kMissingCases[] = {
    {"VerifiedHasOne", "id=ID", Verdict::Verified, true, 200},
    {"HeldHasNone", "id=ID", Verdict::Held, true, 404},
    {"UnverifiedHasNone", "id=ID", Verdict::Unverified, true, 404},
    {"StoredWithoutSpellingHasNone", "id=ID", Verdict::Verified, false, 404},
    {"UnknownId", "id=ID0", Verdict::Verified, true, 404},
    {"NoId", "", Verdict::Verified, true, 400},
    {"ZeroId", "id=0", Verdict::Verified, true, 400},
    {"NegativeId", "id=-1", Verdict::Verified, true, 400},
    {"LeadingZero", "id=0ID", Verdict::Verified, true, 400},
    {"NotANumber", "id=abc", Verdict::Verified, true, 400},
    {"TooLarge", "id=99999999999999999999", Verdict::Verified, true, 400},
};

class ReplayMissingTest : public ReplayPageTest, public testing::WithParamInterface<MissingCase>
{
};

TEST_P(ReplayMissingTest, AnswersPageAndGhost)
{
    const MissingCase &c = GetParam();
    start();
    ReceivedResult result;
    result.submission.name = QStringLiteral("kumo");
    result.submission.course = QStringLiteral("apply");
    result.submission.point = 100;
    result.verdict = c.verdict;
    if (c.verdict != Verdict::Unverified)
        result.keyLog = played->g.keyLog;
    if (c.withSpelling)
        result.spelling = CoreReplay::spellingText(CourseReplay::Settings::of(played->g));
    ASSERT_TRUE(store->add(result).has_value());
    const qint64 id = store->history(QStringLiteral("kumo")).value_or(QList<ReceivedResult>()).value(0).id;
    const QByteArray query = QByteArray(c.query).replace("ID", QByteArray::number(id));

    const httplib::Result html = get("/replay?" + query);
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, c.status);
    EXPECT_EQ(html->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const httplib::Result json = get("/api/v2/replay?" + query);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, c.status);
    EXPECT_EQ(json->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(json->body)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayMissingTest, testing::ValuesIn(kMissingCases), caseName);

TEST_F(ReplayPageTest, GhostIsOnlyRead)
{
    start();
    const httplib::Result posted = server->client().Post("/api/v2/replay?id=1", "", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);
    EXPECT_EQ(posted->get_header_value("Allow"), "GET");
}

// The spelling settings kept beside a log come back as they were; a text that lacks
// one of them or holds another value plays nothing back.
TEST(SpellingText, ComesBackAsItWasKept)
{
    const CourseReplay::Settings settings{.course = QStringLiteral("normal"), .zi = 1, .ti = 2, .tu = 1, .si = 1,
                                          .fu = 1, .sya = 1, .zya = 2, .tya = 1, .la = 1, .inputView = 1,
                                          .imeSpellings = 1};
    const QString text = CoreReplay::spellingText(settings);
    EXPECT_EQ(CoreReplay::settingsOf(QStringLiteral("normal"), text), settings);
    EXPECT_EQ(CoreReplay::settingsOf(QStringLiteral("normal"), CoreReplay::spellingText({.course = QStringLiteral("normal")})),
              CourseReplay::Settings{.course = QStringLiteral("normal")});
    for (const QString &bad : {QString(), QString(text).replace(QStringLiteral("zi=1&"), QString()),
                               QString(text).replace(QStringLiteral("zi=1"), QStringLiteral("zi=x")),
                               QString(text).replace(QStringLiteral("zi=1"), QStringLiteral("zi=-1"))}) {
        EXPECT_EQ(CoreReplay::settingsOf(QStringLiteral("normal"), bad), std::nullopt) << bad.toStdString();
    }
}

} // namespace

namespace {

// A verified row links to its replay by its id; a row the cache took in before it knew
// the id links nowhere rather than to a replay that is not there.
TEST(RankingReplayLinks, OnlyRowsWithAnIdLink)
{
    const auto row = [](const char *name, qint64 id, Verdict verdict) {
        RankingRow r;
        r.place = 1;
        r.best.submission.name = QString::fromUtf8(name);
        r.best.submission.course = QStringLiteral("normal");
        r.best.verdict = verdict;
        r.best.id = id;
        return r;
    };
    const QString html = Pages::ranking({{Courses::find(QStringLiteral("normal")),
                                          {row("a", 5, Verdict::Verified), row("b", 0, Verdict::Verified),
                                           row("c", 9, Verdict::Unverified)}}},
                                        nullptr, Ranked::All);
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"/replay?id=5\"")));
    EXPECT_EQ(html.count(QStringLiteral("/replay?id=")), 1);
}

} // namespace

namespace {

// Each sentence's bar stands for its keys over the time from its coming up to its last
// key, on one scale; the line across is the whole run's keys per second.
TEST(PaceChart, BarsAreKeysPerSecondOfEachSentence)
{
    CoreReplay::PlayedRun run;
    run.course = QStringLiteral("normal");
    run.sentences = {{QStringLiteral("一"), QStringLiteral("iti"), 0, 2000, 10},
                     {QStringLiteral("二"), QStringLiteral("ni"), 2500, 5500, 6}};
    run.totalMs = 5500;
    const QString svg = Pages::paceChart(run);
    EXPECT_TRUE(svg.contains(QStringLiteral("<title>1 文目　5.00 打/sec</title>")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<title>2 文目　2.00 打/sec</title>")));
    EXPECT_TRUE(svg.contains(QStringLiteral("平均 2.91 打/sec")));

    static const QRegularExpression bar(QStringLiteral("<rect [^>]*height=\"([0-9.]+)\""));
    QList<double> heights;
    for (const QRegularExpressionMatch &m : bar.globalMatch(svg))
        heights.append(m.captured(1).toDouble());
    ASSERT_EQ(heights.size(), 2);
    EXPECT_NEAR(heights[0] / heights[1], 2.5, 0.02);
    EXPECT_EQ(Pages::paceChart({}), QString());
}

} // namespace
