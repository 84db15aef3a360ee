#include "common/shiftjis.h"
#include "history/historystore.h"
#include "history/runbuilder.h"
#include "history/runwriter.h"
#include "play/ghostmark.h"
#include "play/guidewidget.h"
#include "play/kanaline.h"
#include "play/playscreen.h"
#include "platform/textfit.h"
#include "platform/twips.h"
#include "results/evaluation.h"
#include "results/rankingrequest.h"
#include "results/resultscreen.h"
#include "screens/recordingaudio.h"
#include "screens/screentesting.h"
#include "settings/settings.h"
#include "support/casename.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>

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

    PlayScreen &open(PlayScreen::Services services = {})
    {
        screen = std::make_unique<PlayScreen>(g, GameFiles(folder.path()), audio, nullptr, std::move(services));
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
    RecordingAudio audio;
    std::unique_ptr<PlayScreen> screen;
};

const QString kCourse = QStringLiteral("月の砂漠を歩く,tukinosabakuwoaruku\r\n地図,tizu\r\n終わり,owari\r\n");

// Where the screen's controls stand, in the screen's own coordinates.
std::map<QString, QRect> controlPlaces(const QWidget &screen)
{
    std::map<QString, QRect> places;
    for (const char *name : {"StartBtn", "Label1", "Label2", "Label3", "Label4", "Guide", "CountDownSign", "KanaLine"}) {
        const auto *control = screen.findChild<QWidget *>(QLatin1String(name));
        if (control)
            places[QLatin1String(name)] = QRect(control->mapTo(&screen, QPoint(0, 0)), control->size());
    }
    return places;
}

// The count-down counts 3, 2, 1 and "GO!!" in the guide's line by the clock, while
// "Ready!?" and the first sentence keep their moments (the count-down timer's ticks);
// a key typed before the sentence shows "フライング" for a second.
TEST_F(PlayScreenTest, CountDownSignAndFalseStart)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    qint64 nowMs = 0;
    PlayScreen &play = open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    auto *sign = child<QLabel>("CountDownSign");
    auto *falseStart = child<QLabel>("FalseStartSign");
    ASSERT_TRUE(sign && falseStart);
    EXPECT_FALSE(sign->isVisible());
    EXPECT_FALSE(falseStart->isVisible());

    QTest::mouseClick(child<QPushButton>("StartBtn"), Qt::LeftButton);
    auto *countDown = child<QTimer>("Timer3");
    countDown->stop(); // the test gives the ticks itself
    const auto signReads = [&](const QString &text) {
        return QTest::qWaitFor([&] { return sign->isVisible() && sign->text() == text; }, 2000);
    };
    EXPECT_TRUE(signReads(QStringLiteral("3")));
    nowMs = 500;
    EXPECT_TRUE(signReads(QStringLiteral("2")));
    nowMs = 1000;
    ASSERT_TRUE(QMetaObject::invokeMethod(countDown, "timeout", Qt::DirectConnection));
    EXPECT_EQ(text("Label1"), QStringLiteral("Ready!?"));
    EXPECT_EQ(text("SentenceLabel"), QStringLiteral("- / 2")); // the file is read
    EXPECT_TRUE(signReads(QStringLiteral("1")));
    EXPECT_FALSE(falseStart->isVisible());
    QTest::keyClicks(&play, QStringLiteral("x"));
    EXPECT_TRUE(falseStart->isVisible());
    nowMs = 1500;
    EXPECT_TRUE(signReads(QStringLiteral("GO!!")));
    EXPECT_EQ(text("Label1"), QStringLiteral("Ready!?")); // the sentence is not up yet
    EXPECT_TRUE(falseStart->isVisible());
    EXPECT_FALSE(audio.calls.contains(QStringLiteral("play midi "))); // nor the music

    nowMs = 2000;
    ASSERT_TRUE(QMetaObject::invokeMethod(countDown, "timeout", Qt::DirectConnection));
    EXPECT_EQ(text("Label1"), QStringLiteral("月の砂漠を歩く"));
    EXPECT_FALSE(sign->isVisible());
    EXPECT_TRUE(audio.calls.contains(QStringLiteral("play midi ")));
    EXPECT_FALSE(falseStart->isVisible()); // a second after the key
    EXPECT_EQ(g.intAllType, 1);
}

// A whole course: a key during the count-down, alternative spellings, a wrong key,
// then the result, the personal best and the registration that the server receives.
TEST_F(PlayScreenTest, WholeCourseIsEvaluatedStoredAndRegistered)
{
    RankingServer server;
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(true, server.address());
    ModalDriver driver(QStringLiteral("よろしく #1&2"));
    qint64 nowMs = 0;
    PlayScreen &play = open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    EXPECT_EQ(play.windowTitle(), QStringLiteral("Sorakey"));
    EXPECT_FALSE(child<QLabel>("Label1")->isVisible());

    start();
    QTest::keyClicks(&play, QStringLiteral("x"));
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(text("Label1"), QStringLiteral("月の砂漠を歩く"));
    EXPECT_EQ(text("Label2"), QStringLiteral("tukinosabakuwoaruku"));
    EXPECT_TRUE(child<QLabel>("Label4")->isVisible());

    QTest::keyClicks(&play, QStringLiteral("tsukinosabakuwoaruk"));
    EXPECT_EQ(text("Label2"), QStringLiteral("tsukinosabakuwoaruku"));
    EXPECT_EQ(text("Label4"), QStringLiteral("tsukinosabakuwoaruk"));
    QTest::keyClicks(&play, QStringLiteral("u")); // the last key shows the next sentence at once
    EXPECT_EQ(text("Label1"), QStringLiteral("地図"));
    EXPECT_EQ(text("Label2"), QStringLiteral("tizu"));
    EXPECT_EQ(text("Label4"), QString());
    EXPECT_EQ(play.windowTitle(), QStringLiteral("Sorakey - 2/2"));

    nowMs += 10000;
    // The play clock runs on behind the result screen: 18 s pass while the comment
    // prompt is open, and the clock takes them before the request is built.
    qint32 evaluatedTime = -1;
    driver.onModal = [&](QWidget *modal) {
        if (evaluatedTime < 0 && qobject_cast<QInputDialog *>(modal)) {
            evaluatedTime = g.lngTime;
            nowMs += 18000;
            EXPECT_TRUE(QTest::qWaitFor([&] { return g.lngTime > evaluatedTime + 1000; }, 2000));
        }
        return false;
    };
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
    EXPECT_EQ(seen.status, ResultScreen::kRegistered);
    EXPECT_FALSE(seen.registVisible);

    // A new personal best: stored, the comment asked for.
    ASSERT_GT(g.sngPoint, 0.0f);
    EXPECT_EQ(driver.promptsSeen,
              QStringList{QStringLiteral("コメントの入力|ネットランキング用のコメントを入力してください")});
    const qint32 best = qint32(std::nearbyint(double(g.sngPoint)));
    EXPECT_EQ(g.lngNormalHiScore, best);
    EXPECT_TRUE(folder.read(QStringLiteral("setting.ini")).endsWith("NormalHiScore=" + QByteArray::number(best) + "\r\n"));

    // The request, byte for byte. It carries the time and the check code of the result
    // text, not those of the clock that ran on.
    ASSERT_EQ(server.requestLines().size(), 1);
    const QByteArray line = server.requestLines().front();
    const QUrlQuery query(QUrl::fromEncoded(line.mid(4, line.lastIndexOf(' ') - 4)));
    ASSERT_GT(g.lngTime, evaluatedTime + 1000);
    EXPECT_EQ(g.evaluatedTime, evaluatedTime);
    const QString shownTime = seen.text.section(QStringLiteral("タイプタイム："), 1).section(QLatin1Char('['), 0, 0);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Time")), shownTime);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Password")), seen.text.section(QStringLiteral("パスワード："), 1));
    const QByteArray expected = RankingRequest::transportForm(RankingRequest::address(g, true).value());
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
    PlayScreen &play = open();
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
    qint64 nowMs = 0;
    PlayScreen &play = open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    start();
    ASSERT_TRUE(waitForPlay());
    nowMs += 2000;
    QTest::keyClicks(&play, QStringLiteral("aiueo"));
    ASSERT_TRUE(waitForClose());

    ASSERT_EQ(driver.results.size(), 1);
    // The failure names the address it tried, under the two lines of the message.
    EXPECT_EQ(driver.results.front().status,
              ResultScreen::kRegistrationFailed + QStringLiteral("\r\n（接続先：http://127.0.0.1:%1）").arg(port));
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
        PlayScreen &play = open();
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

