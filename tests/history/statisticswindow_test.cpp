#include "app/menuscreen.h"
#include "history/kanatablewidget.h"
#include "history/keyboardwidget.h"
#include "history/historystore.h"
#include "history/progresschart.h"
#include "history/runbuilder.h"
#include "history/statisticssources.h"
#include "history/statisticswindow.h"
#include "platform/twips.h"
#include "results/evaluation.h"
#include "results/resultscreen.h"
#include "screens/recordingaudio.h"
#include "screens/screentesting.h"
#include "support/casename.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenTesting;

History::UnitFigures unitFigures(const char16_t *kana, double weakness, bool uncertain = false, int typed = 40)
{
    History::UnitFigures unit;
    unit.unit = QString::fromUtf16(kana);
    unit.isKana = true;
    unit.typed = typed;
    unit.misses = int(weakness);
    unit.missRate = double(unit.misses) / typed;
    unit.smoothedMissRate = unit.missRate;
    unit.medianFirstKeyMs = 300;
    unit.medianThroughMs = 420;
    unit.slowness = 1.0 + weakness / 10;
    unit.weakness = weakness;
    unit.uncertain = uncertain;
    return unit;
}

History::KeyFigures keyFigures(char16_t key, double missRate, double slowness, bool uncertain = false)
{
    History::KeyFigures figures;
    figures.key = QChar(key);
    figures.typed = 100;
    figures.misses = int(missRate * 100);
    figures.missRate = missRate;
    figures.medianDelayMs = 200 * slowness;
    figures.slowness = slowness;
    figures.uncertain = uncertain;
    return figures;
}

History::Confusion confusion(const char16_t *unit, const char *spelling, int offset, char16_t typed, int count)
{
    History::Confusion c;
    c.unit = QString::fromUtf16(unit);
    c.spelling = QLatin1String(spelling);
    c.offset = offset;
    c.expected = c.spelling[offset];
    c.typed = QChar(typed);
    c.count = count;
    return c;
}

// Twelve kana the player is sure of, weakest first, and two typed too seldom to judge,
// one of them with the highest score of all; three keys and two courses.
History::Analysis sampleAnalysis()
{
    History::Analysis analysis;
    analysis.runs = 12;
    analysis.keys = 4000;
    const char16_t *ranked[] = {u"つ", u"ぬ", u"しゃ", u"ふ", u"ち", u"を", u"ざ", u"ん", u"っ", u"き", u"か", u"あ"};
    double weakness = 12;
    for (const char16_t *kana : ranked)
        analysis.units.push_back(unitFigures(kana, weakness--));
    analysis.units.push_back(unitFigures(u"ゑ", 1)); // rare: in no cell of the chart
    analysis.units.push_back(unitFigures(u"ぢゅ", 30, true, 3));
    analysis.units.push_back(unitFigures(u"ぴ", 25, true, 2));
    analysis.keyFigures = {keyFigures(u'a', 0.30, 0.9), keyFigures(u'k', 0.01, 2.0), keyFigures(u'j', 0.05, 1.0),
                           keyFigures(u'!', 0.20, 1.1), keyFigures(u'q', 0.9, 3.0, true)};
    analysis.confusions = {confusion(u"つ", "tsu", 1, u'y', 9), confusion(u"しゃ", "sha", 1, u'y', 5),
                           confusion(u"ふ", "fu", 0, u'h', 3)};
    const QDateTime start(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC);
    for (const char *course : {"normal", "file"}) {
        History::CourseProgress progress;
        progress.course = QLatin1String(course);
        for (int i = 0; i < 6; ++i) {
            History::CoursePoint point;
            point.runId = i;
            point.startedAt = start.addDays(i);
            point.point = float(100 + 20 * i);
            point.speed = float(3 + 0.2 * i);
            point.parcent = float(90 + i);
            point.personalBest = true;
            progress.points.push_back(point);
        }
        analysis.progress.push_back(progress);
    }
    return analysis;
}

// Sources that hand out an analysis and note what the window asked of them.
struct FakeSources
{
    StatisticsWindow::Loaded loaded;
    QString practicePath;
    QString practiceError;
    int loads = 0;
    QStringList composedFrom; // the weakest kana of each analysis the composer was given

    StatisticsWindow::Sources sources()
    {
        return {[this] {
                    ++loads;
                    return loaded;
                },
                [this](const History::Analysis &analysis) {
                    composedFrom.append(analysis.weakest(1).empty() ? QString() : analysis.weakest(1).front()->unit);
                    return StatisticsWindow::Practice{practicePath, practiceError};
                }};
    }
};

