#pragma once

#include "analysis.h"
#include "play/ghost.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class KanaTableWidget;
class KeyboardWidget;
class QBoxLayout;
class ProgressChart;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

// The statistics window 「記録」: what the history says about the player. Its progress
// per course, the kana chart and the keyboard coloured by weakness, the weakest kana and
// the commonest slips in words, and the button that makes a practice course of the weak
// kana. Nothing is read before the window opens: it asks its loader then.
class StatisticsWindow : public QDialog
{
    Q_OBJECT

public:
    // What the loader found: the analysis, or why there is none.
    struct Loaded
    {
        std::optional<History::Analysis> analysis;
        QString error; // for the player, when the history could not be read
    };
    using Loader = std::function<Loaded()>;

    // The practice course written from the analysis: its file, or why none was written.
    struct Practice
    {
        QString path;
        QString error;
    };
    using Composer = std::function<Practice(const History::Analysis &)>;

    // The run of the ranking entry numbered id as the ranking server gives it for a
    // ghost (its JSON), or nothing when it could not be fetched.
    using ReplayFetcher = std::function<std::optional<QByteArray>(qint64 id)>;

    struct Sources
    {
        Loader load;
        Composer compose;
        ReplayFetcher fetchReplay; // empty: no 「ゴーストと対戦」
    };

    // A ranking entry's run chosen to race: its built-in course, and who ran it.
    struct GhostRace
    {
        QString course;
        QString name;
        Ghost ghost;
    };

    static const QString kTitle;
    // What the window shows, in the words of the buttons that open it.
    static const QString kDescription;
    static const QString kEmptyHistory;
    static const QString kUnreadableHistory; // %1: the reason
    static const QString kPracticeCaption;
    static const QString kNoWeakKana;
    static constexpr int kWeakestShown = 10;
    static constexpr int kConfusionsShown = 8;

    explicit StatisticsWindow(Sources sources, QWidget *parent = nullptr);
    ~StatisticsWindow() override;

    // The practice course the player chose to play: the window has closed for it. Empty
    // when the window was closed otherwise.
    const QString &practiceCourse() const { return m_practiceCourse; }
    // The ranking entry's run the player chose to race: the window has closed for it.
    const std::optional<GhostRace> &ghostRace() const { return m_ghostRace; }
    static const QString kGhostRaceCaption;

    // What the window shows when there is nothing to chart, else empty.
    QString message() const;
    QStringList weakestLines() const;
    QStringList confusionLines() const;

    // A line for the player about a kana's figures, and about a key's.
    QString kanaDetails(const QString &kana) const;
    QString keyDetails(QChar key) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSummary();
    QWidget *makeProgress();
    QWidget *makeKana();
    QWidget *makeKeyboard();
    void showCourse(int index);
    void composePractice();
    void chooseGhostRace();
    void fitSize();
    void arrangeKana(int width);
    // The larger type of the lists and of the chosen kana's or key's figures.
    QFont detailsFont() const;

    Sources m_sources;
    std::optional<History::Analysis> m_analysis;
    QString m_practiceCourse;
    std::optional<GhostRace> m_ghostRace;
    QString m_message;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_messageLabel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_weakestLabel = nullptr;
    QLabel *m_confusionLabel = nullptr;
    QComboBox *m_courseChooser = nullptr;
    ProgressChart *m_chart = nullptr;
    QLabel *m_courseSummary = nullptr;
    KanaTableWidget *m_kanaTable = nullptr;
    QLabel *m_kanaDetails = nullptr;
    QBoxLayout *m_kanaLayout = nullptr;
    QWidget *m_kanaViewport = nullptr;
    KeyboardWidget *m_keyboard = nullptr;
    QComboBox *m_layoutChooser = nullptr;
    QComboBox *m_measureChooser = nullptr;
    QLabel *m_keyDetails = nullptr;
    QPushButton *m_practiceButton = nullptr;
    QPushButton *m_ghostRaceButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_practiceStatus = nullptr;
    QStringList m_weakestLines;
    QStringList m_confusionLines;
};
