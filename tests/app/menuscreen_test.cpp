#include "app/aboutscreen.h"
#include "app/dailydialog.h"
#include "app/menuscreen.h"
#include "app/splashscreen.h"
#include "history/statisticswindow.h"
#include "screens/recordingaudio.h"
#include "screens/screentesting.h"
#include "play/questionfile.h"
#include "support/casename.h"

#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ScreenTesting;

const QStringList kTabOrder{
    QStringLiteral("NormalBtn"), QStringLiteral("SpecialBtn"), QStringLiteral("ApplyBtn"),
    QStringLiteral("ManiaBtn"),  QStringLiteral("FileBtn"),    QStringLiteral("AboutBtn"),
    QStringLiteral("RankingBtn"), QStringLiteral("SettingBtn"), QStringLiteral("ExitBtn"),
};

QByteArray shipped(const char *course)
{
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/") + QLatin1String(course) + QStringLiteral(".txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A program folder of its own with the four shipped courses and, unless a test says
// otherwise, a settings file; the menu over a recording audio.
class MenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *course : {"normal", "special", "apply", "mania"})
            folder.write(QStringLiteral("data/") + QLatin1String(course) + QStringLiteral(".txt"), shipped(course));
    }

    MenuScreen &open()
    {
        menu = std::make_unique<MenuScreen>(g, GameFiles(folder.path()), audio);
        menu->startUp();
        menu->show();
        menu->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(menu.get()));
        return *menu;
    }

    QWidget *button(const QString &name) const { return menu->findChild<QWidget *>(name); }
    QString info() const { return menu->findChild<QLabel *>(QStringLiteral("InfoLbl"))->text(); }

    ProgramFolder folder;
    Globals g;
    RecordingAudio audio;
    std::unique_ptr<MenuScreen> menu;
};

TEST_F(MenuTest, StartUpOpensTheMusicAndReadsTheSettingsQuietly)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\nusername=そら\r\nzi=1\r\n"));
    ModalDriver driver;
    MenuScreen &m = open();
    EXPECT_TRUE(driver.messagesSeen.isEmpty()); // no welcome
    EXPECT_EQ(audio.calls, QStringList{QStringLiteral("open ") + folder.file(QStringLiteral("data/5thSunshine.mid"))
                                       + QStringLiteral(" alias MIDI")});
    EXPECT_EQ(g.strIniPath, folder.file(QStringLiteral("setting.ini")));
    EXPECT_EQ(g.strUserName, QStringLiteral("そら"));
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(m.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Version 1.5.0"));
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Sorakey Menu"));
    EXPECT_EQ(m.palette().color(QPalette::Window), QColor(128, 255, 128));
    EXPECT_TRUE(m.findChildren<SplashScreen *>().isEmpty());
    for (const QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->objectName() == QLatin1String("frmSplash") && window->isVisible());
}

// The program's event loop starts once startUp() has returned; the splash must be gone
// by then, not left to a deletion that such a loop would hold back.
TEST_F(MenuTest, SplashIsGoneOnceStartUpHasReturned)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\n"));
    menu = std::make_unique<MenuScreen>(g, GameFiles(folder.path()), audio);
    menu->startUp();

    QEventLoop loop; // as QApplication::exec() runs it
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();

    for (const QWidget *window : QApplication::topLevelWidgets())
        EXPECT_NE(window->objectName(), QLatin1String("frmSplash"));
}

// No settings file, or one whose name differs in case: the welcome, then the settings
// dialog, before the menu.
TEST_F(MenuTest, FirstRunWelcomesAndShowsTheSettingsDialog)
{
    for (const bool otherCase : {false, true}) {
        SCOPED_TRACE(otherCase ? "Setting.ini" : "no file");
        QFile::remove(folder.file(QStringLiteral("setting.ini")));
        if (otherCase)
            folder.write(QStringLiteral("Setting.ini"), "[Setting]\r\nzi=1\r\n");
        ModalDriver driver;
        QStringList dialogs;
        driver.onModal = [&](QWidget *modal) {
            if (modal->objectName() != QLatin1String("SettingFrm"))
                return false;
            dialogs.append(modal->objectName());
            modal->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            return true;
        };
        open();
        EXPECT_EQ(driver.messagesSeen, QStringList{MenuScreen::kWelcome});
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("SettingFrm")});
        EXPECT_TRUE(folder.read(QStringLiteral("setting.ini")).startsWith("[Setting]\r\nzi=0\r\n"));
        menu.reset();
    }
}