template<typename T>
T *child(const QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

struct EmptyCase
{
    const char *name;
    StatisticsWindow::Loaded loaded;
    QString expected;
};

class EmptyHistory : public testing::TestWithParam<EmptyCase>
{
};

// No runs, or a history that could not be read: a message that says so, and no charts.
TEST_P(EmptyHistory, ShowsAMessageAndNoCharts)
{
    FakeSources fake;
    fake.loaded = GetParam().loaded;
    StatisticsWindow window(fake.sources());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.message(), GetParam().expected);
    const auto *message = child<QLabel>(&window, "MessageLbl");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), GetParam().expected);
    EXPECT_EQ(window.findChild<ProgressChart *>(), nullptr);
    EXPECT_EQ(window.findChild<KanaTableWidget *>(), nullptr);
    EXPECT_FALSE(child<QPushButton>(&window, "PracticeBtn")->isEnabled());
    EXPECT_EQ(fake.loads, 1);
}

History::Analysis noRuns()
{
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, EmptyHistory,
    testing::Values(
        EmptyCase{"NoRuns", {noRuns(), QString()}, StatisticsWindow::kEmptyHistory},
        EmptyCase{"NothingLoaded", {std::nullopt, QString()}, StatisticsWindow::kEmptyHistory},
        EmptyCase{"StoreFailed",
                  {std::nullopt, QStringLiteral("/home/p/history.db: database is locked")},
                  StatisticsWindow::kUnreadableHistory.arg(QStringLiteral("/home/p/history.db: database is locked"))}),
    caseName);

class StatisticsWindowTest : public testing::Test
{
protected:
    void SetUp() override { fake.loaded = {sampleAnalysis(), QString()}; }

    std::unique_ptr<StatisticsWindow> open()
    {
        auto window = std::make_unique<StatisticsWindow>(fake.sources());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    FakeSources fake;
};

// The ten weakest, in order, with none of those too seldom typed to judge; every
// confusion as a sentence.
TEST_F(StatisticsWindowTest, WeakestKanaAndConfusionsInWords)
{
    const auto window = open();
    const QStringList weakest = window->weakestLines();
    ASSERT_EQ(weakest.size(), StatisticsWindow::kWeakestShown);
    const char16_t *expected[] = {u"つ", u"ぬ", u"しゃ", u"ふ", u"ち", u"を", u"ざ", u"ん", u"っ", u"き"};
    for (int i = 0; i < StatisticsWindow::kWeakestShown; ++i) {
        EXPECT_TRUE(weakest[i].startsWith(QStringLiteral("%1. 「%2」").arg(i + 1).arg(QString::fromUtf16(expected[i]))))
            << weakest[i].toStdString();
    }
    for (const QString &line : weakest) {
        EXPECT_FALSE(line.contains(QStringLiteral("ぢゅ"))) << "uncertain, yet ranked";
        EXPECT_FALSE(line.contains(QStringLiteral("「ぴ」"))) << "uncertain, yet ranked";
    }
    EXPECT_TRUE(child<QLabel>(window.get(), "WeakestLbl")->text().contains(weakest.front()));

    const History::Analysis analysis = sampleAnalysis();
    const QStringList confusions = window->confusionLines();
    ASSERT_EQ(confusions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString sentence = History::describe(analysis.confusions[std::size_t(i)]);
        EXPECT_FALSE(sentence.isEmpty());
        EXPECT_TRUE(confusions[i].startsWith(sentence)) << confusions[i].toStdString();
    }
    EXPECT_TRUE(child<QLabel>(window.get(), "ConfusionLbl")->text().contains(confusions[1]));
}

// The chart's colours run from red for the weakest to green for the strongest; kana
// typed too seldom are grey, and kana never typed white, whatever their score.
TEST_F(StatisticsWindowTest, KanaCellsAreColouredByWeakness)
{
    const auto window = open();
    const auto *table = window->findChild<KanaTableWidget *>();
    ASSERT_NE(table, nullptr);
    const char16_t *weakestFirst[] = {u"つ", u"ぬ", u"しゃ", u"ふ", u"ち", u"を", u"ざ", u"ん", u"っ", u"き", u"か", u"あ"};
    double previousHue = -1;
    for (const char16_t *kana : weakestFirst) {
        const QString k = QString::fromUtf16(kana);
        SCOPED_TRACE(k.toStdString());
        ASSERT_TRUE(table->cells().contains(k));
        EXPECT_EQ(table->cellState(k), KanaTableWidget::CellState::Ranked);
        const double hue = table->cellColour(k).hueF();
        EXPECT_GT(hue, previousHue);
        previousHue = hue;
    }
    EXPECT_EQ(table->cellColour(QStringLiteral("つ")).hue(), 0);   // red
    EXPECT_EQ(table->cellColour(QStringLiteral("あ")).hue(), 120); // green
    for (const char16_t *kana : {u"ぢゅ", u"ぴ"}) {
        EXPECT_EQ(table->cellState(QString::fromUtf16(kana)), KanaTableWidget::CellState::Uncertain);
        EXPECT_EQ(table->cellColour(QString::fromUtf16(kana)), QColor(205, 205, 205));
    }
    EXPECT_EQ(table->cellState(QStringLiteral("ぽ")), KanaTableWidget::CellState::NeverTyped);
    // The chart: 46 plain kana with ん, 25 voiced, 36 contracted and っ; rare kana left out.
    EXPECT_EQ(table->cells().size(), 46 + 25 + 36 + 1);
    EXPECT_FALSE(table->cells().contains(QStringLiteral("ゑ")));
}

// A click or the arrow keys choose a kana; its figures and its commonest slip show.
TEST_F(StatisticsWindowTest, ChosenKanaShowsItsFigures)
{
    const auto window = open();
    window->findChild<QTabWidget *>()->setCurrentIndex(2);
    auto *table = window->findChild<KanaTableWidget *>();
    auto *details = child<QLabel>(window.get(), "KanaLbl");
    QTest::mouseClick(table, Qt::LeftButton, {}, table->cellRect(QStringLiteral("つ")).center());
    EXPECT_EQ(table->selectedKana(), QStringLiteral("つ"));
    EXPECT_TRUE(details->text().contains(QStringLiteral("40 回")));
    EXPECT_TRUE(details->text().contains(QStringLiteral("ミス率 30.0%")));
    EXPECT_TRUE(details->text().contains(QStringLiteral("300 ミリ秒")));
    EXPECT_TRUE(details->text().contains(History::describe(sampleAnalysis().confusions.front())));

    // つ stands in the た column: right of it ぬ, and over that に.
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->selectedKana(), QStringLiteral("ぬ"));
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(table->selectedKana(), QStringLiteral("に"));
    EXPECT_TRUE(details->text().contains(QStringLiteral("まだ打っていません")));
    table->selectKana(QStringLiteral("ぢゅ"));
    EXPECT_TRUE(details->text().contains(QStringLiteral("判定していません")));
}