// The record of a course goes to the keeper once: a finished one before the result
// screen opens, a course left with Escape as the screen closes, and nothing of a
// course left before a key was typed.
TEST_F(PlayScreenTest, RecordIsHandedOverOnceWhenTheCourseEnds)
{
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("詩,si\r\n蚊,ka\r\n終わり\r\n"));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    std::vector<History::RunRecord> kept;
    std::vector<bool> resultOpenWhenKept;
    const auto keeper = [&](History::RunRecord run) {
        bool resultOpen = false;
        for (QWidget *widget : QApplication::topLevelWidgets())
            resultOpen = resultOpen || (widget->objectName() == QLatin1String("Result") && widget->isVisible());
        resultOpenWhenKept.push_back(resultOpen);
        kept.push_back(std::move(run));
    };
    ModalDriver driver;
    bool keptBeforeResult = false;
    driver.onResult = [&](QWidget *) { keptBeforeResult = kept.size() == 1; };

    PlayScreen &play = open({{}, {}, {}, keeper, {}, {}});
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClicks(&play, QStringLiteral("shiqka"));
    ASSERT_TRUE(waitForClose());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(keptBeforeResult);
    EXPECT_FALSE(resultOpenWhenKept[0]);
    EXPECT_TRUE(kept[0].completed);
    EXPECT_EQ(kept[0].course, QStringLiteral("normal"));
    EXPECT_EQ(kept[0].keys.size(), 6u);
    EXPECT_EQ(kept[0].keys[1].outcome, History::KeyOutcome::Alternative);
    EXPECT_EQ(kept[0].keys[3].outcome, History::KeyOutcome::Miss);
    EXPECT_EQ(kept[0].keys[3].unit, QStringLiteral("か"));
    EXPECT_EQ(kept[0].rank, g.strRank);

    PlayScreen &left = open({{}, {}, {}, keeper, {}, {}});
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClicks(&left, QStringLiteral("sh"));
    QTest::keyClick(&left, Qt::Key_Escape);
    EXPECT_FALSE(left.isVisible());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[1].completed);
    EXPECT_EQ(kept[1].guides, std::vector<QString>{QStringLiteral("shi")});
    EXPECT_EQ(kept[1].keys.size(), 2u);

    PlayScreen &untouched = open({{}, {}, {}, keeper, {}, {}});
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClick(&untouched, Qt::Key_Escape);
    screen.reset();
    EXPECT_EQ(kept.size(), 2u);
}

// The result screen shows the course's best from the history as the game keeps it: the
// store written on the writer's thread. The first result has none; a faster second run
// is a new best over the first, never over itself, although its own record is on its
// way to the store as the screen opens. Nothing of it reaches the settings file.
TEST_F(PlayScreenTest, ResultShowsTheBestOfTheEarlierRunsOnly)
{
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("詩,si\r\n蚊,ka\r\n終わり\r\n"));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    const QByteArray settingsBefore = folder.read(QStringLiteral("setting.ini"));
    History::HistoryStore store(folder.file(QStringLiteral("history.db")));
    History::RunWriter writer(store);
    qint64 nowMs = 0;
    PlayScreen::Services services{[&] { return nowMs; }, {}, {},
                                  [&](History::RunRecord run) { writer.keep(std::move(run)); },
                                  [&](const History::RunRecord &run) {
                                      writer.flush();
                                      return store.bestPoint(run.course, run.fileCrc);
                                  },
                                  {}};
    ModalDriver driver;
    QStringList lines;
    driver.onResult = [&](QWidget *result) {
        auto *best = result->findChild<QLabel *>(QStringLiteral("BestLbl"));
        lines.append(best && best->isVisible() ? best->text() : QStringLiteral("(none)"));
    };
    std::vector<float> points;
    for (const qint64 secondsTaken : {4, 2}) {
        PlayScreen &play = open(services);
        start();
        ASSERT_TRUE(waitForPlay());
        nowMs += secondsTaken * 1000;
        QTest::keyClicks(&play, QStringLiteral("sika"));
        ASSERT_TRUE(waitForClose());
        points.push_back(g.sngPoint);
    }
    ASSERT_EQ(lines.size(), 2);
    ASSERT_GT(points[1], points[0]);
    EXPECT_EQ(lines[0], personalBestLine(PreviousBest{}, points[0]));
    EXPECT_EQ(lines[1], personalBestLine(PreviousBest{points[0]}, points[1]));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("自己ベスト更新！"))) << lines[1].toStdString();
    EXPECT_EQ(g.lngNormalHiScore, 0);
    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), settingsBefore);
    writer.flush();
    EXPECT_EQ(store.runCount(), 2);
}

