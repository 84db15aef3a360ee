#include "app/menuscreen.h"
#include "history/historystore.h"
#include "history/runbuilder.h"
#include "history/statisticssources.h"
#include "history/statisticswindow.h"
#include "platform/twips.h"
#include "results/evaluation.h"
#include "results/resultscreen.h"
#include "screens/recordingaudio.h"
#include "screens/screentesting.h"
#include "statisticssamples.h"
#include "support/casename.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The ways into the statistics window: the menu's button and the result screen's, the
// practice course they start, and the game's own history behind them.
namespace {

using namespace ScreenTesting;
using namespace StatisticsSamples;

QByteArray shipped(const char *course)
{
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/") + QLatin1String(course) + QStringLiteral(".txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The menu with the statistics window over fake sources; notes the courses started.
class MenuStatisticsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.writeSettings(QStringLiteral("[Setting]\r\n"));
        fake.loaded = {sampleAnalysis(), QString()};
        fake.practicePath = folder.write(QStringLiteral("data/practice.txt"), "練習,renshuu\r\n終わり\r\n");
        driver.onModal = [this](QWidget *modal) {
            if (auto *window = qobject_cast<StatisticsWindow *>(modal)) {
                windowsSeen.append(window->message().isEmpty() ? window->weakestLines().value(0) : window->message());
                if (onStatistics)
                    onStatistics(window);
                else
                    window->reject();
                return true;
            }
            if (modal->objectName() == QLatin1String("Main")) {
                playedCourses.append(g.strCourse + QLatin1Char('|') + g.strFilePath);
                if (onPlay)
                    onPlay();
                static_cast<QDialog *>(modal)->reject();
                return true;
            }
            return false;
        };
        menu = std::make_unique<MenuScreen>(g, GameFiles(folder.path()), audio);
        menu->setStatisticsSources(fake.sources());
        menu->startUp();
        menu->show();
        menu->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
    }

    QWidget *widget(const char *name) const { return menu->findChild<QWidget *>(QLatin1String(name)); }

    ProgramFolder folder;
    Globals g;
    RecordingAudio audio;
    FakeSources fake;
    ModalDriver driver;
    std::function<void(StatisticsWindow *)> onStatistics;
    std::function<void()> onPlay;
    QStringList windowsSeen;
    QStringList playedCourses;
    std::unique_ptr<MenuScreen> menu;
};

// The nine buttons, the logo, the version, the credit and the info line stand where they
// always stood; the new button overlaps none of the controls that answer.
TEST_F(MenuStatisticsTest, ButtonLeavesTheMenuAsItWas)
{
    const struct
    {
        const char *name;
        int left, top, width, height;
    } places[] = {
        {"NormalBtn", 240, 1800, 2295, 855}, {"SpecialBtn", 2640, 1800, 2295, 855}, {"ApplyBtn", 5040, 1800, 2295, 855},
        {"ManiaBtn", 240, 2760, 2295, 855},  {"FileBtn", 2640, 2760, 2295, 855},    {"AboutBtn", 5040, 2760, 2295, 855},
        {"RankingBtn", 240, 3720, 2295, 855}, {"SettingBtn", 2640, 3720, 2295, 855}, {"ExitBtn", 5040, 3720, 2295, 855},
        {"Image1", 120, 120, 7185, 885},     {"Label1", 240, 1080, 1695, 615},      {"Image2", 4920, 1200, 2280, 345},
        {"InfoLbl", 240, 4680, 7095, 615},
    };
    const QWidget *statistics = widget("StatsBtn");
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_TRUE(menu->rect().contains(statistics->geometry()));
    EXPECT_EQ(menu->size(), QSize(Twips::toPixels(7545, menu.get()), Twips::toPixels(5340, menu.get())));
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        const QRect prescribed = Twips::rect(place.left, place.top, place.width, place.height, menu.get());
        EXPECT_EQ(widget(place.name)->geometry(), prescribed);
        if (QLatin1String(place.name) != QLatin1String("InfoLbl")) {
            EXPECT_FALSE(statistics->geometry().intersects(prescribed));
        }
    }
    // Over the info line, it stays clear of the text of a one-line description.
    const auto *info = menu->findChild<QLabel *>(QStringLiteral("InfoLbl"));
    EXPECT_GE(statistics->geometry().top(), info->geometry().top() + info->fontMetrics().lineSpacing());
    EXPECT_EQ(fake.loads, 0); // nothing read before the window opens
}