// The start-up reads the settings into the globals without keeping a settings dialog:
// none is left once start-up is over, on a first run or not, nor after SETTING has
// closed its own.
TEST_F(MenuTest, SettingsAreReadWithoutADialogLeftAlive)
{
    const auto settingsDialogs = [] {
        int count = 0;
        for (const QWidget *widget : QApplication::allWidgets())
            count += widget->objectName() == QLatin1String("SettingFrm") ? 1 : 0;
        return count;
    };
    for (const bool firstRun : {false, true}) {
        SCOPED_TRACE(firstRun ? "first run" : "settings file");
        g = Globals();
        QFile::remove(folder.file(QStringLiteral("setting.ini")));
        if (!firstRun)
            folder.writeSettings(QStringLiteral("[Setting]\r\nzi=1\r\ntya=2\r\nNetRanking=0\r\n"
                                                "NormalHiScore=1234\r\nusername=そら\r\nInputView=0\r\n"));
        int shown = 0;
        ModalDriver driver;
        driver.onModal = [&](QWidget *modal) {
            if (modal->objectName() != QLatin1String("SettingFrm"))
                return false;
            ++shown;
            modal->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
            return true;
        };
        open();
        EXPECT_EQ(shown, firstRun ? 1 : 0);
        EXPECT_EQ(settingsDialogs(), 0);
        EXPECT_EQ(g.intZi, firstRun ? 0 : 1);
        EXPECT_EQ(g.intTya, firstRun ? 0 : 2);
        EXPECT_EQ(g.intNetRanking, firstRun ? 1 : 0);
        EXPECT_EQ(g.lngNormalHiScore, firstRun ? 0 : 1234);
        EXPECT_EQ(g.strUserName, firstRun ? QStringLiteral("guest") : QStringLiteral("そら"));
        EXPECT_EQ(g.intInputView, firstRun ? 1 : 0);

        QTest::mouseClick(button(QStringLiteral("SettingBtn")), Qt::LeftButton);
        EXPECT_EQ(shown, firstRun ? 2 : 1);
        EXPECT_EQ(settingsDialogs(), 0);
        menu.reset();
    }
}

// A notice of the start-up (the missing Japanese font) comes once, when the splash is
// gone and before the welcome of a first run.
TEST_F(MenuTest, StartUpNoticeComesAfterTheSplashAndBeforeTheWelcome)
{
    const QString notice = QStringLiteral("No Japanese font is installed.");
    bool splashSeen = false;
    ModalDriver driver;
    driver.onModal = [&](QWidget *modal) {
        if (qobject_cast<QMessageBox *>(modal)) {
            for (const QWidget *window : QApplication::topLevelWidgets())
                splashSeen = splashSeen || (window->objectName() == QLatin1String("frmSplash") && window->isVisible());
            return false;
        }
        if (modal->objectName() != QLatin1String("SettingFrm"))
            return false;
        modal->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        return true;
    };
    menu = std::make_unique<MenuScreen>(g, GameFiles(folder.path()), audio);
    menu->startUp(notice);
    EXPECT_EQ(driver.messagesSeen, (QStringList{notice, MenuScreen::kWelcome}));
    EXPECT_FALSE(splashSeen);
}

