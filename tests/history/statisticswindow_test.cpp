#include "history/kanatablewidget.h"
#include "history/keyboardwidget.h"
#include "history/progresschart.h"
#include "history/statisticswindow.h"
#include "statisticssamples.h"
#include "support/casename.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace StatisticsSamples;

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

// The kana chart and the keyboard draw their cells from the room they are given.
struct GrowingCase
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<QRect(const QWidget &)> cell; // one cell or key, in the widget
};

class GrowsWithTheWidget : public testing::TestWithParam<GrowingCase>
{
};

// At their least size the cells are as the window's font wants them; given more room
// they grow, square and inside the widget, up to twice that and no further.
TEST_P(GrowsWithTheWidget, CellsScaleWithTheRoom)
{
    const auto widget = GetParam().make();
    const QSize least = widget->sizeHint();
    widget->resize(least);
    const QRect smallest = GetParam().cell(*widget);
    ASSERT_GT(smallest.width(), 0);

    widget->resize(least * 3 / 2);
    const QRect larger = GetParam().cell(*widget);
    EXPECT_GE(larger.width(), smallest.width() * 13 / 10);
    EXPECT_EQ(larger.width(), larger.height());
    EXPECT_TRUE(widget->rect().contains(larger));

    widget->resize(least * 4);
    const QRect largest = GetParam().cell(*widget);
    EXPECT_GE(largest.width(), larger.width());
    EXPECT_LE(largest.width(), smallest.width() * 2 + 2);
    EXPECT_EQ(largest.width(), largest.height());

    // Squeezed in one direction the cells fit that one.
    widget->resize(least.width() * 4, least.height());
    EXPECT_LE(GetParam().cell(*widget).height(), smallest.height() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, GrowsWithTheWidget,
    testing::Values(
        GrowingCase{"KanaTable", [] { return std::unique_ptr<QWidget>(new KanaTableWidget); },
                    [](const QWidget &w) { return static_cast<const KanaTableWidget &>(w).cellRect(QStringLiteral("ぽ")); }},
        GrowingCase{"Keyboard", [] { return std::unique_ptr<QWidget>(new KeyboardWidget); },
                    [](const QWidget &w) { return static_cast<const KeyboardWidget &>(w).keyRect(QLatin1Char('/')); }}),
    caseName);

// The keyboard asks for the height its keys need at a width, so that its figures stand
// right under it.
TEST(KeyboardWidgetHeight, FollowsTheWidth)
{
    KeyboardWidget keyboard;
    const QSize least = keyboard.sizeHint();
    EXPECT_TRUE(keyboard.hasHeightForWidth());
    EXPECT_EQ(keyboard.heightForWidth(least.width()), least.height());
    EXPECT_GE(keyboard.heightForWidth(least.width() * 3 / 2), least.height() * 13 / 10);
    keyboard.resize(least.width() * 3 / 2, keyboard.heightForWidth(least.width() * 3 / 2));
    EXPECT_LE(keyboard.keyRect(QLatin1Char(' ')).bottom(), keyboard.height());
}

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

// The kana chart and the keyboard take the width of their pages, the figures of the
// chosen kana standing beside the chart or, on a narrow page, under it; the lists and
// the figures are in a larger type than the window's.
TEST_F(StatisticsWindowTest, ChartsFillTheirPages)
{
    const auto window = open();
    auto *tabs = window->findChild<QTabWidget *>();
    tabs->setCurrentIndex(2);
    QApplication::processEvents();
    auto *table = window->findChild<KanaTableWidget *>();
    auto *kanaDetails = child<QLabel>(window.get(), "KanaLbl");
    const QWidget *kanaPage = table->parentWidget();
    const QRect tableArea(table->mapTo(kanaPage, QPoint()), table->size());
    const QRect detailsArea(kanaDetails->mapTo(kanaPage, QPoint()), kanaDetails->size());
    EXPECT_GE(tableArea.united(detailsArea).width(), kanaPage->width() * 9 / 10);
    EXPECT_FALSE(tableArea.intersects(detailsArea));
    if (table->width() >= table->sizeHint().width() * 5 / 4 && table->height() >= table->sizeHint().height() * 5 / 4) {
        EXPECT_GT(table->cellRect(QStringLiteral("あ")).width(), table->fontMetrics().height() * 2);
    }

    tabs->setCurrentIndex(3);
    QApplication::processEvents();
    auto *keyboard = window->findChild<KeyboardWidget *>();
    const QWidget *keyboardPage = keyboard->parentWidget();
    EXPECT_GE(keyboard->width(), keyboardPage->width() * 9 / 10);
    EXPECT_GE(keyboard->height(), keyboard->heightForWidth(keyboard->width()));

    const qreal base = window->font().pointSizeF();
    for (const char *name : {"WeakestLbl", "ConfusionLbl", "KanaLbl", "KeyLbl"})
        EXPECT_GT(child<QLabel>(window.get(), name)->font().pointSizeF(), base) << name;
}

TEST_F(StatisticsWindowTest, EscapeCloses)
{
    const auto window = open();
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->practiceCourse().isEmpty());
}


} // namespace