// Opened by a click, or by Tab to the button and Space; the info line tells what it does;
// up leads back to the grid and Escape still ends the game.
TEST_F(MenuStatisticsTest, OpensByMouseAndKeyboard)
{
    QTest::mouseClick(widget("StatsBtn"), Qt::LeftButton);
    ASSERT_EQ(windowsSeen.size(), 1);
    EXPECT_TRUE(windowsSeen[0].startsWith(QStringLiteral("1. 「つ」")));
    EXPECT_EQ(fake.loads, 1);

    menu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
    widget("ExitBtn")->setFocus();
    QTest::keyClick(widget("ExitBtn"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), widget("StatsBtn"));
    EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("InfoLbl"))->text(), StatisticsWindow::kDescription);
    QTest::keyClick(widget("StatsBtn"), Qt::Key_Space);
    EXPECT_EQ(windowsSeen.size(), 2);
    EXPECT_EQ(fake.loads, 2);
    menu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));

    QTest::keyClick(widget("StatsBtn"), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), widget("StatsBtn"));
    QTest::keyClick(widget("StatsBtn"), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), widget("ExitBtn"));
    QTest::keyClick(widget("ExitBtn"), Qt::Key_Tab);
    QTest::keyClick(widget("StatsBtn"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), widget("DailyBtn")); // the daily-play button beside it
    QTest::keyClick(widget("DailyBtn"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), widget("NormalBtn")); // round again
    widget("StatsBtn")->setFocus();
    QTest::keyClick(widget("StatsBtn"), Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(playedCourses.isEmpty());
}

// 苦手克服コース in the window from the menu: the practice file plays as FILE does.
TEST_F(MenuStatisticsTest, PracticeCourseStartsAsAFileCourse)
{
    onStatistics = [](StatisticsWindow *window) { child<QPushButton>(window, "PracticeBtn")->click(); };
    g.strCourse = QStringLiteral("normal");
    QTest::mouseClick(widget("StatsBtn"), Qt::LeftButton);
    EXPECT_EQ(fake.composedFrom, QStringList{QStringLiteral("つ")});
    EXPECT_EQ(playedCourses, QStringList{QStringLiteral("file|") + fake.practicePath});
    EXPECT_EQ(g.strCourse, QStringLiteral("file"));
    EXPECT_EQ(g.strFilePath, fake.practicePath);
}

struct GhostRaceCase
{
    const char *name;
    const char *replay;  // the server's answer; nullptr when none came
    const char *course;  // the course started; nullptr for none
    const char16_t *status; // the window's line after the choice; nullptr when it closed
};

class MenuGhostRace : public MenuStatisticsTest, public testing::WithParamInterface<GhostRaceCase>
{
};

// 「ゴーストと対戦」 asks for the ranking entry's number, fetches its run and races it on
// its course; a run that cannot be had, or one of no built-in course, is told in the window.
TEST_P(MenuGhostRace, RacesTheEntrysRunOnItsCourse)
{
    const GhostRaceCase &c = GetParam();
    folder.write(QStringLiteral("data/normal.txt"), shipped("normal"));
    if (c.replay)
        fake.replay = QByteArray(c.replay);
    // The prompt opens inside the driver's own handling of the window: it is answered
    // from its own event loop.
    QString asked;
    std::function<void()> answer = [&] {
        auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!ask) {
            QTimer::singleShot(10, answer);
            return;
        }
        asked = ask->objectName();
        ask->setIntValue(7);
        ask->accept();
    };
    QString status;
    onStatistics = [&](StatisticsWindow *window) {
        auto *button = child<QPushButton>(window, "GhostRaceBtn");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), StatisticsWindow::kGhostRaceCaption);
        QTimer::singleShot(0, answer);
        button->click();
        EXPECT_EQ(asked, QStringLiteral("GhostRaceAsk"));
        status = child<QLabel>(window, "PracticeLbl")->text();
        if (window->isVisible())
            window->reject();
    };
    std::optional<int> rivalSentences;
    onPlay = [&] {
        const auto *screen = menu->findChild<PlayScreen *>();
        if (screen && screen->rival())
            rivalSentences = screen->rival()->sentenceCount();
    };
    QTest::mouseClick(widget("StatsBtn"), Qt::LeftButton);
    EXPECT_EQ(fake.replaysAsked, QList<qint64>{7});
    if (c.course) {
        EXPECT_EQ(playedCourses, QStringList{QLatin1String(c.course) + QLatin1Char('|')});
        EXPECT_EQ(rivalSentences, 2);
    } else {
        EXPECT_TRUE(playedCourses.isEmpty());
        EXPECT_EQ(status, QString::fromUtf16(c.status));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuGhostRace,
    testing::Values(
        GhostRaceCase{"BuiltInCourse",
                      R"({"name":"そら","course":"normal","totalMs":900,"sentences":[{},{}],)"
                      R"("keys":[[100,0,1],[200,0,2],[300,1,1]]})",
                      "normal", nullptr},
        GhostRaceCase{"NoAnswer", nullptr, nullptr, u"記録 7 のリプレイを取得できませんでした"},
        GhostRaceCase{"NotARun", R"({"error":"no such result"})", nullptr, u"記録 7 のリプレイを取得できませんでした"},
        GhostRaceCase{"PlayersOwnFile", R"({"name":"そら","course":"file","totalMs":900,"sentences":[{}],"keys":[]})",
                      nullptr, u"記録 7 は組み込みのコースの記録ではありません"}),
    caseName);

