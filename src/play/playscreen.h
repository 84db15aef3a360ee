#pragma once

#include "common/gamefiles.h"
#include "common/globals.h"
#include "courserun.h"
#include "ghost.h"
#include "history/runrecord.h"
#include "results/previousbest.h"
#include "results/registration.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <vector>

class Audio;
class GuideWidget;
class StatusStrip;
class ResultScreen;
class QLabel;
class QPushButton;
class QTimer;

// The play screen: one course from the start button through "Ready!?" and "GO!!" to
// the result screen. Keys go to the course (CourseRun), whose sentence, guide and typed
// text a GuideWidget shows; the four timers drive the sentence check, the play clock,
// the count-down and the music loop.
class PlayScreen : public QDialog
{
    Q_OBJECT

public:
    // What the screen needs besides the shared state; tests give their own clocks and
    // a transport for the registration.
    struct Services
    {
        CourseRun::Clock clock;         // monotonic milliseconds; the screen's own when empty
        CourseRun::WallClock wallClock; // the time of day; the system's when empty
        Registration::Transport transport; // the blocking download when empty
        // Takes the record of each course played, when it ends (evaluated or left); it
        // must return at once. Nothing is kept when empty.
        std::function<void(History::RunRecord)> keepRun;
        // The course's best before a finished run, asked as the course ends and before
        // its record goes to keepRun, for the result screen. Nothing is shown when it
        // is empty or returns nothing.
        std::function<std::optional<PreviousBest>(const History::RunRecord &)> previousBest;
        // The run to race: the best completed run of the course (for "file", of the
        // question file with this CRC-32), asked once the file has loaded, when the
        // ghost is on. No ghost runs when it is empty or returns nothing.
        std::function<std::optional<History::RunRecord>(const QString &course, quint32 fileCrc)> bestRun;
    };

    PlayScreen(Globals &g, const GameFiles &files, Audio &audio, QWidget *parent = nullptr,
               Services services = {});
    ~PlayScreen() override;

    const CourseRun &course() const { return m_run; }
    // The run raced in this course, from "Ready!?" on; none when there is no best or
    // the ghost is off.
    const std::optional<Ghost> &ghost() const { return m_ghost; }

    // Races this run instead of the best of the history (a ranking entry's run the player
    // chose), whatever the Ghost switch says. Call before Start.
    void raceAgainst(Ghost ghost) { m_rival = std::move(ghost); }
    const std::optional<Ghost> &rival() const { return m_rival; }

    // Starts the count-down as the start button does, for a course played again.
    void startAtOnce();
    // The player asked the result screen to play the same course again.
    bool retryRequested() const { return m_retryRequested; }

    // Closes the screen: stops the effect and rewinds the music first.
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A control's place and font size at scale 1; the screen scales both when it is
    // made larger. A size of 0 keeps the font the control has from the screen.
    struct Placed
    {
        QWidget *widget;
        QRect designRect;
        double designPoints;
    };
    void place(QWidget *widget, const QRect &designRect, double designPoints = 0);

    void startClicked();
    void countDownTick();
    void sentenceCheckTick();
    void musicTick();
    void showSentence();
    void refreshSigns();
    void refreshGhost();
    void refreshStrip(bool countsOnly = false);
    void playEffect(RomajiMatcher::Sound sound);
    void showResult();
    // Hands the course's record to keepRun, once; a finished course's figures and the
    // best before it go to its result screen first.
    void keepRecord(ResultScreen *result = nullptr);

    Globals &m_g;
    GameFiles m_files;
    Audio &m_audio;
    Registration::Transport m_transport;
    std::function<void(History::RunRecord)> m_keepRun;
    std::function<std::optional<PreviousBest>(const History::RunRecord &)> m_previousBest;
    std::function<std::optional<History::RunRecord>(const QString &, quint32)> m_bestRun;
    std::optional<Ghost> m_ghost;
    std::optional<Ghost> m_rival;
    QElapsedTimer m_monotonic;
    CourseRun m_run;
    bool m_closing = false;
    QSize m_designSize; // the screen's size at scale 1, its smallest
    std::vector<Placed> m_placed;
    bool m_retryRequested = false;

    QPushButton *m_startButton;
    GuideWidget *m_guide;
    StatusStrip *m_strip = nullptr; // none when the player turned it off
    QLabel *m_unusedLabel;
    QLabel *m_countDownSign;
    QLabel *m_falseStartSign;
    QTimer *m_signTimer;
    QTimer *m_sentenceCheckTimer;
    QTimer *m_clockTimer;
    QTimer *m_countDownTimer;
    QTimer *m_musicTimer;
};