// The result screen's table holds each sentence of the course as it was typed: its
// time by the clock and its wrong keys, the count-down's key with the first.
TEST_F(PlayScreenTest, ResultTableHoldsEachSentence)
{
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("詩,si\r\n蚊,ka\r\n終わり\r\n"));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    qint64 nowMs = 0;
    ModalDriver driver;
    QStringList rows;
    driver.onResult = [&](QWidget *result) {
        auto *table = result->findChild<QTableWidget *>(QStringLiteral("FiguresTable"));
        ASSERT_NE(table, nullptr);
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells.append(table->item(row, column)->text());
            rows.append(cells.join(QLatin1Char('|')));
        }
    };
    PlayScreen &play = open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    start();
    QTest::keyClicks(&play, QStringLiteral("x"));
    ASSERT_TRUE(waitForPlay());
    nowMs += 1250;
    QTest::keyClicks(&play, QStringLiteral("shi"));
    nowMs += 3000;
    QTest::keyClicks(&play, QStringLiteral("kqa"));
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|詩|1.25|1"), QStringLiteral("2|蚊|3.00|1")}));
    EXPECT_EQ(g.intDiffType, 2);
}

TEST_F(PlayScreenTest, EnterOrSpaceOnTheStartButtonStarts)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        PlayScreen &play = open();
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

// The play clock counts from "GO!!" by the monotonic clock, so a tick that comes late
// (the event loop was blocked) catches up instead of losing the time.
TEST_F(PlayScreenTest, ClockKeepsTimeWhileTheEventLoopIsBlocked)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    qint64 nowMs = 5000;
    open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    start();
    ASSERT_TRUE(waitForPlay());

    int ticks = 0;
    QObject::connect(child<QTimer>("Timer2"), &QTimer::timeout, screen.get(), [&] { ++ticks; });
    nowMs += 3000; // three seconds in which no tick came
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 1000));
    EXPECT_EQ(g.lngTime, 300);
    nowMs += 5;
    const int ticksBefore = ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > ticksBefore; }, 1000));
    EXPECT_EQ(g.lngTime, 300); // half a hundredth is not one yet
    QTest::keyClick(screen.get(), Qt::Key_Escape);
}

// The screen's sound: the key effects by verdict, the music started at "GO!!", kept
// looping by the once-a-second check, and stopped and rewound when the screen closes.
TEST_F(PlayScreenTest, SoundFollowsTheKeysAndTheCourse)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    const QString pa = folder.file(QStringLiteral("data/pa.wav"));
    const QString bu = folder.file(QStringLiteral("data/bu.wav"));
    PlayScreen &play = open();
    EXPECT_EQ(audio.preparedOutputs, 0);
    start();
    EXPECT_EQ(audio.preparedOutputs, 1); // the output opens during the count-down
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(audio.take(), (QStringList{QStringLiteral("seek midi to -1"), QStringLiteral("play midi ")}));

    QTest::keyClicks(&play, QStringLiteral("tqs")); // accepted, wrong, accepted by another spelling
    EXPECT_EQ(audio.take(), (QStringList{QStringLiteral("PlaySound(%1, 1)").arg(pa),
                                         QStringLiteral("PlaySound(%1, 1)").arg(bu),
                                         QStringLiteral("PlaySound(%1, 1)").arg(pa)}));

    // The music check: nothing more while the piece plays, a restart once it has ended.
    child<QTimer>("Timer4")->setInterval(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !audio.calls.isEmpty(); }, 1000));
    EXPECT_EQ(audio.take().first(), QStringLiteral("status midi mode"));
    audio.modeAnswer = QStringLiteral("stopped");
    ASSERT_TRUE(QTest::qWaitFor([&] { return audio.calls.size() >= 4; }, 1000));
    EXPECT_EQ(audio.calls.mid(0, 4), (QStringList{QStringLiteral("status midi mode"), QStringLiteral("stop midi "),
                                                  QStringLiteral("seek midi to 0"), QStringLiteral("play midi ")}));

    audio.take();
    QTest::keyClick(&play, Qt::Key_Escape);
    EXPECT_EQ(audio.take(), (QStringList{QStringLiteral("PlaySound(, 0)"), QStringLiteral("stop midi "),
                                         QStringLiteral("seek midi to 0")}));
}

// Typed as one stream, with no pause for the 100 ms check between sentences, a course
// is finished without a single wrong key.
TEST_F(PlayScreenTest, KeysRightAfterASentenceAreJudgedAgainstTheNextOne)
{
    QString text;
    QString keys;
    for (int i = 0; i < 20; ++i) {
        const QString romaji = QStringLiteral("ka") + QChar(u'a' + i);
        text += QStringLiteral("文,") + romaji + QStringLiteral("\r\n");
        keys += romaji;
    }
    folder.writeCourse(QStringLiteral("normal"), text + QStringLiteral("終わり\r\n"));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    ModalDriver driver;
    PlayScreen &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClicks(&play, keys);
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(g.intAllType, 60);
    EXPECT_EQ(g.intDiffType, 0);
    EXPECT_EQ(driver.results.size(), 1);
}

// A click on the empty background leaves the focus on Start, so Space still starts.
TEST_F(PlayScreenTest, ClickOnTheBackgroundKeepsTheFocusOnStart)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    PlayScreen &play = open();
    play.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&play));
    auto *startBtn = child<QPushButton>("StartBtn");
    ASSERT_EQ(QApplication::focusWidget(), startBtn);

    QTest::mouseClick(&play, Qt::LeftButton, {}, QPoint(4, play.height() - 4));
    EXPECT_EQ(QApplication::focusWidget(), startBtn);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(play.course().stage(), CourseRun::Stage::CountDown);
    QTest::keyClick(&play, Qt::Key_Escape);
}

// A sentence or guide wider than the window is drawn smaller, whole; the shipped
// courses keep the full size.
// Each line of a label's text fits its width, and the lines its height.
void expectFitsWhole(const QLabel *label)
{
    const QFontMetricsF metrics(label->font());
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
    EXPECT_LE(metrics.lineSpacing() * lines.size(), label->height() + 1);
}