TEST_F(MenuTest, TabRunsRowByRowAndTheInfoLineFollows)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\n"));
    open();
    const QStringList descriptions{
        QStringLiteral("ことわざなど誰でも楽しめる標準的な内容です"),
        QStringLiteral("記号や数字も使った特殊なもの"),
        QStringLiteral("ことわざ第2弾。比較的簡単かも"),
        QStringLiteral("PC関連の用語、ShiftとSpaceを使わないとクリアできない"),
        QStringLiteral("自分の用意した問題ファイルでタイピング練習"),
        QStringLiteral("プログラムに関する情報"),
        QStringLiteral("ネットランキングにGO！"),
        QStringLiteral("各種キー＆ネットランキング設定"),
        QStringLiteral("Sorakeyを終了"),
    };
    for (qsizetype i = 0; i < kTabOrder.size(); ++i) {
        SCOPED_TRACE(kTabOrder[i].toStdString());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), kTabOrder[i]);
        EXPECT_EQ(info(), descriptions[i]);
        EXPECT_EQ(button(kTabOrder[i])->toolTip(), descriptions[i]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Then the small buttons under the info line, and round again.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("StatsBtn"));
    EXPECT_EQ(info(), StatisticsWindow::kDescription);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("DailyBtn"));
    EXPECT_EQ(info(), DailyDialog::kDescription);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), kTabOrder.first());

    // A click moves the focus, and the info line with it.
    QTest::mouseClick(button(QStringLiteral("RankingBtn")), Qt::RightButton);
    button(QStringLiteral("SettingBtn"))->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(info(), descriptions[7]);
}

TEST_F(MenuTest, EscapeOnAFocusedButtonClosesTheMenuAndTheMusic)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\n"));
    for (const QString &name : {QStringLiteral("NormalBtn"), QStringLiteral("SettingBtn"), QStringLiteral("DailyBtn")}) {
        SCOPED_TRACE(name.toStdString());
        open();
        audio.take();
        button(name)->setFocus();
        QTest::keyClick(button(name), Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(audio.take(), QStringList{QStringLiteral("Close MIDI notify")});
        menu->close(); // a second close sends nothing more
        EXPECT_TRUE(audio.take().isEmpty());
    }
}

// A changed built-in file: the warning, no course, and the course name kept.
TEST_F(MenuTest, ChangedBuiltInFileIsRefused)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\n"));
    folder.write(QStringLiteral("data/special.txt"), shipped("special") + "x");
    ModalDriver driver;
    bool playScreenSeen = false;
    driver.onModal = [&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("Main"))
            return false;
        playScreenSeen = true;
        static_cast<QDialog *>(modal)->reject();
        return true;
    };
    open();
    QTest::mouseClick(button(QStringLiteral("SpecialBtn")), Qt::LeftButton);
    EXPECT_EQ(driver.messagesSeen,
              QStringList{QStringLiteral("データが不正です\r\n基本問題ファイルの内容の変更は禁止です")});
    EXPECT_FALSE(playScreenSeen);
    EXPECT_EQ(g.strCourse, QStringLiteral("special"));

    // The unchanged file next to it plays.
    QTest::mouseClick(button(QStringLiteral("ApplyBtn")), Qt::LeftButton);
    EXPECT_TRUE(playScreenSeen);
    EXPECT_EQ(g.strCourse, QStringLiteral("apply"));
}

// Drives the file chooser of the FILE button and notes every course that starts.
class OwnFileTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        folder.writeSettings(QStringLiteral("[Setting]\r\n"));
        driver.onModal = [this](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                filters = dialog->nameFilters();
                selectedFilter = dialog->selectedNameFilter();
                directories.append(dialog->directory().canonicalPath());
                if (choose.isEmpty()) {
                    dialog->reject();
                } else {
                    // Typed into the file name box, as a player may: selectFile() leaves that
                    // box alone while it has the focus and selects through the file model,
                    // which fills in on a thread of its own, so an accept() right after it
                    // could find nothing selected and be ignored for good.
                    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(choose);
                    else
                        dialog->selectFile(choose);
                    static_cast<QDialog *>(dialog)->accept();
                }
                return true;
            }
            if (modal->objectName() == QLatin1String("Main")) {
                playedCourses.append(g.strCourse + QLatin1Char('|') + g.strFilePath);
                static_cast<QDialog *>(modal)->reject();
                return true;
            }
            return false;
        };
        open();
    }

    ModalDriver driver;
    QString choose;
    QStringList filters;
    QString selectedFilter;
    QStringList directories; // where the chooser opened, each time
    QStringList playedCourses;
};

