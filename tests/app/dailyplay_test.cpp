#include "app/dailydialog.h"
#include "app/menuscreen.h"
#include "history/dailyplay.h"
#include "history/historystore.h"
#include "screens/recordingaudio.h"
#include "screens/screentesting.h"
#include "support/casename.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ScreenTesting;

const QDate kToday(2027, 3, 1); // the day after February 28th of a common year

QByteArray shipped(const char *course)
{
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/") + QLatin1String(course) + QStringLiteral(".txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A program folder with the shipped courses, a practice library of two small files and
// no net ranking; the menu over a recording audio, on a day of the test's choosing. The
// modal windows are answered by onDialog (the daily-play dialog) and onPlay (each play
// screen); message boxes are noted and closed.
class DailyPlayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *course : {"normal", "special", "apply", "mania"})
            folder.write(QStringLiteral("data/") + QLatin1String(course) + QStringLiteral(".txt"), shipped(course));
        folder.writeCourse(QStringLiteral("practice/b-words"), QStringLiteral("書く,kaku\r\n柿,kaki\r\n終わり,owari\r\n"));
        folder.writeCourse(QStringLiteral("practice/a-rows"), QStringLiteral("か,ka\r\n菊か,kikuka\r\n終わり\r\n"));
        folder.writeSettings(QStringLiteral("[Setting]\r\nNetRanking=0\r\n"));
        driver.onModal = [this](QWidget *modal) {
            if (modal->objectName() == QLatin1String("DailyFrm")) {
                if (modal->property("seen").toBool())
                    return true;
                modal->setProperty("seen", true);
                dialogsSeen.append(readDialog(modal));
                onDialog(static_cast<DailyDialog *>(modal));
                return true;
            }
            if (modal->objectName() == QLatin1String("Main")) {
                if (!modal->property("seen").toBool()) {
                    modal->setProperty("seen", true);
                    played.append(g.strCourse + QLatin1Char('|') + g.strFilePath);
                    playedRecords.push_back(History::readCourseRecords(g.strFilePath));
                }
                onPlay(static_cast<PlayScreen *>(modal));
                return true;
            }
            return false;
        };
    }

    MenuScreen &open()
    {
        menu = std::make_unique<MenuScreen>(g, GameFiles(folder.path()), audio);
        menu->setToday([] { return kToday; });
        menu->startUp();
        menu->show();
        menu->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(menu.get()));
        return *menu;
    }

    void openDialog() { QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("DailyBtn")), Qt::LeftButton); }

    // What the dialog showed: the date, the streak, the source chosen and the count.
    struct DialogSeen
    {
        QString date;
        QString streak;
        QStringList sources;
        QString source;
        int count = 0;
    };

    static DialogSeen readDialog(QWidget *dialog)
    {
        DialogSeen seen;
        seen.date = dialog->findChild<QLabel *>(QStringLiteral("DailyDateLbl"))->text();
        seen.streak = dialog->findChild<QLabel *>(QStringLiteral("StreakLbl"))->text();
        const auto *sources = dialog->findChild<QComboBox *>(QStringLiteral("RandomSourceBox"));
        for (int i = 0; i < sources->count(); ++i)
            seen.sources.append(sources->itemText(i));
        seen.source = sources->currentData().toString();
        seen.count = dialog->findChild<QSpinBox *>(QStringLiteral("RandomCountBox"))->value();
        return seen;
    }

    static void click(QWidget *dialog, const char *name)
    {
        dialog->findChild<QPushButton *>(QLatin1String(name))->click();
    }

    // Plays the course to its end: Start, a quick count-down, then every romaji typed.
    void playThrough(PlayScreen *play)
    {
        if (play->course().stage() == CourseRun::Stage::Waiting && !play->property("started").toBool()) {
            play->setProperty("started", true);
            QTest::mouseClick(play->findChild<QPushButton *>(QStringLiteral("StartBtn")), Qt::LeftButton);
            play->findChild<QTimer *>(QStringLiteral("Timer3"))->setInterval(1);
        } else if (play->course().stage() == CourseRun::Stage::Playing && !play->property("typed").toBool()) {
            play->setProperty("typed", true);
            QString keys;
            for (const History::CourseRecord &record : playedRecords.back())
                keys += record.romaji;
            // Typed from the play screen's own event loop: the result screen opens in it.
            QTimer::singleShot(0, play, [play, keys] { QTest::keyClicks(play, keys); });
        }
    }

    std::vector<QDate> doneDays()
    {
        History::HistoryStore store(GameFiles(folder.path()).history());
        return store.dailyDoneDays().value_or(std::vector<QDate>{});
    }

    ProgramFolder folder;
    Globals g;
    RecordingAudio audio;
    ModalDriver driver;
    std::unique_ptr<MenuScreen> menu;
    std::function<void(DailyDialog *)> onDialog = [](DailyDialog *dialog) { dialog->reject(); };
    std::function<void(PlayScreen *)> onPlay = [](PlayScreen *play) { play->reject(); };
    QList<DialogSeen> dialogsSeen;
    QStringList played;
    std::vector<std::vector<History::CourseRecord>> playedRecords;
};