TEST_F(PlayScreenTest, LongSentencesAreDrawnSmallerToFitWhole)
{
    const QString sentence = QString(60, QChar(u'長'));
    const QString romaji = QString(120, QLatin1Char('a'));
    folder.writeCourse(QStringLiteral("normal"), sentence + QLatin1Char(',') + romaji + QStringLiteral("\r\n終わり\r\n"));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    PlayScreen &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    for (const char *name : {"Label1", "Label2"}) {
        SCOPED_TRACE(name);
        auto *label = child<QLabel>(name);
        expectFitsWhole(label);
        EXPECT_LT(label->font().pointSizeF(), 15);
        // Too long for one line at 12 points.
        EXPECT_EQ(label->text().count(QLatin1Char('\n')), 1);
    }
    // The typed text lines up with the guide: one font, and the same break once it gets there.
    QTest::keyClicks(&play, QStringLiteral("aaa"));
    EXPECT_EQ(child<QLabel>("Label4")->font(), child<QLabel>("Label2")->font());
    EXPECT_EQ(text("Label4"), QStringLiteral("aaa"));
    QTest::keyClicks(&play, QString(80, QLatin1Char('a')));
    const QString guide = text("Label2");
    EXPECT_EQ(text("Label4"), guide.left(84));
    EXPECT_EQ(child<QLabel>("Label4")->geometry(), child<QLabel>("Label2")->geometry());
    QTest::keyClick(&play, Qt::Key_Escape);

    // Every sentence and guide of the shipped courses fits at the full size.
    const QFont sentenceFont = child<QLabel>("Label1")->font();
    const int width = child<QLabel>("Label1")->width();
    QFont full(sentenceFont);
    for (const char *course : {"normal", "special", "apply", "mania"}) {
        QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/") + QString::fromLatin1(course) + QStringLiteral(".txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QString &line : ShiftJis::decode(file.readAll()).text.split(QStringLiteral("\r\n"))) {
            QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() != 2)
                continue;
            full.setPointSizeF(15.75);
            EXPECT_EQ(TextFit::fittingFont(full, fields[0], width).pointSizeF(), 15.75) << line.toStdString();
            full.setPointSizeF(18);
            // The longest spelling a guide can take while it is typed.
            const QString longest = fields[1].replace(QStringLiteral("ti"), QStringLiteral("chi"))
                                        .replace(QStringLiteral("tu"), QStringLiteral("tsu"))
                                        .replace(QStringLiteral("si"), QStringLiteral("shi"));
            EXPECT_EQ(TextFit::fittingFont(full, longest, width).pointSizeF(), 18) << line.toStdString();
        }
    }
}

// A sentence keeps one line while its font stays at 12 points or more; longer, it wraps
// onto two lines, at the full size when they fit it, smaller when even two lines do not.
TEST_F(PlayScreenTest, LongSentencesWrapBeforeTheyShrinkBelowTwelvePoints)
{
    const struct
    {
        int length;
        bool wraps;
        double smallest; // points
        double largest;
    } cases[] = {
        {10, false, 15.75, 15.75}, {30, false, 12, 15.75}, {40, true, 12, 15.75}, {112, true, 6, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const QString sentence = QString(c.length, QChar(u'字'));
        folder.writeCourse(QStringLiteral("normal"), sentence + QStringLiteral(",a\r\n終わり\r\n"));
        open();
        start();
        ASSERT_TRUE(waitForPlay());
        const auto *label = child<QLabel>("Label1");
        EXPECT_EQ(label->text().contains(QLatin1Char('\n')), c.wraps);
        EXPECT_EQ(label->text().remove(QLatin1Char('\n')), sentence);
        EXPECT_GE(label->font().pointSizeF(), c.smallest);
        EXPECT_LE(label->font().pointSizeF(), c.largest);
        expectFitsWhole(label);
        // On one line the sentence keeps its own line; on two it may not reach the guide's.
        if (!c.wraps) {
            EXPECT_EQ(QRect(label->mapTo(screen.get(), QPoint(0, 0)), label->size()),
                      Twips::rect(120, 120, 8175, 495, screen.get()));
        }
        EXPECT_LE(label->mapTo(screen.get(), QPoint(0, label->height())).y(), child<QLabel>("Label2")->mapTo(screen.get(), QPoint(0, 0)).y());
        QTest::keyClick(screen.get(), Qt::Key_Escape);
    }
}

// Two lines break where the wider one is narrowest, after a blank or a punctuation mark
// when that costs little, never before a closing mark or after an opening one.
TEST(TextFitting, BreaksIntoTwoBalancedLines)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(16);
    const QFontMetricsF metrics(font);
    const struct
    {
        QString text;
        QString firstLine;
    } cases[] = {
        {QStringLiteral("ああああいいいい"), QStringLiteral("ああああ")},
        {QStringLiteral("あああ、いいいいい"), QStringLiteral("あああ、")},              // a comma near the middle
        {QStringLiteral("ああ、いいいいいいいいいいいい"), QStringLiteral("ああ、いいいいい")}, // too far off: the middle
        {QStringLiteral("ああああ。いいいい"), QStringLiteral("ああああ。")},             // 。 never starts a line
        {QStringLiteral("あいうえ「おかきく"), QStringLiteral("あいうえ")},              // 「 never ends one
        {QStringLiteral("abcd efgh"), QStringLiteral("abcd ")},
        {QStringLiteral("𠮷𠮷𠮷𠮷"), QStringLiteral("𠮷𠮷")},                              // pairs stay whole
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.text.left(TextFit::twoLineBreak(c.text, metrics)), c.firstLine);
    }
    EXPECT_EQ(TextFit::twoLineBreak(QStringLiteral("あ"), metrics), 0);
    EXPECT_EQ(TextFit::twoLineBreak(QString(), metrics), 0);
}

// Made larger, the screen draws its whole layout larger, in the middle of the window;
// it never gets smaller than its first size, and it can be maximised.
TEST_F(PlayScreenTest, LargerWindowScalesTheWholeLayout)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    PlayScreen &play = open();
    const QSize first = play.size();
    EXPECT_EQ(play.minimumSize(), first);
    EXPECT_TRUE(play.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const std::map<QString, QRect> places = controlPlaces(play);
    const double startPoints = child<QPushButton>("StartBtn")->font().pointSizeF();

    // Twice as large, then wider or taller still: the layout doubles and stands in the middle.
    const struct
    {
        QSize size;
        QPoint offset;
    } cases[] = {{first * 2, QPoint(0, 0)},
                 {QSize(first.width() * 2 + 100, first.height() * 2), QPoint(50, 0)},
                 {QSize(first.width() * 2, first.height() * 2 + 60), QPoint(0, 30)}};
    for (const auto &c : cases) {
        play.resize(c.size);
        QApplication::processEvents();
        for (const auto &[name, place] : controlPlaces(play)) {
            if (name == QStringLiteral("Label3")) // never shown
                continue;
            const QRect expected = places.at(name);
            EXPECT_EQ(place, QRect(expected.topLeft() * 2 + c.offset, expected.size() * 2)) << name.toStdString();
        }
        EXPECT_DOUBLE_EQ(child<QPushButton>("StartBtn")->font().pointSizeF(), startPoints * 2);
    }
    start();
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(text("Label1"), QStringLiteral("月の砂漠を歩く"));
    EXPECT_DOUBLE_EQ(child<QLabel>("Label1")->font().pointSizeF(), 15.75 * 2);
    EXPECT_DOUBLE_EQ(child<QLabel>("Label2")->font().pointSizeF(), 18 * 2);
    EXPECT_DOUBLE_EQ(child<KanaLine>("KanaLine")->font().pointSizeF(), 12 * 2);
    // Back to the first size: everything as it was.
    play.resize(first);
    QApplication::processEvents();
    EXPECT_EQ(controlPlaces(play), places);
    EXPECT_DOUBLE_EQ(child<QLabel>("Label2")->font().pointSizeF(), 18);
    EXPECT_DOUBLE_EQ(child<KanaLine>("KanaLine")->font().pointSizeF(), 12);
    QTest::keyClick(&play, Qt::Key_Escape);
}

