#include "results/evaluation.h"
#include "results/rankinganswer.h"
#include "results/registration.h"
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
    void SetUp() override
    {
        g.strIniPath = folder.file(QStringLiteral("setting.ini"));
        g.strCourse = QStringLiteral("normal");
        g.intNetRanking = 1;
        g.strUserName = QStringLiteral("guest");
        finishCourse(100, 4, 2000); // 280 points
    }

    void finishCourse(qint16 allType, qint16 diffType, qint32 time)
    {
        g.intAllType = allType;
        g.intDiffType = diffType;
        g.lngTime = time;
        evaluateCourse(g);
    }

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
                return serverUp ? std::optional<QByteArray>(answer) : std::nullopt;
            });
        return registration.run();
    }

    // The value of a field of the last request.
    QString field(const char *key) const
    {
        const QByteArray &address = sent.back();
        return QUrlQuery(QString::fromLatin1(address.mid(address.indexOf('?') + 1)))
            .queryItemValue(QString::fromLatin1(key));
    }

    TempFolder folder;
    Globals g;
    QString comment = QStringLiteral("hello");
    bool serverUp = true;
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
    EXPECT_EQ(RankingAnswer::placeText(QStringLiteral("normal"), 1), QStringLiteral("ノーマルコースで 1 位です"));
    EXPECT_EQ(RankingAnswer::placeText(QStringLiteral("file"), 23), QStringLiteral("ファイルコースで 23 位です"));
}

TEST_F(RegistrationTest, NoNewBestSendsTheLastCommentWithoutAsking)
{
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
    comment.clear(); // the prompt cancelled
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::Failed);
    EXPECT_EQ(g.lngNormalHiScore, 280);
    EXPECT_EQ(g.strComment, QStringLiteral(" "));
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(RegistrationTest, NetRankingOffDoesNothing)
{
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
    finishCourse(16384, 0, 819200); // 2 keys a second: 32768 points, one too many
    const Registration::Outcome outcome = run();
    EXPECT_EQ(outcome.status, Registration::Status::OutOfRange);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(g.lngNormalHiScore, 32768);

    Globals reloaded;
    reloaded.strIniPath = g.strIniPath;
    Settings::load(reloaded);
    EXPECT_EQ(reloaded.lngNormalHiScore, 32768);
}

} // namespace