// The small button stands left of 記録, the same size, on the same line, clear of the
// nine buttons, and both sit under the grid as before.
TEST_F(DailyPlayTest, ButtonStandsLeftOfTheStatisticsButtonClearOfTheGrid)
{
    open();
    const QWidget *daily = menu->findChild<QWidget *>(QStringLiteral("DailyBtn"));
    const QWidget *stats = menu->findChild<QWidget *>(QStringLiteral("StatsBtn"));
    ASSERT_TRUE(daily && stats);
    EXPECT_EQ(daily->size(), stats->size());
    EXPECT_EQ(daily->y(), stats->y());
    EXPECT_LT(daily->geometry().right(), stats->x());
    for (const char *name : {"NormalBtn", "SpecialBtn", "ApplyBtn", "ManiaBtn", "FileBtn", "AboutBtn", "RankingBtn",
                             "SettingBtn", "ExitBtn"}) {
        const QWidget *button = menu->findChild<QWidget *>(QLatin1String(name));
        EXPECT_FALSE(daily->geometry().intersects(button->geometry())) << name;
    }
    EXPECT_TRUE(menu->rect().contains(daily->geometry()));
    EXPECT_EQ(daily->toolTip(), DailyDialog::kDescription);
}

// The dialog shows the day, the streak that the history holds, every source with the
// built-in courses first, and the count of 15 before any choice.
TEST_F(DailyPlayTest, DialogShowsTheDayTheStreakAndTheSources)
{
    {
        History::HistoryStore store(GameFiles(folder.path()).history());
        for (const QDate day : {QDate(2027, 2, 26), QDate(2027, 2, 27), QDate(2027, 2, 28)})
            ASSERT_TRUE(store.markDailyDone(day));
    }
    open();
    openDialog();
    ASSERT_EQ(dialogsSeen.size(), 1);
    const DialogSeen &seen = dialogsSeen.first();
    EXPECT_EQ(seen.date, QStringLiteral("2027年3月1日（月）"));
    EXPECT_EQ(seen.streak, QStringLiteral("連続 3 日"));
    EXPECT_EQ(seen.sources, (QStringList{QStringLiteral("NORMAL"), QStringLiteral("SPECIAL"), QStringLiteral("APPLY"),
                                         QStringLiteral("MANIA"), QStringLiteral("練習 a-rows"),
                                         QStringLiteral("練習 b-words")}));
    EXPECT_EQ(seen.source, QStringLiteral("normal"));
    EXPECT_EQ(seen.count, 15);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(driver.messagesSeen.isEmpty());
}