// The chooser opens in the practice library shipped with the game until the player has
// chosen a file; from then on in the folder of the last file chosen.
TEST_F(OwnFileTest, OpensInThePracticeLibraryUntilAFileIsChosen)
{
    folder.write(QStringLiteral("data/practice/かな01_母音.txt"), "青い家。,aoiie\r\n終わり,owari\r\n");
    const QString ownFile = folder.write(QStringLiteral("mine/q.txt"), "x,y\r\n終わり\r\n");
    const QString library = QDir(folder.file(QStringLiteral("data/practice"))).canonicalPath();
    const QString mine = QDir(folder.file(QStringLiteral("mine"))).canonicalPath();
    ASSERT_FALSE(library.isEmpty());
    ASSERT_FALSE(mine.isEmpty());
    // A course the game wrote itself (the daily challenge) is not the player's choice.
    g.strFilePath = folder.write(QStringLiteral("settings/daily.txt"), "x,y\r\n終わり\r\n");

    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton); // cancelled
    choose = ownFile;
    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton); // chosen and played
    choose.clear();
    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);

    EXPECT_EQ(directories.join(QLatin1Char('\n')).toStdString(),
              QStringList({library, library, mine}).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(playedCourses, QStringList{QStringLiteral("file|") + ownFile});
}

TEST_F(OwnFileTest, CancelledOrChosen)
{
    const QString ownFile = folder.write(QStringLiteral("mine.q"), "x,y\r\n終わり\r\n"); // no built-in check, any name
    g.strCourse = QStringLiteral("mania");
    g.strFilePath = QStringLiteral("/earlier.txt");

    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);
    // Every file at first; text files only, on request.
    EXPECT_EQ(filters, (QStringList{MenuScreen::kFileFilter, QStringLiteral("テキストファイル (*.txt)")}));
    EXPECT_EQ(selectedFilter, MenuScreen::kFileFilter);
    EXPECT_TRUE(playedCourses.isEmpty());
    EXPECT_EQ(g.strCourse, QStringLiteral("mania"));
    EXPECT_EQ(g.strFilePath, QStringLiteral("/earlier.txt"));

    choose = ownFile;
    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);
    EXPECT_EQ(playedCourses, QStringList{QStringLiteral("file|") + ownFile});
    EXPECT_TRUE(driver.messagesSeen.isEmpty());
}

