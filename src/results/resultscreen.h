#pragma once

#include "common/gamefiles.h"
#include "common/globals.h"
#include "history/statisticswindow.h"
#include "previousbest.h"
#include "registration.h"
#include "sentencefigures.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QRect>

#include <optional>

class QLabel;
class QPushButton;
class SentenceTable;
class QTimer;

// The result screen: the result text and the rank of the finished course. Half a
// second after it opens it runs the registration (personal best, comment prompt, the
// request to the ranking server), shows its outcome and then enables OK.
class ResultScreen : public QDialog
{
    Q_OBJECT

public:
    // The transport defaults to the blocking download of the platform layer, the
    // statistics window's sources to the game's history.
    ResultScreen(Globals &g, const GameFiles &files, QWidget *parent = nullptr,
                 Registration::Transport transport = {}, StatisticsWindow::Sources statistics = {});
    ~ResultScreen() override;

    // The texts of the status label.
    static const QString kAutomatic;
    static const QString kRegistering;
    static const QString kRegistered;
    static const QString kRegistrationFailed;
    static const QString kOutOfRange;
    // Shown under kRegistering, with the seconds, while the server is slow to answer.
    static const QString kWaiting;
    // Under kRegistrationFailed, with the server's words, when the server refused the result.
    static const QString kRefusalReason;

    // The window's close box and Escape close it like OK, once OK is enabled.
    void reject() override;

    // Shows the course's best before this run in a band under the window's own area,
    // with the gain of a new best. Nothing is shown without a history (nullopt).
    void setPreviousBest(const std::optional<PreviousBest> &previous);

    // When a ghost ran: a line at the end of the band saying how far ahead of it or behind
    // it the player finished. An empty line shows nothing.
    void setGhostLine(const QString &line);

    // The figures of each sentence, in a table that the player folds out under the
    // band; no table without sentences.
    void setSentenceFigures(std::vector<SentenceFigures> sentences);
    // The caption of the button that folds the table out and in.
    static const QString kFiguresClosed;
    static const QString kFiguresOpen;

    // Closed by 「もう一度」 or the key R: the same course is to be played again.
    bool retryRequested() const { return m_retryRequested; }

protected:
    // Swallows the player's input to this window while the registration runs.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void runSequence();
    void showStatistics();
    Registration::Answer send(const QByteArray &address, const QString &answerPath);
    void showOutcome(const Registration::Outcome &outcome);
    void showStatus(const QString &text);
    QString askForComment();
    // Where the lines of the result text stand, in this window's coordinates.
    QList<QRect> resultTextLines() const;
    void placeBeside(QWidget *prompt) const;
    void layOut();
    void placeRank();
    void placeStatus();
    // The height of the band under the window's own area: none while it shows nothing.
    int bandHeight() const;
    // Whether the band's first line shows the best or the button of the table.
    bool bandHasFirstLine() const;
    // What the band and the table, when open, add under the window's own area.
    int extraHeight() const;
    // Gives the window the height of its own area and of what stands under it.
    void fitExtra(int extraHeightBefore);
    void toggleFigures();

    Globals &m_g;
    GameFiles m_files;
    Registration::Transport m_transport;
    StatisticsWindow::Sources m_statisticsSources;
    bool m_registering = false;
    bool m_layingOut = false;
    bool m_retryRequested = false;

    QLabel *m_resultLabel;
    QLabel *m_rankLabel;
    QLabel *m_statusLabel;
    QLabel *m_picture;
    QLabel *m_bestLabel;
    QLabel *m_ghostLabel;
    QPushButton *m_figuresButton;
    SentenceTable *m_figuresTable;
    int m_tableHeight = 0; // 0 while the table is folded in
    QPushButton *m_manualButton;
    QPushButton *m_okButton;
    QPushButton *m_statisticsButton;
    QPushButton *m_retryButton;
    QTimer *m_sequenceTimer;
    QTimer *m_waitTimer;
    QElapsedTimer m_waiting;
};