// A text that is too wide gets the largest size of the fitting steps that fits, or the
// smallest size when nothing fits; one that fits keeps its size.
TEST(TextFitting, TakesTheLargestStepThatFits)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(18);
    const int width = 600;
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"fits", QStringLiteral("nekogaita")},
        {"a little too wide", QStringLiteral("tikakunoyuubinkyokunitegamiwodasinikimasita").repeated(2)},
        {"far too wide", QStringLiteral("sarumokikaraotiru").repeated(300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QFont fitted = TextFit::fittingFont(font, c.text, width);
        const qreal advance = QFontMetricsF(fitted).horizontalAdvance(c.text);
        if (fitted.pointSizeF() > 6) {
            EXPECT_LE(advance, width);
            if (fitted.pointSizeF() < font.pointSizeF()) {
                QFont larger(fitted); // one step up no longer fits
                larger.setPointSizeF(std::min(font.pointSizeF(), fitted.pointSizeF() / 0.95));
                EXPECT_GT(QFontMetricsF(larger).horizontalAdvance(c.text), width);
            }
        } else {
            EXPECT_GT(advance, width);
        }
    }
    EXPECT_EQ(TextFit::fittingFont(font, cases[0].text, width).pointSizeF(), 18);
    EXPECT_LT(TextFit::fittingFont(font, cases[1].text, width).pointSizeF(), 18);
    EXPECT_EQ(TextFit::fittingFont(font, cases[2].text, width).pointSizeF(), 6);
}

// The sentence, the guide and the typed text stand on the screen where its layout puts
// them (in twips), the start button over them. The kana line is off here; with it on,
// the guide moves down (KanaLineScreenTest).
TEST_F(PlayScreenTest, TextsStandWhereTheLayoutPutsThem)
{
    g.kanaLine = 0;
    PlayScreen &play = open();
    const struct
    {
        const char *name;
        int top;
    } lines[] = {{"Label1", 120}, {"Label2", 720}, {"Label4", 720}};
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        const auto *label = child<QLabel>(line.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(QRect(label->mapTo(&play, QPoint(0, 0)), label->size()), Twips::rect(120, line.top, 8175, 495, &play));
        EXPECT_FALSE(label->isVisible());
    }
    auto *start = child<QPushButton>("StartBtn");
    EXPECT_EQ(play.childAt(start->geometry().center()), start);
    QTest::keyClick(&play, Qt::Key_Escape);
}

// A wrong key shows the next expected character in red for a moment.
TEST_F(PlayScreenTest, WrongKeyFlashesTheNextCharacterRed)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    PlayScreen &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    auto *flash = child<QLabel>("MissFlash");
    ASSERT_NE(flash, nullptr);
    QTest::keyClicks(&play, QStringLiteral("tu"));
    EXPECT_FALSE(flash->isVisible()); // accepted keys give no flash

    QTest::keyClicks(&play, QStringLiteral("q"));
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->text(), QStringLiteral("k"));
    EXPECT_EQ(flash->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const auto *guide = child<QLabel>("Label2");
    EXPECT_EQ(flash->x(), guide->x() + QFontMetrics(guide->font()).horizontalAdvance(QStringLiteral("tu")));
    EXPECT_EQ(child<QLabel>("Label4")->text(), QStringLiteral("tu")); // the typed part stays blue
    EXPECT_TRUE(QTest::qWaitFor([&] { return !flash->isVisible(); }, 2000));
    QTest::keyClick(&play, Qt::Key_Escape);
}

// Each miss underlines the character it missed; the line fades over 400 ms by the
// screen's clock, so that misses on neighbouring characters show together, and a
// new sentence starts without marks.
TEST_F(PlayScreenTest, MissesMarkTheirCharactersAndFade)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    qint64 nowMs = 0;
    PlayScreen &play = open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    start();
    ASSERT_TRUE(waitForPlay());
    auto *guide = screen->findChild<GuideWidget *>();
    ASSERT_NE(guide, nullptr);
    using Marks = std::vector<std::pair<int, double>>;
    const auto marks = [&](qint64 at) {
        Marks result;
        for (const GuideWidget::MissMark &mark : guide->missMarks(at))
            result.emplace_back(mark.index, mark.strength);
        return result;
    };
    EXPECT_TRUE(marks(nowMs).empty());
    EXPECT_FALSE(child<QWidget>("MissMarks")->isVisible());

    nowMs = 3000;
    QTest::keyClicks(&play, QStringLiteral("q"));
    nowMs = 3100;
    QTest::keyClicks(&play, QStringLiteral("q")); // the same character again: its mark starts anew
    QTest::keyClicks(&play, QStringLiteral("t"));
    nowMs = 3200;
    QTest::keyClicks(&play, QStringLiteral("x"));
    EXPECT_TRUE(child<QWidget>("MissMarks")->isVisible());
    EXPECT_EQ(marks(3200), (Marks{{0, 0.75}, {1, 1.0}}));
    EXPECT_EQ(marks(3400), (Marks{{0, 0.25}, {1, 0.5}}));
    EXPECT_EQ(marks(3500), (Marks{{1, 0.25}}));
    EXPECT_TRUE(marks(3600).empty());
    nowMs = 3600;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !child<QWidget>("MissMarks")->isVisible(); }, 2000));

    nowMs = 4000;
    QTest::keyClicks(&play, QStringLiteral("uq"));
    EXPECT_EQ(marks(4000), (Marks{{2, 1.0}}));
    QTest::keyClicks(&play, QStringLiteral("kinosabakuwoaruku"));
    EXPECT_EQ(text("Label1"), QStringLiteral("地図"));
    EXPECT_TRUE(marks(4000).empty());
    QTest::keyClick(&play, Qt::Key_Escape);
}


class PlayInfoScreenTest : public PlayScreenTest, public testing::WithParamInterface<int>
{
};

// The status strip stands under the screen's own area, which grows by the strip's
// height; turned off, the screen is as it was, with no strip at all. The controls
// stand in the same places either way.
TEST_P(PlayInfoScreenTest, StripAddsItsHeightAndMovesNothing)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    g.playInfo = 0;
    g.kanaLine = 0;
    PlayScreen &plain = open();
    const std::map<QString, QRect> places = controlPlaces(plain);
    const QSize plainSize = plain.size();
    EXPECT_EQ(plainSize, QSize(Twips::toPixels(8355, &plain), Twips::toPixels(1500, &plain)));
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("StatusStrip")), nullptr);
    EXPECT_EQ(places.at(QStringLiteral("StartBtn")), Twips::rect(3480, 480, 1215, 495, &plain));
    EXPECT_EQ(places.size(), 7u);

    g.playInfo = qint16(GetParam());
    PlayScreen &play = open();
    EXPECT_EQ(controlPlaces(play), places);
    const auto *strip = play.findChild<QWidget *>(QStringLiteral("StatusStrip"));
    if (GetParam() != 1) {
        EXPECT_EQ(play.size(), plainSize);
        EXPECT_EQ(strip, nullptr);
        return;
    }
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(play.width(), plainSize.width());
    EXPECT_EQ(play.height(), plainSize.height() + strip->height());
    EXPECT_EQ(strip->geometry(), QRect(0, plainSize.height(), plainSize.width(), strip->height()));
    for (const char *name : {"ElapsedLabel", "RecentSpeedLabel", "CourseSpeedLabel", "MissLabel", "SentenceLabel",
                             "ProgressBar"}) {
        const auto *part = strip->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(strip->rect().contains(part->geometry())) << name;
    }
}