// A file that could not start a course is told of as soon as it is chosen: no play
// screen, and the menu stays, also for the missing end marker that would end the game at
// Ready!?. The file stays chosen, as a built-in course does when its file is refused.
TEST_F(OwnFileTest, BrokenFileIsToldOfWhenChosen)
{
    const struct
    {
        const char *name;
        QByteArray text;
        QString message;
    } cases[] = {
        {"kana romaji", "猿,saru\n犬,いぬ\n終わり\n",
         QStringLiteral("問題ファイルの形式が正しくありません（2 行目）。\r\n"
                        "ローマ字に、キーで入力できない文字「い」があります。\r\n"
                        "ローマ字は半角の英字・数字・記号とスペースで書いてください（かな、全角の文字、タブなどは使えません）。")},
        {"no end marker", "猿,saru\n", kNoEndMarkerMessage},
        {"end marker first", "終わり\n猿,saru\n終わり\n", kNoSentenceMessage},
        {"empty", "", QStringLiteral("問題ファイルが空です。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        choose = folder.write(QStringLiteral("broken.txt"), c.text);
        driver.messagesSeen.clear();
        g.strCourse = QStringLiteral("normal");
        QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);
        EXPECT_EQ(driver.messagesSeen, QStringList{c.message});
        EXPECT_TRUE(playedCourses.isEmpty());
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(g.strCourse, QStringLiteral("file"));
        EXPECT_EQ(g.strFilePath, choose);
    }
}

struct PlayAgainCase
{
    const char *name;
    QByteArray fileMeanwhile; // what the file holds when the player asks again; empty: unchanged
    int playScreens;
    QStringList messages;
};

class PlayAgain : public OwnFileTest, public testing::WithParamInterface<PlayAgainCase>
{
};

// 「もう一度」 plays the same file again on a fresh play screen, which counts down at once
// without Start; its file is judged again as the FILE button judges it, so a file broken
// meanwhile is told of and not played.
TEST_P(PlayAgain, SameCourseCountsDownAtOnce)
{
    const PlayAgainCase &c = GetParam();
    const QString ownFile = folder.write(QStringLiteral("mine.q"), "詩,si\r\n終わり\r\n");
    choose = ownFile;
    g.intNetRanking = 0;
    const auto chooser = driver.onModal;
    int screens = 0;
    int results = 0;
    int pollsOfTheSecond = 0;
    std::optional<CourseRun::Stage> secondStage;
    driver.onModal = [&](QWidget *modal) {
        if (modal->objectName() == QLatin1String("Main")) {
            auto *play = static_cast<PlayScreen *>(modal);
            if (!play->property("seen").toBool()) {
                play->setProperty("seen", true);
                ++screens;
                playedCourses.append(g.strCourse + QLatin1Char('|') + g.strFilePath);
                if (screens == 1) {
                    QTest::mouseClick(play->findChild<QPushButton *>(QStringLiteral("StartBtn")), Qt::LeftButton);
                    play->findChild<QTimer *>(QStringLiteral("Timer3"))->setInterval(1);
                }
                return true;
            }
            if (screens == 1 && play->course().stage() == CourseRun::Stage::Playing && !play->property("typed").toBool()) {
                play->setProperty("typed", true);
                // Typed from the play screen's own event loop: the result screen opens in it.
                QTimer::singleShot(0, play, [play] { QTest::keyClicks(play, QStringLiteral("si")); });
            } else if (screens == 2) {
                // The count-down starts without a click, within a moment of the screen opening.
                if (play->course().stage() != CourseRun::Stage::Waiting || ++pollsOfTheSecond > 50) {
                    secondStage = play->course().stage();
                    play->reject();
                }
            }
            return true;
        }
        if (modal->objectName() == QLatin1String("Result")) {
            auto *again = modal->findChild<QPushButton *>(QStringLiteral("RetryBtn"));
            if (!again || !again->isEnabled())
                return true;
            if (++results == 1) {
                if (!c.fileMeanwhile.isEmpty())
                    folder.write(QStringLiteral("mine.q"), c.fileMeanwhile);
                QTest::keyClick(modal, Qt::Key_R);
            } else {
                modal->findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
            }
            return true;
        }
        return chooser(modal);
    };
    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);

    EXPECT_EQ(results, 1);
    EXPECT_EQ(screens, c.playScreens);
    EXPECT_EQ(playedCourses, QStringList(c.playScreens, QStringLiteral("file|") + ownFile));
    EXPECT_EQ(driver.messagesSeen, c.messages);
    if (c.playScreens == 2) {
        ASSERT_TRUE(secondStage.has_value());
        EXPECT_EQ(*secondStage, CourseRun::Stage::CountDown);
    }
    EXPECT_TRUE(menu->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Menu, PlayAgain,
    testing::Values(PlayAgainCase{"SameFile", {}, 2, {}},
                    PlayAgainCase{"FileBrokenMeanwhile", "猿,saru\n", 1, QStringList{kNoEndMarkerMessage}}),
    caseName);

// A play window made larger keeps its size for the next course.
TEST_F(OwnFileTest, PlayWindowKeepsTheSizeThePlayerGaveIt)
{
    choose = folder.write(QStringLiteral("mine.q"), "詩,si\r\n終わり\r\n");
    const auto chooser = driver.onModal;
    QList<QSize> sizes;
    driver.onModal = [&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("Main"))
            return chooser(modal);
        sizes.append(modal->size());
        if (sizes.size() == 1)
            modal->resize(modal->size() * 2);
        static_cast<QDialog *>(modal)->reject();
        return true;
    };
    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("FileBtn")), Qt::LeftButton);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[1], sizes[0] * 2);
}