// JIS by default, US on request: the keys, and the key a shifted character is typed on.
TEST_F(StatisticsWindowTest, KeyboardLayoutSwitches)
{
    const auto window = open();
    auto *keyboard = window->findChild<KeyboardWidget *>();
    auto *layout = child<QComboBox>(window.get(), "LayoutCmb");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->layoutKind(), KeyboardWidget::Layout::Jis);
    EXPECT_TRUE(keyboard->keys().contains(QLatin1Char('@')));
    EXPECT_TRUE(keyboard->keys().contains(QLatin1Char(':')));
    EXPECT_EQ(keyboard->keyFor(QLatin1Char('+')), QLatin1Char(';'));
    EXPECT_EQ(keyboard->keyFor(QLatin1Char('"')), QLatin1Char('2'));
    const QRect jisQuote = keyboard->keyRect(QLatin1Char('2'));

    layout->setCurrentIndex(1);
    EXPECT_EQ(keyboard->layoutKind(), KeyboardWidget::Layout::Us);
    EXPECT_FALSE(keyboard->keys().contains(QLatin1Char('@')));
    EXPECT_TRUE(keyboard->keys().contains(QLatin1Char('\'')));
    EXPECT_TRUE(keyboard->keys().contains(QLatin1Char('=')));
    EXPECT_EQ(keyboard->keyFor(QLatin1Char('+')), QLatin1Char('='));
    EXPECT_EQ(keyboard->keyFor(QLatin1Char('"')), QLatin1Char('\''));
    EXPECT_NE(keyboard->keyRect(QLatin1Char('\'')), jisQuote);
    // "!" is Shift+1 on both, so its figures stay with the 1 key.
    EXPECT_EQ(keyboard->totals(QLatin1Char('1')).typed, 100);
}

// Tab reaches the keyboard after its two choosers; the arrow keys walk over its keys.
TEST_F(StatisticsWindowTest, KeyboardByKeys)
{
    const auto window = open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QTabWidget *>()->setCurrentIndex(3);
    auto *keyboard = window->findChild<KeyboardWidget *>();
    auto *layout = child<QComboBox>(window.get(), "LayoutCmb");
    layout->setFocus();
    QTest::keyClick(layout, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QComboBox>(window.get(), "MeasureCmb"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), keyboard);
    QTest::keyClick(keyboard, Qt::Key_Right);
    EXPECT_EQ(keyboard->selectedKey(), QLatin1Char('1'));
    QTest::keyClick(keyboard, Qt::Key_Down);
    EXPECT_EQ(keyboard->selectedKey(), QLatin1Char('q'));
    QTest::keyClick(keyboard, Qt::Key_Right);
    EXPECT_EQ(keyboard->selectedKey(), QLatin1Char('w'));
    EXPECT_TRUE(child<QLabel>(window.get(), "KeyLbl")->text().contains(QStringLiteral("キー W")));
}