// On, off, and a value other than 1, which leaves the strip off as well.
INSTANTIATE_TEST_SUITE_P(Table, PlayInfoScreenTest, testing::Values(1, 0, 2));

// The strip follows the course: a key before "GO!!" shows as a miss at once, the clock
// and the speeds move with the sentence check, the sentence and the bar with the keys.
TEST_F(PlayScreenTest, StripShowsTheCourseSoFar)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    qint64 nowMs = 0;
    PlayScreen &play = open({[&] { return nowMs; }, {}, {}, {}, {}, {}});
    const auto label = [&](const char *name) { return text(name); };
    EXPECT_EQ(label("ElapsedLabel"), QStringLiteral("0:00.0"));
    EXPECT_EQ(label("MissLabel"), QStringLiteral("ミス 0"));
    EXPECT_EQ(label("SentenceLabel"), QStringLiteral("- / -"));

    start();
    QTest::keyClicks(&play, QStringLiteral("x"));
    EXPECT_EQ(label("MissLabel"), QStringLiteral("ミス 1"));
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(label("SentenceLabel"), QStringLiteral("1 / 2"));

    nowMs = 1000;
    QTest::keyClicks(&play, QStringLiteral("tukinosabakuwoaruk")); // 18 of the course's 23 characters
    EXPECT_EQ(child<QProgressBar>("ProgressBar")->value(), 18 * 1000 / 23);
    nowMs = 65300;
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("ElapsedLabel") == QStringLiteral("1:05.3"); }, 2000));
    EXPECT_EQ(label("RecentSpeedLabel"), QStringLiteral("直近 0.0 打/秒")); // nothing in the last 10 s
    EXPECT_EQ(label("CourseSpeedLabel"), QStringLiteral("平均 0.3 打/秒")); // 19 keys in 65.3 s
    QTest::keyClicks(&play, QStringLiteral("u"));
    EXPECT_EQ(label("SentenceLabel"), QStringLiteral("2 / 2"));
    // The speeds follow at the next tick of the sentence check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("RecentSpeedLabel") == QStringLiteral("直近 0.1 打/秒"); }, 2000));
    QTest::keyClick(&play, Qt::Key_Escape);
}