// Asked for from the result screen, the practice course starts once the play screen
// that showed it has closed.
TEST_F(MenuStatisticsTest, PracticeAskedForAfterACourseStartsNext)
{
    folder.write(QStringLiteral("data/normal.txt"), shipped("normal"));
    int plays = 0;
    onPlay = [&] {
        if (++plays == 1)
            g.practiceCourseRequested = fake.practicePath;
    };
    QTest::mouseClick(widget("NormalBtn"), Qt::LeftButton);
    EXPECT_EQ(playedCourses,
              (QStringList{QStringLiteral("normal|"), QStringLiteral("file|") + fake.practicePath}));
    EXPECT_TRUE(g.practiceCourseRequested.isEmpty());
    EXPECT_TRUE(driver.messagesSeen.isEmpty());
}

// The result screen with the statistics window over fake sources.
class ResultStatisticsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g.strCourse = QStringLiteral("normal");
        g.intNetRanking = 0;
        g.intAllType = 100;
        g.intDiffType = 4;
        g.lngTime = 2000;
        g.strIniPath = folder.file(QStringLiteral("setting.ini"));
        evaluateCourse(g);
        fake.loaded = {sampleAnalysis(), QString()};
        fake.practicePath = QStringLiteral("/games/sorakey/data/practice.txt");
    }

    ProgramFolder folder;
    Globals g;
    FakeSources fake;
};