// The challenge plays as course "file" from the file written beside setting.ini; only a
// run that reaches the end marks the day, and the streak then counts it.
TEST_F(DailyPlayTest, DailyChallengeCountsOnlyWhenPlayedToItsEnd)
{
    {
        History::HistoryStore store(GameFiles(folder.path()).history());
        ASSERT_TRUE(store.markDailyDone(QDate(2027, 2, 28)));
    }
    onDialog = [](DailyDialog *dialog) { click(dialog, "DailyStartBtn"); };
    open();

    // Left with Escape: not done.
    openDialog();
    ASSERT_EQ(played.size(), 1);
    const QString daily = folder.file(QStringLiteral("daily.txt"));
    EXPECT_EQ(played.first(), QStringLiteral("file|") + daily);
    const std::vector<History::CourseRecord> expected =
        History::dailyChallenge(History::libraryRecords(folder.file(QStringLiteral("data/practice"))), kToday);
    EXPECT_EQ(playedRecords.front(), expected);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected.front().romaji, QStringLiteral("ka"));
    EXPECT_EQ(doneDays(), std::vector<QDate>{QDate(2027, 2, 28)});

    // Played through: done, and the next showing counts today.
    onPlay = [this](PlayScreen *play) { playThrough(play); };
    openDialog();
    ASSERT_EQ(played.size(), 2);
    ASSERT_EQ(driver.results.size(), 1);
    EXPECT_EQ(doneDays(), (std::vector<QDate>{QDate(2027, 2, 28), kToday}));

    onDialog = [](DailyDialog *dialog) { dialog->reject(); };
    openDialog();
    ASSERT_EQ(dialogsSeen.size(), 3);
    EXPECT_EQ(dialogsSeen[0].streak, QStringLiteral("連続 1 日"));
    EXPECT_EQ(dialogsSeen[2].streak, QStringLiteral("連続 2 日（今日はクリア済み）"));
    EXPECT_TRUE(driver.messagesSeen.isEmpty());
}

struct RandomCase
{
    const char *name;
    const char *source;
    int count;
    int expected; // records in the course played
};

class RandomOrder : public DailyPlayTest, public testing::WithParamInterface<RandomCase>
{
};

// The chosen source and count make a course of that many distinct records of the source,
// played as "file"; the choice is kept in setting.ini and shown again the next time.
TEST_P(RandomOrder, DrawsFromTheChosenSourceAndRemembersTheChoice)
{
    const RandomCase &c = GetParam();
    onDialog = [&c](DailyDialog *dialog) {
        auto *sources = dialog->findChild<QComboBox *>(QStringLiteral("RandomSourceBox"));
        sources->setCurrentIndex(sources->findData(QLatin1String(c.source)));
        dialog->findChild<QSpinBox *>(QStringLiteral("RandomCountBox"))->setValue(c.count);
        click(dialog, "RandomStartBtn");
    };
    open();
    openDialog();
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.first(), QStringLiteral("file|") + folder.file(QStringLiteral("random.txt")));
    const std::vector<History::CourseRecord> &course = playedRecords.front();
    ASSERT_EQ(int(course.size()), c.expected);
    const QString sourcePath = QString::fromLatin1(c.source).endsWith(QLatin1String(".txt"))
                                   ? folder.file(QStringLiteral("data/practice/") + QLatin1String(c.source))
                                   : folder.file(QStringLiteral("data/") + QLatin1String(c.source) + QStringLiteral(".txt"));
    const std::vector<History::CourseRecord> source = History::readCourseRecords(sourcePath);
    for (std::size_t i = 0; i < course.size(); ++i) {
        EXPECT_NE(std::find(source.begin(), source.end(), course[i]), source.end()) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(course[i], course[j]);
    }
    const QByteArray settings = folder.read(QStringLiteral("setting.ini"));
    EXPECT_TRUE(settings.contains("RandomSource=" + QByteArray(c.source) + "\r\n")) << settings.constData();
    // The count of 15, the default, leaves the file without the key.
    EXPECT_EQ(settings.contains("RandomCount=" + QByteArray::number(c.count) + "\r\n"), c.count != 15)
        << settings.constData();
    EXPECT_EQ(settings.contains("RandomCount="), c.count != 15);
    EXPECT_TRUE(doneDays().empty());

    // A new game shows the choice again.
    menu.reset();
    g = Globals();
    onDialog = [](DailyDialog *dialog) { dialog->reject(); };
    open();
    openDialog();
    ASSERT_EQ(dialogsSeen.size(), 2);
    EXPECT_EQ(dialogsSeen[1].source, QLatin1String(c.source));
    EXPECT_EQ(dialogsSeen[1].count, c.count);
}