// The screen with the kana line and the strip off is the prescribed one: every
// control of its layout in its place, in a window of the prescribed size.
TEST_F(PlayScreenTest, BothSwitchesOffGiveThePrescribedScreen)
{
    g.kanaLine = 0;
    g.playInfo = 0;
    PlayScreen &play = open();
    EXPECT_EQ(play.objectName(), QStringLiteral("Main"));
    EXPECT_EQ(play.size(), QSize(Twips::toPixels(8355, &play), Twips::toPixels(1500, &play)));
    const struct
    {
        const char *name;
        QRect place;
    } controls[] = {{"StartBtn", Twips::rect(3480, 480, 1215, 495, &play)},
                    {"Label1", Twips::rect(120, 120, 8175, 495, &play)},
                    {"Label2", Twips::rect(120, 720, 8175, 495, &play)},
                    {"Label4", Twips::rect(120, 720, 8175, 495, &play)}};
    for (const auto &control : controls) {
        SCOPED_TRACE(control.name);
        const auto *widget = child<QWidget>(control.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(QRect(widget->mapTo(&play, QPoint(0, 0)), widget->size()), control.place);
    }
    EXPECT_NE(child<QLabel>("Label3"), nullptr);
    for (const char *timer : {"Timer1", "Timer2", "Timer3", "Timer4"})
        EXPECT_NE(child<QTimer>(timer), nullptr) << timer;
    EXPECT_EQ(child<QWidget>("KanaLine"), nullptr);
    EXPECT_EQ(child<QWidget>("StatusStrip"), nullptr);
    QTest::keyClick(&play, Qt::Key_Escape);
}

struct KanaLineLayoutCase
{
    const char *name;
    qint16 kanaLine;
    qint16 playInfo;
};

class KanaLineScreenTest : public PlayScreenTest, public testing::WithParamInterface<KanaLineLayoutCase>
{
};

// With the kana line on, it takes a band of its own between the sentence and the
// guide: the window grows by the band, the sentence and the start button stay, and the
// guide, the count-down sign, フライング and the strip move down by it. A value other
// than 1 leaves the line off and the screen as it is without it.
TEST_P(KanaLineScreenTest, BandMovesTheGuideAndWhatStandsUnderIt)
{
    const KanaLineLayoutCase &c = GetParam();
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    const auto placesOf = [](const QWidget &screen) {
        std::map<QString, QRect> places;
        for (const char *name : {"StartBtn", "Label1", "Label2", "Label4", "Guide", "CountDownSign", "FalseStartSign",
                                 "StatusStrip"}) {
            if (const auto *control = screen.findChild<QWidget *>(QLatin1String(name)))
                places[QLatin1String(name)] = QRect(control->mapTo(&screen, QPoint(0, 0)), control->size());
        }
        return places;
    };
    g.playInfo = c.playInfo;
    g.kanaLine = 0;
    const std::map<QString, QRect> plain = placesOf(open());
    const QSize plainSize = screen->size();

    g.kanaLine = c.kanaLine;
    PlayScreen &play = open();
    const bool on = c.kanaLine == 1;
    const int band = on ? Twips::toPixels(GuideWidget::kKanaBandTwips, &play) : 0;
    EXPECT_EQ(play.size(), QSize(plainSize.width(), plainSize.height() + band));
    std::map<QString, QRect> expected = plain;
    for (const char *moved : {"Label2", "Label4", "CountDownSign", "FalseStartSign", "StatusStrip"}) {
        if (expected.contains(QLatin1String(moved)))
            expected[QLatin1String(moved)].translate(0, band);
    }
    expected[QStringLiteral("Guide")].setHeight(plain.at(QStringLiteral("Guide")).height() + band);
    EXPECT_EQ(placesOf(play), expected);

    const auto *line = child<KanaLine>("KanaLine");
    if (!on) {
        EXPECT_EQ(line, nullptr);
        return;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    const QRect place(line->mapTo(&play, QPoint(0, 0)), line->size());
    const QRect sentence = expected.at(QStringLiteral("Label1"));
    const QRect guide = expected.at(QStringLiteral("Label2"));
    EXPECT_EQ(place.left(), sentence.left());
    EXPECT_EQ(place.width(), sentence.width());
    EXPECT_GT(place.top(), sentence.bottom());
    EXPECT_LT(place.bottom(), guide.top());
}

INSTANTIATE_TEST_SUITE_P(Table, KanaLineScreenTest,
                         testing::Values(KanaLineLayoutCase{"OnWithStrip", 1, 1},
                                         KanaLineLayoutCase{"OnWithoutStrip", 1, 0},
                                         KanaLineLayoutCase{"OtherValueIsOff", 2, 1}),
                         caseName);

// The kana line shows nothing before "GO!!", then the reading of the guide as it
// stands; a unit turns grey once its whole spelling is typed, also when the player's
// spelling rewrote the guide, and a wrong key changes nothing.
TEST_F(PlayScreenTest, KanaLineReadsTheGuideAndDimsWhatIsTyped)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    PlayScreen &play = open();
    const auto *line = child<KanaLine>("KanaLine");
    ASSERT_NE(line, nullptr);
    const auto shown = [line] { return line->reading().left(line->typedLength()) + u'|' + line->reading().mid(line->typedLength()); };
    start();
    QTest::keyClicks(&play, QStringLiteral("x"));
    EXPECT_FALSE(line->isVisible());
    ASSERT_TRUE(waitForPlay());
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(shown(), QStringLiteral("|つきのさばくをあるく"));

    const struct
    {
        const char *keys;
        const char16_t *shown;
    } steps[] = {
        {"ts", u"|つきのさばくをあるく"},  // respelled to tsu, not typed whole yet
        {"u", u"つ|きのさばくをあるく"},
        {"q", u"つ|きのさばくをあるく"},   // a wrong key
        {"kinosabakuwoaruk", u"つきのさばくをある|く"},
        {"u", u"|ちず"},                  // the next sentence
        {"chi", u"ち|ず"},
    };
    for (const auto &step : steps) {
        QTest::keyClicks(&play, QString::fromLatin1(step.keys));
        EXPECT_EQ(shown(), QString::fromUtf16(step.shown)) << step.keys;
    }
    EXPECT_EQ(text("Label2"), QStringLiteral("chizu"));
    QTest::keyClick(&play, Qt::Key_Escape);
}

// The typed kana are drawn grey, the rest in the ordinary, dark colour.
TEST_F(PlayScreenTest, KanaLineDrawsTheTypedKanaDimmed)
{
    folder.writeCourse(QStringLiteral("normal"), kCourse);
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    PlayScreen &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    QTest::keyClicks(&play, QStringLiteral("tukino"));
    auto *line = child<KanaLine>("KanaLine");
    ASSERT_EQ(line->typedLength(), 3);
    const QImage image = line->grab().toImage();
    const int split = QFontMetrics(line->font()).horizontalAdvance(line->reading().left(3)) * image.width() / line->width();
    // The darkest pixel on each side of the typed part's end.
    const auto darkest = [&image](int from, int to) {
        int least = 255;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    EXPECT_GE(darkest(0, split), qGray(KanaLine::typedColour().rgb()) - 10);
    EXPECT_LT(darkest(split, image.width()), 100);
    QTest::keyClick(&play, Qt::Key_Escape);
}

// A reading too long for the line keeps only its last few typed kana, so that what is
// left to type comes first, drawn somewhat smaller and cut at the end; a short one is
// drawn whole at the full size.
TEST_F(PlayScreenTest, LongKanaLineShowsWhatIsLeftFirst)
{
    const QString longRomaji = QStringLiteral("ka").repeated(100);
    folder.writeCourse(QStringLiteral("normal"), QStringLiteral("蚊,ka\r\n長,%1\r\n終わり\r\n").arg(longRomaji));
    useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    PlayScreen &play = open();
    start();
    ASSERT_TRUE(waitForPlay());
    const auto *line = child<KanaLine>("KanaLine");
    EXPECT_EQ(line->view().rest, QStringLiteral("か"));
    EXPECT_EQ(line->view().font.pointSizeF(), 12);
    QTest::keyClicks(&play, QStringLiteral("ka"));
    ASSERT_EQ(line->reading(), QStringLiteral("か").repeated(100));

    const auto expectFits = [line] {
        const KanaLine::View view = line->view();
        const QFontMetricsF metrics(view.font);
        EXPECT_LE(metrics.horizontalAdvance(view.typed) + metrics.horizontalAdvance(view.rest), line->width());
        EXPECT_GE(view.font.pointSizeF(), 12 * 0.75);
        return view;
    };
    KanaLine::View view = expectFits();
    EXPECT_EQ(view.typed, QString());
    EXPECT_TRUE(view.rest.startsWith(QStringLiteral("かかか")));
    EXPECT_TRUE(view.rest.endsWith(QStringLiteral("…")));

    QTest::keyClicks(&play, QStringLiteral("ka").repeated(10));
    view = expectFits();
    EXPECT_EQ(view.typed, QStringLiteral("…かかか"));
    EXPECT_TRUE(view.rest.startsWith(QStringLiteral("かかか")));
    QTest::keyClick(&play, Qt::Key_Escape);
}

// --- The ghost ---

// The best run of kCourse as the history gives it: its first key a second after "GO!!"
// and a key every 100 ms; "tizu" up as the first sentence ends, its first key 300 ms
// after. Its keys: "tukinosabakuwoaruku" at 1000 … 2800 ms, "tizu" at 3100 … 3400 ms.
History::RunRecord bestOfTheCourse()
{
    History::RunRecord run = RunBuilder()
                                 .sentence(1000)
                                 .unit(QStringLiteral("月の砂漠を歩く"), QStringLiteral("tukinosabakuwoaruku"), 100)
                                 .sentence(300)
                                 .unit(QStringLiteral("地図"), QStringLiteral("tizu"), 100)
                                 .finished(40)
                                 .build();
    run.time = 340;
    return run;
}

class GhostScreenTest : public PlayScreenTest
{
protected:
    void SetUp() override
    {
        PlayScreenTest::SetUp();
        folder.writeCourse(QStringLiteral("normal"), kCourse);
        useSettings(false, QStringLiteral("http://127.0.0.1:1"));
    }

    PlayScreen::Services services(std::optional<History::RunRecord> best)
    {
        PlayScreen::Services s{[this] { return nowMs; }, {}, {}, {}, {}, {}};
        s.bestRun = [this, best](const QString &course, quint32 crc) {
            asked.append(QStringLiteral("%1 %2").arg(course).arg(crc, 8, 16, QLatin1Char('0')));
            return best;
        };
        return s;
    }

    GuideWidget *guide() const { return child<GuideWidget>("Guide"); }

    // The sentence check's tick at this moment.
    void tickAt(qint64 ms)
    {
        nowMs = ms;
        ASSERT_TRUE(QMetaObject::invokeMethod(child<QTimer>("Timer1"), "timeout", Qt::DirectConnection));
    }

    qint64 nowMs = 0;
    QStringList asked;
};

// The ghost runs the best of the course against the player: its mark under the
// character it has reached while both type one sentence, a hint when it is a sentence
// away, and the result's line at the end.
TEST_F(GhostScreenTest, RacesTheBestRunOfTheCourse)
{
    ModalDriver driver;
    QString ghostLine;
    driver.onResult = [&](QWidget *result) {
        auto *line = result->findChild<QLabel *>(QStringLiteral("GhostLbl"));
        ghostLine = line && line->isVisible() ? line->text() : QStringLiteral("(none)");
    };
    PlayScreen &play = open(services(bestOfTheCourse()));
    start();
    ASSERT_TRUE(waitForPlay());
    ASSERT_TRUE(play.ghost());
    EXPECT_EQ(asked, QStringList{QStringLiteral("normal %1").arg(play.course().fileCrc(), 8, 16, QLatin1Char('0'))});

    auto *marker = child<QWidget>("GhostMarker");
    auto *hint = child<QLabel>("GhostHint");
    auto *guideLabel = child<QLabel>("Label2");
    ASSERT_TRUE(marker && hint && guideLabel);
    // Under the guide and the typed text: their characters are drawn over the mark.
    const QObjectList layers = guide()->children();
    EXPECT_LT(layers.indexOf(marker), layers.indexOf(guideLabel));
    EXPECT_LT(layers.indexOf(marker), layers.indexOf(child<QLabel>("Label4")));
    EXPECT_LT(layers.indexOf(hint), layers.indexOf(guideLabel));

    tickAt(1250); // "t", "u" and "k" typed by the ghost
    EXPECT_EQ(guide()->ghostMark(), (GhostMark{GhostMark::Kind::Here, 3, 0}));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_FALSE(hint->isVisible());
    const QFontMetrics metrics(guideLabel->font());
    const QRect mark = guide()->ghostMarkRect();
    EXPECT_EQ(mark.left(), guideLabel->x() + metrics.horizontalAdvance(QStringLiteral("tuk")));
    // Under the characters' baseline and descenders, not across them.
    const int baseline = guideLabel->y() + (guideLabel->height() - metrics.height()) / 2 + metrics.ascent();
    EXPECT_GT(mark.top(), baseline + metrics.descent() - 1);
    EXPECT_TRUE(marker->geometry().contains(mark));

    // The player is quicker: the ghost is a sentence behind, which the hint says.
    QTest::keyClicks(&play, QStringLiteral("tukinosabakuwoaruku"));
    ASSERT_EQ(text("Label1"), QStringLiteral("地図"));
    EXPECT_EQ(guide()->ghostMark(), (GhostMark{GhostMark::Kind::Behind, 0, 1}));
    EXPECT_FALSE(marker->isVisible());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("ゴースト 1 文後ろ"));

    tickAt(3350); // the ghost has caught up: "t", "i" and "z" of "tizu"
    EXPECT_EQ(guide()->ghostMark(), (GhostMark{GhostMark::Kind::Here, 3, 0}));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_FALSE(hint->isVisible());

    tickAt(3450);
    EXPECT_EQ(guide()->ghostMark().kind, GhostMark::Kind::Finished);
    EXPECT_EQ(hint->text(), QStringLiteral("ゴーストはゴール済み"));

    nowMs = 3500;
    QTest::keyClicks(&play, QStringLiteral("tizu"));
    ASSERT_TRUE(waitForClose());
    // The title counter is the course's own, ghost or not.
    EXPECT_EQ(play.windowTitle(), QStringLiteral("Sorakey - 2/2"));
    EXPECT_EQ(g.evaluatedTime, 350);
    EXPECT_EQ(ghostLine, QStringLiteral("ゴーストより 0.1 秒遅れてゴール"));
}

// A ranking entry's run chosen to race stands in for the best of the history, and
// runs even with the switch off: the player asked for it.
TEST_F(GhostScreenTest, RivalChosenFromTheRankingRacesInsteadOfTheBest)
{
    g.ghost = 0;
    const std::optional<Ghost> rival = Ghost::fromReplay(
        R"({"name":"そら","course":"normal","totalMs":900,"sentences":[{},{}],"keys":[[100,0,1],[200,0,2]]})");
    ASSERT_TRUE(rival);
    PlayScreen &play = open(services(bestOfTheCourse()));
    play.raceAgainst(*rival);
    start();
    ASSERT_TRUE(waitForPlay());
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(play.ghost());
    EXPECT_EQ(play.ghost()->time(), 90);
    tickAt(150); // one character of its two of the first sentence
    EXPECT_EQ(guide()->ghostMark(), (GhostMark{GhostMark::Kind::Here, 10, 0})); // 1/2 of "tukinosabakuwoaruku"
    QTest::keyClick(&play, Qt::Key_Escape);
}

struct NoGhostCase
{
    const char *name;
    qint16 setting;   // the Ghost switch
    bool hasBest;     // the history has a completed run
    bool askExpected; // whether the history is asked at all
};

class NoGhost : public GhostScreenTest, public testing::WithParamInterface<NoGhostCase>
{
};

// Without a best, or with the switch off, nothing of a ghost shows, and the result has
// no ghost line.
TEST_P(NoGhost, ShowsNothingOfAGhost)
{
    const NoGhostCase &c = GetParam();
    g.ghost = c.setting;
    ModalDriver driver;
    QString ghostLine;
    driver.onResult = [&](QWidget *result) {
        auto *line = result->findChild<QLabel *>(QStringLiteral("GhostLbl"));
        ghostLine = line && line->isVisible() ? line->text() : QStringLiteral("(none)");
    };
    PlayScreen &play = open(services(c.hasBest ? std::optional(bestOfTheCourse()) : std::nullopt));
    start();
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(asked.size(), c.askExpected ? 1 : 0);
    EXPECT_FALSE(play.ghost());
    tickAt(1250);
    EXPECT_EQ(guide()->ghostMark().kind, GhostMark::Kind::Hidden);
    EXPECT_FALSE(child<QWidget>("GhostMarker")->isVisible());
    EXPECT_FALSE(child<QWidget>("GhostHint")->isVisible());
    QTest::keyClicks(&play, QStringLiteral("tukinosabakuwoarukutizu"));
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(ghostLine, QStringLiteral("(none)"));
}

INSTANTIATE_TEST_SUITE_P(Table, NoGhost,
                         testing::Values(NoGhostCase{"NoBestYet", 1, false, true},
                                         NoGhostCase{"SwitchedOff", 0, true, false},
                                         NoGhostCase{"OtherValueIsOff", 2, true, false}),
                         caseName);

} // namespace