struct ArrowCase
{
    const char *name;
    const char *from;
    Qt::Key key;
    const char *to;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class ArrowKeys : public MenuTest, public testing::WithParamInterface<ArrowCase>
{
};

// The arrow keys move through the grid of buttons by where they stand; at its edge the
// focus stays. Tab keeps to reading order (TabRunsRowByRowAndTheInfoLineFollows).
TEST_P(ArrowKeys, MoveThroughTheGridAsItStandsOnTheScreen)
{
    const ArrowCase &c = GetParam();
    folder.writeSettings(QStringLiteral("[Setting]\r\n"));
    ModalDriver driver;
    open();
    QWidget *from = button(QLatin1String(c.from));
    from->setFocus();
    QTest::keyClick(from, c.key, c.modifiers);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.to));
    EXPECT_EQ(info(), button(QLatin1String(c.to))->toolTip());
    EXPECT_TRUE(driver.messagesSeen.isEmpty()); // an arrow presses no button
    EXPECT_TRUE(menu->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Menu, ArrowKeys,
    testing::Values(ArrowCase{"DownFromSpecialToFile", "SpecialBtn", Qt::Key_Down, "FileBtn"},
                    ArrowCase{"DownFromFileToSetting", "FileBtn", Qt::Key_Down, "SettingBtn"},
                    ArrowCase{"UpFromFileToSpecial", "FileBtn", Qt::Key_Up, "SpecialBtn"},
                    ArrowCase{"UpFromRankingToMania", "RankingBtn", Qt::Key_Up, "ManiaBtn"},
                    ArrowCase{"RightFromManiaToFile", "ManiaBtn", Qt::Key_Right, "FileBtn"},
                    ArrowCase{"LeftFromAboutToFile", "AboutBtn", Qt::Key_Left, "FileBtn"},
                    ArrowCase{"RightAtTheRightEdgeStays", "ApplyBtn", Qt::Key_Right, "ApplyBtn"},
                    ArrowCase{"LeftAtTheLeftEdgeStays", "ManiaBtn", Qt::Key_Left, "ManiaBtn"},
                    ArrowCase{"UpAtTheTopStays", "NormalBtn", Qt::Key_Up, "NormalBtn"},
                    ArrowCase{"DownAtTheBottomStays", "ExitBtn", Qt::Key_Down, "ExitBtn"},
                    ArrowCase{"KeypadDownFromSpecialToFile", "SpecialBtn", Qt::Key_Down, "FileBtn",
                              Qt::KeypadModifier},
                    // The two small buttons under the grid's last one.
                    ArrowCase{"UpFromStatisticsToExit", "StatsBtn", Qt::Key_Up, "ExitBtn"},
                    ArrowCase{"UpFromDailyToExit", "DailyBtn", Qt::Key_Up, "ExitBtn"},
                    ArrowCase{"LeftFromStatisticsToDaily", "StatsBtn", Qt::Key_Left, "DailyBtn"},
                    ArrowCase{"RightFromDailyToStatistics", "DailyBtn", Qt::Key_Right, "StatsBtn"},
                    ArrowCase{"LeftOfDailyStays", "DailyBtn", Qt::Key_Left, "DailyBtn"},
                    ArrowCase{"DownFromDailyStays", "DailyBtn", Qt::Key_Down, "DailyBtn"}),
    caseName);

