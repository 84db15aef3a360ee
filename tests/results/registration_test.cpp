/*
 * Checks Registration, which runs the ranking step after a course: it updates the personal best,
 * asks for a comment only on a new best, sends the fourteen-field request through an injected
 * transport, reads a place or a refusal reason from the answer, and then posts the key log through
 * VerifiedRequest services, keeping a local copy when the server cannot take it. The fixture
 * replaces the prompt and the transport with lambdas that record each call, so each test sets the
 * server's answer, runs, then inspects the recorded addresses, the outcome and the settings file.
 * RankingAnswer's place and refusal parsing are also checked on their own.
 */
#include "results/evaluation.h"
#include "results/rankinganswer.h"
#include "results/registration.h"
#include "results/verifiedrequest.h"
#include "common/shiftjis.h"
#include "settings/settings.h"
#include "tempfolder.h"
#include "casename.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The registration with a prompt and a transport that record what they are asked.
class RegistrationTest : public testing::Test
{
protected:
    // A 100-key course with 4 wrong in 20 s, 280 points, with the net ranking on and no stored
    // best, so a plain run is a new best.
    void SetUp() override
    {
        g.strIniPath = folder.file(QStringLiteral("setting.ini"));
        g.strCourse = QStringLiteral("normal");
        g.intNetRanking = 1;
        g.strUserName = QStringLiteral("guest");
        finishCourse(100, 4, 2000); // 280 points
    }

    // The evaluation has to run again after the figures change, since Registration reads its
    // results from Globals.
    void finishCourse(qint16 allType, qint16 diffType, qint32 time)
    {
        g.intAllType = allType;
        g.intDiffType = diffType;
        g.lngTime = time;
        evaluateCourse(g);
    }

    // A new Registration is built on every call; what carries over between runs lives only in g
    // and in the fixture's records.
    Registration::Outcome run()
    {
        Registration registration(
            g, folder.file(QStringLiteral("Score.htm")),
            [this] {
                ++prompts;
                return comment;
            },
            [this](const QByteArray &address, const QString &answerPath) {
                sent.append(address);
                answerPaths.append(answerPath);
                // With the server down the transport returns a default Answer; otherwise the third
                // member is true only for status 200.
                return serverUp ? Registration::Answer{status, answer, status == 200} : Registration::Answer{};
            });
        return registration.run();
    }

    // The value of a field of the last request.
    QString field(const char *key) const
    {
        // Only the part after the first '?' is parsed; the escaped bytes are ASCII, so Latin-1
        // reads them unchanged before QUrlQuery splits the fields.
        const QByteArray &address = sent.back();
        return QUrlQuery(QString::fromLatin1(address.mid(address.indexOf('?') + 1)))
            .queryItemValue(QString::fromLatin1(key));
    }

    TempFolder folder;
    Globals g;
    QString comment = QStringLiteral("hello");
    bool serverUp = true;
    int status = 200;
    QByteArray answer = "<html><body>registered</body></html>";
    int prompts = 0;
    QList<QByteArray> sent;
    QStringList answerPaths;
};

TEST_F(RegistrationTest, NewBestIsStoredAskedForAndFlagged)
{
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Registered);
    EXPECT_TRUE(outcome.newPersonalBest);
    EXPECT_EQ(prompts, 1);
    // The new best is both kept in memory and written to the settings file, and the answer goes to
    // the Score.htm path handed to the transport.
    EXPECT_EQ(g.lngNormalHiScore, 280);
    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), "[Setting]\r\nNormalHiScore=280\r\n");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(answerPaths, QStringList{folder.file(QStringLiteral("Score.htm"))});
    EXPECT_EQ(field("HiScore"), QStringLiteral("1"));
    EXPECT_EQ(field("Comment"), QStringLiteral("hello"));
    EXPECT_TRUE(sent.back().startsWith("http://localhost:8765/cgi-bin/senddata/senddata.cgi?Name=guest&"));
}

// The place comes from the server's answer when it marks one; another server's answer
// registers the result all the same, without a place.
TEST_F(RegistrationTest, PlaceIsReadFromTheAnswer)
{
    // A run with a marked answer, then one without: the place is read afresh on each run and is
    // absent when unmarked.
    answer = "<html><head><meta name=\"sorakey-place\" content=\"3\"></head><body>3</body></html>";
    Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Registered);
    EXPECT_EQ(outcome.place, 3);

    answer = "<html><body>registered</body></html>";
    outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Registered);
    EXPECT_EQ(outcome.place, std::nullopt);
}

struct AnswerCase
{
    const char *name;
    QByteArray answer;
    std::optional<int> place;
};

