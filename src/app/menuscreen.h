#pragma once

#include "common/gamefiles.h"
#include "common/globals.h"
#include "history/dailycourses.h"
#include "history/statisticswindow.h"
#include "play/playscreen.h"

#include <QWidget>

#include <QDate>

#include <array>
#include <functional>

class Audio;
class PictureButton;
class QLabel;
class QAbstractButton;

// The menu: the start-up screen and the hub of the game. Its start-up shows the splash,
// opens the music and reads the settings; its nine buttons start the four built-in
// courses and the player's own file, open the ranking page, the settings and the about
// screen, and end the game. Every other screen is shown over it, modally.
class MenuScreen : public QWidget
{
    Q_OBJECT

public:
    static const QString kWelcome;
    static const QString kFileFilter;     // the file chooser's first filter, chosen at first
    static const QString kTextFileFilter; // the one offered beside it

    // playServices are handed to every play screen (tests give their own clocks).
    MenuScreen(Globals &g, const GameFiles &files, Audio &audio, PlayScreen::Services playServices = {},
               QWidget *parent = nullptr);
    ~MenuScreen() override;

    // The start-up before the menu is first shown: the splash during the opening of the
    // music, then the notice if one is given (a missing font), then the welcome and the
    // settings dialog on a first run, or the settings read quietly.
    void startUp(const QString &notice = QString());

    // Where the statistics window gets its figures; the game's history when not set.
    // Nothing is read before the player opens the window.
    void setStatisticsSources(StatisticsWindow::Sources sources) { m_statisticsSources = std::move(sources); }

    // Today's date for the daily challenge; the local date when not set.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct MenuButton;

    PictureButton *addButton(const MenuButton &entry);
    void playBuiltInCourse(const QString &course);
    void playOwnFile();
    void playFile(const QString &path);
    // The checks of the course's file before it is played, with the message when it
    // fails: the built-in file's checksum, or whether the player's file would load.
    bool builtInFilePasses();
    bool ownFilePasses();
    // Plays the course of the globals; true when a run of it reached the course's end
    // (the player may play it again from the result screen, and leave a later run).
    bool play();
    void showStatistics();
    void showDailyPlay();
    // Writes the random course of the dialog's choice and plays it.
    void playRandomOrder(const History::DailyCourses &courses, const QString &sourceId, int count);
    // Writes day's challenge and plays it; a run played to its end marks the day done.
    void playDailyChallenge(const History::DailyCourses &courses, QDate day);
    void showSettings();
    void showAbout();
    bool isFirstRun() const;
    bool moveFocusInGrid(QWidget *from, int key);

    Globals &m_g;
    GameFiles m_files;
    Audio &m_audio;
    PlayScreen::Services m_playServices;
    // The ranking entry's run to race in the course that the statistics window starts.
    std::optional<Ghost> m_rival;
    QString m_chosenFile; // the last file chosen in FILE's dialog, for its folder
    // The play window's size and place when the last course ended, so that a window the
    // player made larger stays so for the next course; empty before the first.
    QByteArray m_playGeometry;
    StatisticsWindow::Sources m_statisticsSources;
    // The globals hold the settings as read at start-up, and no settings dialog has been
    // closed since: the next showing shows them as they are. After that, each showing
    // reads the file anew first.
    bool m_settingsAsReadAtStartUp = false;
    bool m_closed = false;
    bool m_focusedOnce = false;
    std::function<QDate()> m_today;

    QWidget *m_logo;
    QLabel *m_versionLabel;
    QLabel *m_infoLabel;
    QAbstractButton *m_statisticsButton;
    QAbstractButton *m_dailyButton;
    PictureButton *m_normalButton = nullptr;
    // The nine buttons where they stand on the screen, by row and column.
    std::array<std::array<PictureButton *, 3>, 3> m_grid{};
};