TEST_F(MenuTest, RankingAboutAndTheLogo)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\nRankingServer=http://ranking.example:9/\r\n"));
    UrlCatcher browser;
    QStringList abouts;
    ModalDriver driver;
    driver.onModal = [&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("About"))
            return false;
        abouts.append(modal->windowTitle() + QLatin1Char('|')
                      + modal->findChild<QLabel *>(QStringLiteral("lblVersion"))->text());
        // The home page opens and the about screen stays.
        modal->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        EXPECT_TRUE(modal->isVisible());
        modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        return true;
    };
    open();
    QTest::mouseClick(button(QStringLiteral("RankingBtn")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("AboutBtn")), Qt::LeftButton);
    QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
    const QString about = AboutScreen::kCaption + QStringLiteral("|Version: 1.5.0");
    EXPECT_EQ(abouts, (QStringList{about, about}));
    EXPECT_EQ(browser.opened(), (QList<QUrl>{QUrl(QStringLiteral("http://ranking.example:9/ranking")),
                                             QUrl(QStringLiteral("http://ranking.example:9/")),
                                             QUrl(QStringLiteral("http://ranking.example:9/"))}));
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(MenuTest, SettingShowsTheDialogAnewEachTime)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\nusername=one\r\n"));
    QStringList nicknames;
    ModalDriver driver;
    driver.onModal = [&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("SettingFrm"))
            return false;
        nicknames.append(modal->findChild<QLineEdit *>(QStringLiteral("Text1"))->text());
        modal->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        return true;
    };
    open();
    QTest::mouseClick(button(QStringLiteral("SettingBtn")), Qt::LeftButton);
    folder.writeSettings(QStringLiteral("[Setting]\r\nusername=two\r\n"));
    QTest::mouseClick(button(QStringLiteral("SettingBtn")), Qt::LeftButton);
    // The first showing is the dialog read at start-up; once closed, it reads anew.
    EXPECT_EQ(nicknames, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(MenuTest, ExitClosesTheMusicAndTheMenu)
{
    folder.writeSettings(QStringLiteral("[Setting]\r\n"));
    open();
    audio.take();
    QTest::mouseClick(button(QStringLiteral("ExitBtn")), Qt::LeftButton);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(audio.take(), QStringList{QStringLiteral("Close MIDI notify")});
}

// Keys that type a character and a click on the frame close the splash early; other
// keys and clicks on its pictures do not, and a second close does nothing.
TEST(Splash, ClosedEarlyByACharacterKeyOrAClickOnTheFrame)
{
    const struct
    {
        const char *name;
        std::function<void(SplashScreen *)> act;
        bool closes;
    } cases[] = {
        {"letter", [](SplashScreen *s) { QTest::keyClick(s, Qt::Key_A); }, true},
        {"Escape", [](SplashScreen *s) { QTest::keyClick(s, Qt::Key_Escape); }, true},
        {"Enter", [](SplashScreen *s) { QTest::keyClick(s, Qt::Key_Return); }, true},
        {"arrow", [](SplashScreen *s) { QTest::keyClick(s, Qt::Key_Left); }, false},
        {"F1", [](SplashScreen *s) { QTest::keyClick(s, Qt::Key_F1); }, false},
        {"click on the frame",
         [](SplashScreen *s) { QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("Frame1")), Qt::LeftButton, {}, QPoint(3, 3)); },
         true},
        {"click on the picture",
         [](SplashScreen *s) { QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("Image3")), Qt::LeftButton); },
         false},
        {"click on a label",
         [](SplashScreen *s) { QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("Label1")), Qt::LeftButton); },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<SplashScreen> splash = new SplashScreen;
        splash->show();
        EXPECT_EQ(splash->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 1.5.0"));
        c.act(splash);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(splash.isNull() || !splash->isVisible(), c.closes);
        // The start-up closes it when it is done, whether or not the player did.
        for (int i = 0; i < 2; ++i) {
            if (splash)
                splash->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
    }
}

} // namespace
