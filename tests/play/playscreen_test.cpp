#include "play/playscreen.h"
#include "results/evaluation.h"
#include "results/rankingrequest.h"
#include "results/resultscreen.h"
#include "screens/screentesting.h"
#include "settings/settings.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace ScreenTesting;

class PlayScreenTest : public testing::Test
{
protected:
    void SetUp() override { g.strCourse = QStringLiteral("normal"); }

    void useSettings(bool netRanking, const QString &server)
    {
        folder.writeSettings(QStringLiteral("[Setting]\r\nNetRanking=%1\r\nInputView=1\r\nusername=そら\r\n"
                                            "RankingServer=%2\r\n")
                                 .arg(netRanking ? 1 : 0)
                                 .arg(server));
        g.strIniPath = folder.path() + QStringLiteral("/setting.ini");
        Settings::load(g);
    }

    Main &open()
    {
        screen = std::make_unique<Main>(g, folder.path());
        screen->show();
        return *screen;
    }

    template<typename T>
    T *child(const char *name) const
    {
        return screen->findChild<T *>(QLatin1String(name));
    }

    QString text(const char *label) const { return child<QLabel>(label)->text(); }

    // Clicks Start and lets the count-down run at once.
    void start()
    {
        QTest::mouseClick(child<QPushButton>("StartBtn"), Qt::LeftButton);
        child<QTimer>("Timer3")->setInterval(1);
    }

    bool waitForPlay()
    {
        return QTest::qWaitFor([this] { return screen->course().stage() == CourseRun::Stage::Playing; }, 2000);
    }

    bool waitForSentence(const QString &sentence)
    {
        return QTest::qWaitFor([&] { return text("Label1") == sentence; }, 2000);
    }

    bool waitForClose()
    {
        return QTest::qWaitFor([this] { return !screen->isVisible(); }, 5000);
    }

    ProgramFolder folder;
    Globals g;
    std::unique_ptr<Main> screen;
};

const QString kCourse = QStringLiteral("月の砂漠を歩く,tukinosabakuwoaruku\r\n地図,tizu\r\n終わり,owari\r\n");