// The button stands beside the picture, clear of every other control, which keep the
// places they have without it; it opens the window once OK is on.
TEST_F(ResultStatisticsTest, ButtonLeavesTheScreenAsItWasAndOpensTheWindow)
{
    ResultScreen screen(g, GameFiles(folder.path()), nullptr, {}, fake.sources());
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *statistics = child<QPushButton>(&screen, "StatsBtn");
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_NE(statistics, nullptr);
    EXPECT_FALSE(statistics->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    EXPECT_TRUE(statistics->isEnabled());
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_TRUE(screen.rect().contains(statistics->geometry()));

    // Where the others stand: the buttons at the window's right, the texts and the
    // picture at their places.
    const auto fromRight = [&](int left) { return screen.width() - Twips::toPixels(9705 - left, &screen); };
    const QSize buttonSize(Twips::toPixels(1215, &screen), Twips::toPixels(495, &screen));
    EXPECT_EQ(ok->geometry(), QRect(QPoint(fromRight(8400), Twips::toPixels(120, &screen)), buttonSize));
    EXPECT_EQ(child<QPushButton>(&screen, "RegistBtn")->geometry(),
              QRect(QPoint(fromRight(7080), Twips::toPixels(120, &screen)), buttonSize));
    EXPECT_EQ(child<QLabel>(&screen, "Image1")->geometry(), Twips::rect(120, 120, 1440, 735, &screen));
    EXPECT_EQ(child<QLabel>(&screen, "Label1")->geometry().topLeft(), Twips::rect(120, 840, 0, 0, &screen).topLeft());
    for (const char *name : {"OkBtn", "RegistBtn", "Image1", "Label1", "Label2"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(statistics->geometry().intersects(child<QWidget>(&screen, name)->geometry()));
    }
    EXPECT_EQ(fake.loads, 0);

    ModalDriver driver;
    int seen = 0;
    driver.onModal = [&](QWidget *modal) {
        if (auto *window = qobject_cast<StatisticsWindow *>(modal)) {
            ++seen;
            window->reject();
            return true;
        }
        return false;
    };
    QTest::mouseClick(statistics, Qt::LeftButton);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(fake.loads, 1);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(g.practiceCourseRequested.isEmpty());
}

// 苦手克服コース from the result screen closes it and leaves the course to the menu.
TEST_F(ResultStatisticsTest, PracticeClosesTheResultScreenForTheMenu)
{
    ResultScreen screen(g, GameFiles(folder.path()), nullptr, {}, fake.sources());
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *statistics = child<QPushButton>(&screen, "StatsBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return statistics->isEnabled(); }, 5000));
    ModalDriver driver;
    driver.onModal = [](QWidget *modal) {
        if (auto *window = qobject_cast<StatisticsWindow *>(modal)) {
            child<QPushButton>(window, "PracticeBtn")->click();
            return true;
        }
        return false;
    };
    QTest::mouseClick(statistics, Qt::LeftButton);
    EXPECT_EQ(fake.composedFrom, QStringList{QStringLiteral("つ")});
    EXPECT_EQ(g.practiceCourseRequested, fake.practicePath);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), QDialog::Accepted);
}

// The game's own sources: history.db beside setting.ini, analysed when the window
// opens, and the practice course written from the word bank into the data folder.
class GameSourcesTest : public testing::Test
{
protected:
    GameFiles files() const { return GameFiles(folder.path()); }

    ProgramFolder folder;
};

TEST_F(GameSourcesTest, NoHistoryYetIsTheFriendlyMessage)
{
    StatisticsWindow window(StatisticsSources::forGame(files()));
    EXPECT_EQ(window.message(), StatisticsWindow::kEmptyHistory);
}

TEST_F(GameSourcesTest, UnreadableHistorySaysWhy)
{
    folder.write(QStringLiteral("history.db"), QByteArray(4096, 'x'));
    const StatisticsWindow::Loaded loaded = StatisticsSources::forGame(files()).load();
    EXPECT_FALSE(loaded.analysis.has_value());
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("history.db"))) << loaded.error.toStdString();
    StatisticsWindow window(StatisticsSources::forGame(files()));
    EXPECT_EQ(window.message(), StatisticsWindow::kUnreadableHistory.arg(loaded.error));
}

TEST_F(GameSourcesTest, StoredRunsAreAnalysedAndMakeAPracticeCourse)
{
    QFile bank(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/words.txt"));
    ASSERT_TRUE(bank.open(QIODevice::ReadOnly));
    folder.write(QStringLiteral("data/words.txt"), bank.readAll());
    {
        History::HistoryStore store(files().history());
        const QDateTime start(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC);
        for (int run = 0; run < 3; ++run) {
            RunBuilder builder;
            builder.sentence()
                .repeat(15, QStringLiteral("つ"), QStringLiteral("tsu"), 400, {{1, u'y'}})
                .repeat(15, QStringLiteral("か"), QStringLiteral("ka"), 150)
                .repeat(15, QStringLiteral("し"), QStringLiteral("shi"), 160)
                .finished(float(100 + run), start.addDays(run));
            ASSERT_TRUE(store.addRun(builder.build()).has_value()) << store.error().toStdString();
        }
    }
    StatisticsWindow window(StatisticsSources::forGame(files()));
    EXPECT_TRUE(window.message().isEmpty());
    ASSERT_FALSE(window.weakestLines().isEmpty());
    EXPECT_TRUE(window.weakestLines().front().startsWith(QStringLiteral("1. 「つ」")));
    ASSERT_FALSE(window.confusionLines().isEmpty());
    EXPECT_TRUE(window.confusionLines().front().contains(QStringLiteral("つ")));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    child<QPushButton>(&window, "PracticeBtn")->click();
    EXPECT_EQ(window.practiceCourse(), files().practiceCourse());
    QFile course(files().practiceCourse());
    ASSERT_TRUE(course.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(course.readAll()).contains(QStringLiteral("終わり")));
}


} // namespace