// Coloured by miss rate, the often missed A is the reddest; by slowness, the slow K.
TEST_F(StatisticsWindowTest, KeyboardColoursByMissRateOrSlowness)
{
    const auto window = open();
    auto *keyboard = window->findChild<KeyboardWidget *>();
    auto *measure = child<QComboBox>(window.get(), "MeasureCmb");
    const QChar a(u'a'), k(u'k');
    EXPECT_EQ(keyboard->keyColour(a).hue(), 0);
    EXPECT_EQ(keyboard->keyColour(k).hue(), 120);
    measure->setCurrentIndex(1);
    EXPECT_EQ(keyboard->measure(), KeyboardWidget::Measure::Slowness);
    EXPECT_EQ(keyboard->keyColour(k).hue(), 0);
    EXPECT_GT(keyboard->keyColour(a).hue(), 90);
    // Q was typed too seldom to judge, however slow.
    EXPECT_EQ(keyboard->keyColour(QLatin1Char('q')), QColor(205, 205, 205));

    keyboard->selectKey(k);
    EXPECT_TRUE(child<QLabel>(window.get(), "KeyLbl")->text().contains(QStringLiteral("キー K")));
}

// The course chooser shows each course played; the chart marks the personal bests.
TEST_F(StatisticsWindowTest, ProgressPerCourse)
{
    const auto window = open();
    auto *courses = child<QComboBox>(window.get(), "CourseCmb");
    auto *chart = window->findChild<ProgressChart *>();
    ASSERT_EQ(courses->count(), 2);
    EXPECT_EQ(courses->itemData(0).toString(), QStringLiteral("normal"));
    EXPECT_EQ(chart->progress().course, QStringLiteral("normal"));
    courses->setCurrentIndex(1);
    EXPECT_EQ(chart->progress().course, QStringLiteral("file"));
    EXPECT_TRUE(child<QLabel>(window.get(), "CourseLbl")->text().contains(QStringLiteral("自己ベスト 200 点")));
    // Later runs with more points stand further right and higher.
    window->findChild<QTabWidget *>()->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_GT(chart->height(), 0);
    EXPECT_GT(chart->pointPosition(5).x(), chart->pointPosition(0).x());
    EXPECT_LT(chart->pointPosition(5).y(), chart->pointPosition(0).y());
}

// 苦手克服コース hands the analysis to the composer; the window closes with its file, or
// stays and says why none was written.
TEST_F(StatisticsWindowTest, PracticeCourseComposedFromTheAnalysis)
{
    fake.practiceError = QStringLiteral("data/practice.txt: permission denied");
    const auto window = open();
    auto *practice = child<QPushButton>(window.get(), "PracticeBtn");
    ASSERT_TRUE(practice->isEnabled());
    QTest::mouseClick(practice, Qt::LeftButton);
    EXPECT_EQ(fake.composedFrom, QStringList{QStringLiteral("つ")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(child<QLabel>(window.get(), "PracticeLbl")->text().contains(fake.practiceError));
    EXPECT_TRUE(window->practiceCourse().isEmpty());

    fake.practiceError.clear();
    fake.practicePath = QStringLiteral("/games/sorakey/data/practice.txt");
    QTest::mouseClick(practice, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(window->practiceCourse(), fake.practicePath);
}

// The window and its buttons lie on the screen it opens on (the tests also run on a
// screen of 1280 x 1024 at scale factor 2).
TEST_F(StatisticsWindowTest, FitsTheScreen)
{
    const auto window = open();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << available.width()
        << "x" << available.height();
    for (const char *name : {"PracticeBtn", "CloseBtn"}) {
        const QWidget *button = child<QWidget>(window.get(), name);
        EXPECT_TRUE(window->rect().contains(QRect(button->mapTo(window.get(), QPoint()), button->size()))) << name;
    }
}

TEST_F(StatisticsWindowTest, EscapeCloses)
{
    const auto window = open();
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->practiceCourse().isEmpty());
}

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
        if (QLatin1String(place.name) != QLatin1String("InfoLbl"))
            EXPECT_FALSE(statistics->geometry().intersects(prescribed));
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
    EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("InfoLbl"))->text(), MenuScreen::kStatisticsDescription);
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