// A whole course: a key during the count-down, alternative spellings, a wrong key,
// then the result, the personal best and the registration that the server receives.
TEST_F(PlayScreenTest, WholeCourseIsEvaluatedStoredAndRegistered)
{
    RankingServer server;
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(true, server.address());
    ModalDriver driver(QStringLiteral("よろしく #1&2"));
    Main &play = open();
    EXPECT_EQ(play.windowTitle(), QStringLiteral("Sorakey"));
    EXPECT_FALSE(child<QLabel>("Label1")->isVisible());

    start();
    QTest::keyClicks(&play, QStringLiteral("x"));
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(text("Label1"), QStringLiteral("月の砂漠を歩く"));
    EXPECT_EQ(text("Label2"), QStringLiteral("tukinosabakuwoaruku"));
    EXPECT_TRUE(child<QLabel>("Label4")->isVisible());

    QTest::keyClicks(&play, QStringLiteral("tsukinosabakuwoaruku"));
    EXPECT_EQ(text("Label2"), QStringLiteral("tsukinosabakuwoaruku"));
    EXPECT_EQ(text("Label4"), QStringLiteral("tsukinosabakuwoaruku"));
    ASSERT_TRUE(waitForSentence(QStringLiteral("地図")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return play.windowTitle() == QStringLiteral("Sorakey - 2/2"); }, 1000));

    QTest::keyClicks(&play, QStringLiteral("chiqzu"));
    ASSERT_TRUE(waitForClose());

    // The course: 27 keys, 2 of them wrong (the one of the count-down included).
    EXPECT_EQ(g.intAllType, 27);
    EXPECT_EQ(g.intDiffType, 2);
    ASSERT_EQ(driver.results.size(), 1);
    const ModalDriver::ResultSeen &seen = driver.results.front();
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("タイプ総数：27打\n正打数：25打\n誤打数：2打\n正解率：92.59%")));
    EXPECT_EQ(seen.text.count(QLatin1Char('\n')), 8);
    EXPECT_EQ(seen.rank, g.strRank);
    EXPECT_EQ(seen.status, Result::kRegistered);
    EXPECT_FALSE(seen.registVisible);

    // A new personal best: stored, the comment asked for.
    ASSERT_GT(g.sngPoint, 0.0f);
    EXPECT_EQ(driver.promptsSeen,
              QStringList{QStringLiteral("コメントの入力|ネットランキング用のコメントを入力してください")});
    const qint32 best = qint32(std::nearbyint(double(g.sngPoint)));
    EXPECT_EQ(g.lngNormalHiScore, best);
    EXPECT_TRUE(folder.read(QStringLiteral("setting.ini")).endsWith("NormalHiScore=" + QByteArray::number(best) + "\r\n"));

    // The request, byte for byte. The clock ran on while the result screen was open,
    // so the time it carries is the one at the moment it was built.
    ASSERT_EQ(server.requestLines().size(), 1);
    const QByteArray line = server.requestLines().front();
    const QUrlQuery query(QUrl::fromEncoded(line.mid(4, line.lastIndexOf(' ') - 4)));
    Globals sent = g;
    sent.lngTime = qint32(std::lround(query.queryItemValue(QStringLiteral("Time")).toDouble() * 100));
    const QByteArray expected = RankingRequest::transportForm(RankingRequest::address(sent, true).value());
    EXPECT_EQ(line, "GET " + expected.mid(expected.indexOf("/cgi-bin")) + " HTTP/1.1");
    EXPECT_TRUE(line.contains("?Name=%82%BB%82%E7&Cource=normal&AllType=27&TrueType=25&DiffType=2&Parcent=92.59&"));
    EXPECT_TRUE(line.contains("&Comment=%82%E6%82%EB%82%B5%82%AD%20%231&2&HiScore=1&TimeChk=0&Version=1.5.0 "));
    EXPECT_EQ(folder.read(QStringLiteral("Score.htm")), RankingServer::kAnswer);
}

TEST_F(PlayScreenTest, NetRankingOffSendsNothingAndKeepsNoBest)
{
    RankingServer server;
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("あ,a\r\n終わり\r\n"));
    useSettings(false, server.address());
    const QByteArray settingsBefore = folder.read(QStringLiteral("setting.ini"));
    UrlCatcher browser;
    ModalDriver driver;
    driver.onResult = [](QWidget *result) {
        result->findChild<QPushButton *>(QStringLiteral("RegistBtn"))->click();
    };
    Main &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClicks(&play, QStringLiteral("a"));
    ASSERT_TRUE(waitForClose());

    ASSERT_EQ(driver.results.size(), 1);
    EXPECT_TRUE(driver.results.front().registVisible);
    EXPECT_FALSE(driver.results.front().statusVisible);
    EXPECT_TRUE(driver.promptsSeen.isEmpty());
    EXPECT_TRUE(server.requestLines().isEmpty());
    EXPECT_EQ(g.lngNormalHiScore, 0);
    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), settingsBefore);
    EXPECT_FALSE(folder.exists(QStringLiteral("Score.htm")));
    EXPECT_EQ(browser.opened(), QList<QUrl>{QUrl(server.address() + QStringLiteral("/regist"))});
}

TEST_F(PlayScreenTest, NoServerGivesTheFailureAndKeepsTheNewBest)
{
    QTcpServer closed; // a port that answers nothing once closed
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("あいうえお,aiueo\r\n終わり\r\n"));
    useSettings(true, QStringLiteral("http://127.0.0.1:%1").arg(port));
    ModalDriver driver;
    Main &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClicks(&play, QStringLiteral("aiueo"));
    ASSERT_TRUE(waitForClose());

    ASSERT_EQ(driver.results.size(), 1);
    EXPECT_EQ(driver.results.front().status, Result::kRegistrationFailed);
    EXPECT_TRUE(driver.results.front().registVisible);
    EXPECT_GT(g.lngNormalHiScore, 0);
    EXPECT_TRUE(folder.read(QStringLiteral("setting.ini")).contains("NormalHiScore="));
    EXPECT_EQ(g.strComment, QStringLiteral(" ")); // the prompt was answered with nothing
}