class RankingAnswerPlace : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(RankingAnswerPlace, IsTheMarkedNumber)
{
    EXPECT_EQ(RankingAnswer::place(GetParam().answer), GetParam().place);
}

// The mark is the place meta element with a positive whole number; zero, words and numbers of more
// than ten digits give no place, tags match in any case, and Shift-JIS bytes around the mark do
// not disturb the search.
const AnswerCase kAnswers[] = {
    {"Marked", R"(<head><meta name="sorakey-place" content="12"></head>)", 12},
    {"MarkedInUpperCaseAndClosed", R"(<META NAME="sorakey-place" CONTENT="1" />)", 1},
    // Shift-JIS text around the mark: 「位」 and 「ソ」 (whose second byte is '\').
    {"AmidShiftJisText", "\x88\xca<meta name=\"sorakey-place\" content=\"7\">\x83\x5c", 7},
    {"NoMark", "<html><body>registered</body></html>", std::nullopt},
    {"OtherMeta", R"(<meta name="viewport" content="3">)", std::nullopt},
    {"PlaceZero", R"(<meta name="sorakey-place" content="0">)", std::nullopt},
    {"NotANumber", R"(<meta name="sorakey-place" content="first">)", std::nullopt},
    {"TooLong", R"(<meta name="sorakey-place" content="12345678901">)", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Answers, RankingAnswerPlace, testing::ValuesIn(kAnswers), caseName);

TEST(RankingAnswerPlaceText, NamesTheCourse)
{
    // The course key is shown by its Japanese course name together with the place.
    EXPECT_EQ(RankingAnswer::placeText(QStringLiteral("normal"), 1), QStringLiteral("ノーマルコースで 1 位です"));
    EXPECT_EQ(RankingAnswer::placeText(QStringLiteral("file"), 23), QStringLiteral("ファイルコースで 23 位です"));
}

// The reason the server gives when it refuses the result itself, as its answer's head
// marks it: the text of the reference-escaped, Shift-JIS content on one line.
struct RefusalCase
{
    const char *name;
    QString head; // written in Shift-JIS
    std::optional<QString> reason;
};

class RankingAnswerRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(RankingAnswerRefusal, IsTheMarkedText)
{
    // The head is encoded to Shift-JIS and the body holds a byte pair ending in '\\', so the
    // answer reaches refusal as raw bytes.
    const std::optional<QByteArray> answer = ShiftJis::encode(GetParam().head);
    ASSERT_TRUE(answer);
    EXPECT_EQ(RankingAnswer::refusal("<html><head>" + *answer + "</head><body>\x83\x5c</body></html>"),
              GetParam().reason);
}

QString refusalMeta(const QString &content)
{
    return QStringLiteral("<meta name=\"sorakey-refusal\" content=\"%1\">").arg(content);
}

// References are decoded once, so "&amp;lt;" yields "&lt;"; &#0; becomes the replacement
// character; runs of control characters and spaces shrink to one space and are trimmed; a reason
// longer than kLongestRefusal characters is cut to one less plus an ellipsis, and a reason empty
// after trimming counts as none.
const RefusalCase kRefusals[] = {
    {"JapaneseText", refusalMeta(QStringLiteral("ニックネームは32文字までです（今は40文字です）")),
     QStringLiteral("ニックネームは32文字までです（今は40文字です）")},
    // 「ソ」 and 「表」 end in the byte of '\\'.
    {"ShiftJisWithBackslashBytes", refusalMeta(QStringLiteral("ソフト表")), QStringLiteral("ソフト表")},
    {"EscapedMarkup", refusalMeta(QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt; &quot;x&quot; &#39;y&#39;")),
     QStringLiteral("<b>A&B</b> \"x\" 'y'")},
    {"EscapedOnceOnly", refusalMeta(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;")},
    {"NumericReferences", refusalMeta(QStringLiteral("&#128512;&#x41;&#0;")),
     QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("A") + QChar(QChar::ReplacementCharacter)},
    {"ControlCharactersAndSpaces", refusalMeta(QStringLiteral("  a&#9;b\r\n\x01" "c  ")), QStringLiteral("a b c")},
    {"LongReasonIsCut", refusalMeta(QStringLiteral("あ").repeated(300)),
     QStringLiteral("あ").repeated(RankingAnswer::kLongestRefusal - 1) + QStringLiteral("…")},
    {"AtTheLimitIsWhole", refusalMeta(QStringLiteral("い").repeated(RankingAnswer::kLongestRefusal)),
     QStringLiteral("い").repeated(RankingAnswer::kLongestRefusal)},
    {"UpperCaseAndClosed", QStringLiteral("<META NAME=\"sorakey-refusal\" CONTENT=\"理由\" />"), QStringLiteral("理由")},
    {"NoMark", QStringLiteral("<title>登録できませんでした</title>"), std::nullopt},
    {"PlaceOnly", QStringLiteral("<meta name=\"sorakey-place\" content=\"3\">"), std::nullopt},
    {"EmptyReason", refusalMeta(QStringLiteral(" &#10; ")), std::nullopt},
    {"Unclosed", QStringLiteral("<meta name=\"sorakey-refusal\" content=\"理由"), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Answers, RankingAnswerRefusal, testing::ValuesIn(kRefusals), caseName);

// A failed registration carries the server's reason only when the server itself refused
// the result (400) and marked why.
struct FailedAnswerCase
{
    const char *name;
    bool serverUp;
    int status;
    QByteArray answer;
    std::optional<QString> refusal;
};

// Reuses the recording fixture with a parameter, so each case sets the server's answer before run.
class FailedRegistration : public RegistrationTest, public testing::WithParamInterface<FailedAnswerCase>
{
};

TEST_P(FailedRegistration, CarriesTheReasonOfARefusalOnly)
{
    const FailedAnswerCase &c = GetParam();
    serverUp = c.serverUp;
    status = c.status;
    answer = c.answer;
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Failed);
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.place, std::nullopt);
    // One request only: a failed registration is not retried.
    EXPECT_EQ(sent.size(), 1);
}

const QByteArray kRefusalPage = "<head><meta name=\"sorakey-refusal\" content=\"\x90\xB3\x91\xC5\x90\x94\"></head>";

// Only status 400 carries the reason; 503 and 429 with the same mark give none, and no answer at
// all is also a failure.
const FailedAnswerCase kFailedAnswers[] = {
    {"RefusedWithAReason", true, 400, kRefusalPage, QStringLiteral("正打数")},
    {"RefusedWithoutAReason", true, 400, "<html><body>bad request</body></html>", std::nullopt},
    {"UnavailableWithAMark", true, 503, kRefusalPage, std::nullopt},
    {"TooManyWithAMark", true, 429, kRefusalPage, std::nullopt},
    {"NotFound", true, 404, "<html><body>not found</body></html>", std::nullopt},
    {"NoAnswer", false, 0, QByteArray(), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Answers, FailedRegistration, testing::ValuesIn(kFailedAnswers), caseName);

TEST_F(RegistrationTest, NoNewBestSendsTheLastCommentWithoutAsking)
{
    // Points equal to the stored best are no new best, so there is no prompt, the earlier comment
    // goes out with HiScore=0, and no settings file is written.
    g.lngNormalHiScore = 280;
    g.strComment = QStringLiteral("earlier");
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Registered);
    EXPECT_FALSE(outcome.newPersonalBest);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(field("HiScore"), QStringLiteral("0"));
    EXPECT_EQ(field("Comment"), QStringLiteral("earlier"));
    EXPECT_FALSE(folder.exists(QStringLiteral("setting.ini")));
}

TEST_F(RegistrationTest, FailedTransportKeepsTheNewBest)
{
    serverUp = false;
    // An empty comment, as from a cancelled prompt, still becomes one space, and the best stays
    // stored though nothing reached the server.
    comment.clear(); // the prompt cancelled
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Failed);
    EXPECT_EQ(g.lngNormalHiScore, 280);
    EXPECT_EQ(g.strComment, QStringLiteral(" "));
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(RegistrationTest, NetRankingOffDoesNothing)
{
    // With the ranking off nothing happens at all, not even the personal best update.
    g.intNetRanking = 0;
    EXPECT_EQ(run().status, Registration::Status::NetRankingOff);
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(g.lngNormalHiScore, 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("setting.ini")));
}

// Points that no check code can carry: nothing is sent, and it is not a failure of the
// server. The best is kept, and it reads back as the same value, so that the next
// course is not a new best again.
TEST_F(RegistrationTest, OutOfRangeFiguresAreNotSent)
{
    // 16384 keys in 8192 s: 2 per second, 32768 points.
    finishCourse(16384, 0, 819200); // 2 keys a second: 32768 points, one too many
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::OutOfRange);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(g.lngNormalHiScore, 32768);

    // Loading the settings into a fresh Globals checks that the stored best comes back from the
    // file unchanged.
    Globals reloaded;
    reloaded.strIniPath = g.strIniPath;
    Settings::load(reloaded);
    EXPECT_EQ(reloaded.lngNormalHiScore, 32768);
}


// The key log follows the fourteen-field request, whatever that request's outcome, and
// never changes it; what the server cannot take is kept by the game.
struct KeyLogCase
{
    const char *name;
    bool firstServerUp;      // the fourteen-field request got an answer
    int firstStatus;         // and its status
    int secondStatus;        // the key log's answer; 0: none came
    // The expected outcome status, whether the key log was posted, and whether a local copy was
    // kept.
    Registration::Status status;
    bool posted;
    bool kept;
};

// A copy is kept when the log could not be delivered: no answer, 404, 413 or 500; an accepted
// (200) or refused (400) log is not kept, and when the first request got no answer the log is kept
// without being posted.
const KeyLogCase kKeyLogCases[] = {
    {"BothTaken", true, 200, 200, Registration::Status::Registered, true, false},
    {"OldServerWithoutThePath", true, 200, 404, Registration::Status::Registered, true, true},
    {"NoAnswerToTheLog", true, 200, 0, Registration::Status::Registered, true, true},
    {"ServerFault", true, 200, 500, Registration::Status::Registered, true, true},
    {"ServerTakesNoBodyThere", true, 200, 413, Registration::Status::Registered, true, true},
    {"LogRefused", true, 200, 400, Registration::Status::Registered, true, false},
    {"ResultRefusedLogTaken", true, 400, 200, Registration::Status::Failed, true, false},
    {"ServerDownNotAskedTwice", false, 0, 200, Registration::Status::Failed, false, true},
};

class KeyLogAfterRegistration : public RegistrationTest, public testing::WithParamInterface<KeyLogCase>
{
protected:
    // Adds a key log and a file CRC to Globals and injects services: post records the address and
    // body and returns the case's status, keepLocally records each copy.
    void SetUp() override
    {
        RegistrationTest::SetUp();
        g.keyLog = QByteArray("\x01 a key log");
        g.keyLogFileCrc = 0x1234ABCD;
        auto services = std::make_shared<VerifiedRequest::Services>();
        services->post = [this](const QString &address, const QByteArray &body) {
            posts.append({address, body});
            return GetParam().secondStatus;
        };
        services->keepLocally = [this](const VerifiedRequest::LocalCopy &copy) { kept.append(copy); };
        g.verifiedServices = services;
    }

    QList<std::pair<QString, QByteArray>> posts;
    QList<VerifiedRequest::LocalCopy> kept;
};

TEST_P(KeyLogAfterRegistration, FollowsWithoutChangingTheOutcome)
{
    const KeyLogCase &c = GetParam();
    serverUp = c.firstServerUp;
    status = c.firstStatus;
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, c.status);
    ASSERT_EQ(sent.size(), 1);

    // The expected body is built again from g with true as the second argument, and must match
    // what was posted and kept.
    const std::optional<QByteArray> body = VerifiedRequest::body(g, true);
    ASSERT_TRUE(body);
    if (c.posted) {
        ASSERT_EQ(posts.size(), 1);
        // The log goes to a path on the same server as the ranking request.
        EXPECT_EQ(posts[0].first, QStringLiteral("http://localhost:8765/api/v2/results"));
        EXPECT_EQ(posts[0].second, *body);
        EXPECT_EQ(outcome.verifiedStatus, c.secondStatus);
    } else {
        EXPECT_TRUE(posts.isEmpty());
        EXPECT_FALSE(outcome.verifiedStatus);
    }
    EXPECT_EQ(outcome.keptLocally, c.kept);
    ASSERT_EQ(kept.size(), c.kept ? 1 : 0);
    if (c.kept) {
        // The local copy holds the course, the file CRC, the points and the exact body.
        EXPECT_EQ(kept[0].course, QStringLiteral("normal"));
        EXPECT_EQ(kept[0].fileCrc, 0x1234ABCDu);
        EXPECT_EQ(kept[0].points, 280.0);
        EXPECT_EQ(kept[0].body, *body);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, KeyLogAfterRegistration, testing::ValuesIn(kKeyLogCases), caseName);

TEST_F(RegistrationTest, NoKeyLogIsSentWithoutOneOrWithoutTheRanking)
{
    int posts = 0;
    auto services = std::make_shared<VerifiedRequest::Services>();
    // The comma expression counts the call and returns 200 as the status.
    services->post = [&posts](const QString &, const QByteArray &) { return ++posts, 200; };
    g.verifiedServices = services;

    // The fixture starts without a key log, so nothing is posted though the ranking is on.
    EXPECT_FALSE(run().verifiedStatus); // the course left no key log
    g.keyLog = QByteArray("\x01 a key log");
    g.intNetRanking = 0;
    EXPECT_FALSE(run().verifiedStatus);
    EXPECT_EQ(posts, 0);
    g.intNetRanking = 1;
    EXPECT_EQ(run().verifiedStatus, 200);
    EXPECT_EQ(posts, 1);
}

} // namespace