INSTANTIATE_TEST_SUITE_P(Menu, RandomOrder,
                         testing::Values(RandomCase{"BuiltInCourse", "apply", 7, 7},
                                         RandomCase{"LibraryFileHoldingFewer", "b-words.txt", 15, 2}),
                         caseName);

// A changed built-in course is refused as its own button refuses it: the warning, and
// no course.
TEST_F(DailyPlayTest, RandomOrderFromAChangedBuiltInCourseIsRefused)
{
    folder.write(QStringLiteral("data/mania.txt"), shipped("mania") + "x");
    onDialog = [](DailyDialog *dialog) {
        auto *sources = dialog->findChild<QComboBox *>(QStringLiteral("RandomSourceBox"));
        sources->setCurrentIndex(sources->findData(QStringLiteral("mania")));
        click(dialog, "RandomStartBtn");
    };
    open();
    openDialog();
    EXPECT_EQ(driver.messagesSeen,
              QStringList{QStringLiteral("データが不正です\r\n基本問題ファイルの内容の変更は禁止です")});
    EXPECT_TRUE(played.isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("random.txt")));
}

// The challenge's button has the focus, and Tab runs down the dialog as it stands.
TEST_F(DailyPlayTest, FocusStartsOnTheChallengeAndTabRunsDownTheDialog)
{
    QStringList focused;
    onDialog = [&focused](DailyDialog *dialog) {
        const int names = 6;
        for (int i = 0; i < names; ++i) {
            QWidget *focus = dialog->focusWidget();
            ASSERT_NE(focus, nullptr);
            QWidget *named = focus;
            // The spin box's focus is on its text field.
            while (named != dialog && named->objectName().isEmpty())
                named = named->parentWidget();
            focused.append(named->objectName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        dialog->reject();
    };
    open();
    openDialog();
    EXPECT_EQ(focused, (QStringList{QStringLiteral("DailyStartBtn"), QStringLiteral("RandomSourceBox"),
                                    QStringLiteral("RandomCountBox"), QStringLiteral("RandomStartBtn"),
                                    QStringLiteral("CloseBtn"), QStringLiteral("DailyStartBtn")}));
    EXPECT_TRUE(played.isEmpty());
}

// Without a library the challenge cannot start; random order from the courses still can.
TEST_F(DailyPlayTest, WithoutALibraryOnlyRandomOrderStarts)
{
    QDir(folder.file(QStringLiteral("data/practice"))).removeRecursively();
    bool dailyEnabled = true;
    bool randomEnabled = false;
    onDialog = [&](DailyDialog *dialog) {
        dailyEnabled = dialog->findChild<QPushButton *>(QStringLiteral("DailyStartBtn"))->isEnabled();
        randomEnabled = dialog->findChild<QPushButton *>(QStringLiteral("RandomStartBtn"))->isEnabled();
        dialog->reject();
    };
    open();
    openDialog();
    EXPECT_FALSE(dailyEnabled);
    EXPECT_TRUE(randomEnabled);
    EXPECT_EQ(dialogsSeen.first().sources.size(), 4);
}

} // namespace