TEST_F(PlayScreenTest, EscapeLeavesWithoutEvaluation)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(true, QStringLiteral("http://127.0.0.1:1"));
    const QByteArray settingsBefore = folder.read(QStringLiteral("setting.ini"));
    const struct
    {
        const char *name;
        bool reachPlay;
    } cases[] = {{"on the start button", false}, {"during the count-down", false}, {"during play", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Main &play = open();
        if (std::string(c.name) != "on the start button") {
            QTest::mouseClick(child<QPushButton>("StartBtn"), Qt::LeftButton);
            if (c.reachPlay) {
                child<QTimer>("Timer3")->setInterval(1);
                ASSERT_TRUE(waitForPlay());
                QTest::keyClicks(&play, QStringLiteral("tuki"));
            }
        }
        QTest::keyClick(&play, Qt::Key_Escape);
        EXPECT_FALSE(play.isVisible());
        EXPECT_EQ(play.result(), QDialog::Rejected);
        EXPECT_TRUE(g.strResult.isEmpty());
        EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), settingsBefore);
    }
}

TEST_F(PlayScreenTest, EnterOrSpaceOnTheStartButtonStarts)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        Main &play = open();
        QTest::keyClick(key == Qt::Key_Space ? static_cast<QWidget *>(child<QPushButton>("StartBtn")) : &play, key);
        EXPECT_EQ(play.course().stage(), CourseRun::Stage::CountDown) << key;
        EXPECT_FALSE(child<QPushButton>("StartBtn")->isVisible());
        QTest::keyClick(&play, Qt::Key_Escape);
    }
    EXPECT_EQ(g.intAllType, 0); // neither key is typed into the course
}

TEST_F(PlayScreenTest, BareEndLineCountsLikeAnEndRecord)
{
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("あ,a\r\nい,i\r\n終わり\r\n"));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    open();
    start();
    ASSERT_TRUE(waitForPlay());
    EXPECT_TRUE(QTest::qWaitFor([this] { return screen->windowTitle() == QStringLiteral("Sorakey - 1/2"); }, 1000));
    QTest::keyClick(screen.get(), Qt::Key_Escape);
}

TEST_F(PlayScreenTest, LoadFailureShowsItsMessageAndLeaves)
{
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    ModalDriver driver;
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("終わり,owari\r\n月,tuki\r\n終わり\r\n"));
    open();
    start();
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(driver.messagesSeen.size(), 1);
    EXPECT_EQ(screen->course().stage(), CourseRun::Stage::CountDown);
}

// The play clock does not lose the time during which the event loop was blocked.
TEST_F(PlayScreenTest, ClockKeepsTimeWhileTheEventLoopIsBlocked)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    open();
    start();
    ASSERT_TRUE(waitForPlay());

    // Read the clock at each of its ticks, next to a clock of the test's own.
    QElapsedTimer elapsed;
    elapsed.start();
    QList<std::pair<qint32, qint64>> ticks;
    QObject::connect(child<QTimer>("Timer2"), &QTimer::timeout, screen.get(),
                     [&] { ticks.append({g.lngTime, elapsed.elapsed()}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.isEmpty(); }, 1000));
    const auto [timeBefore, msBefore] = ticks.back();

    QThread::msleep(300);
    const qsizetype ticksBefore = ticks.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() > ticksBefore; }, 1000));
    const auto [timeAfter, msAfter] = ticks.back();

    EXPECT_GE(msAfter - msBefore, 300);
    EXPECT_NEAR(double(timeAfter - timeBefore), double(msAfter - msBefore) / 10.0, 2.0);
    QTest::keyClick(screen.get(), Qt::Key_Escape);
}

} // namespace
