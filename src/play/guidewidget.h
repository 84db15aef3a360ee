#pragma once

#include "ghostmark.h"
#include "input/guidereading.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class KanaLine;
class QLabel;
class QTimer;

// The course's text on the play screen: the sentence (Label1, which also calls
// "Ready!?" and "GO!!"), its romaji guide (Label2), the typed part of the guide drawn
// over it in blue (Label4) and, after a wrong key, the next expected character flashing
// red over the guide (MissFlash) and underlined in red, the line fading out over
// kMissMarkMs so that a run of misses stays visible for a moment (MissMarks). A sentence
// or guide too wide for its line is drawn smaller, whole, and wraps onto a second line
// rather than shrink below kSmallestOneLinePoints; the guide and the typed part share one
// font and one break so that they line up.
//
// With the kana line on, a line of its own between the sentence and the guide
// (KanaLine) shows the kana reading of the guide as it stands, the kana typed already
// dimmed; it takes a band of kKanaBandTwips, by which the guide moves down.
//
// When a ghost runs, a thin pace mark under the guide (GhostMarker) shows the character
// that the ghost has reached in the player's sentence, and a short hint under the guide's
// line (GhostHint) says how far ahead or behind it is otherwise. Both lie under the
// guide's labels, so that the guide's characters are drawn over them, never hidden.
//
// The labels stand where the play screen's layout puts them: the widget covers their
// area and places them in the screen's own twips, all of it scaled with the widget's
// width when the screen is made larger.
class GuideWidget : public QWidget
{
    Q_OBJECT

public:
    // How long the next expected character shows red after a wrong key.
    static constexpr int kMissFlashMs = 150;
    // How long the underline of a missed character takes to fade out.
    static constexpr int kMissMarkMs = 400;

    // A line's font is never made smaller than this (at scale 1) while a second line
    // would keep it larger.
    static constexpr double kSmallestOneLinePoints = 12;

    // Monotonic milliseconds, by which the miss marks fade; tests hand in their own.
    using Clock = std::function<qint64()>;

    // A guide character underlined after a miss, and how strongly: 1 at the miss,
    // falling evenly to 0 over kMissMarkMs.
    struct MissMark
    {
        int index;       // 0-based, in the guide
        double strength; // 0 < strength <= 1
    };

    // The height the kana line adds between the sentence and the guide, in twips as the
    // screen's layout: the guide and everything under it stand this much lower.
    static constexpr int kKanaBandTwips = 360;

    // Everything hidden until the count-down calls. kanaLine: the kana line is shown
    // from "GO!!" on, in a band of its own.
    explicit GuideWidget(QWidget *screen, Clock clock = {}, bool kanaLine = false);

    // "Ready!?" or "GO!!" in the sentence's place.
    void showCall(const QString &text);
    // From "GO!!" on: the guide is shown, with nothing typed over it yet.
    void showGuideLines();
    // A new sentence, its guide and what has been typed of it.
    void showSentence(const QString &sentence, const QString &guide, const QString &typed);
    // The guide and its typed part after a key; the guide may have been respelled.
    void showTyped(const QString &guide, const QString &typed);
    // Shows the guide's character after the typed part red for kMissFlashMs; nothing
    // when the whole guide is typed.
    void flashNext(const QString &guide, const QString &typed);
    void hideMissFlash();

    // Where the ghost stands now; Hidden takes the mark and the hint away.
    void showGhost(const GhostMark &mark);
    const GhostMark &ghostMark() const { return m_ghostMark; }
    // Where the pace mark is drawn in the widget's coordinates; empty while none is shown.
    QRect ghostMarkRect() const;

    // The guide characters marked at nowMs, left to right.
    QList<MissMark> missMarks(qint64 nowMs) const;

    // The widget's size over its size at scale 1: how much larger everything is drawn.
    double scale() const { return m_scale; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *makeLabel(const char *name, const QFont &font);
    QRect scaled(const QRect &designRect) const;
    void fitSentence();
    void fitGuide();
    QString guideLines(const QString &text) const;
    QRect guideCharacter(int index, const QFontMetrics &metrics) const;
    void markMiss(int index);
    void paintMissMarks(QWidget *target);
    void showReading(const QString &guide, const QString &typed);
    void fitKanaLine();
    void placeGhost();
    void paintGhost(QWidget *target);

    struct MissAt
    {
        int index;
        qint64 atMs;
    };

    QLabel *m_sentenceLabel;
    QLabel *m_guideLabel;
    QLabel *m_typedLabel;
    QLabel *m_missFlash;
    QTimer *m_missFlashTimer;
    QWidget *m_missMarkLayer;
    QTimer *m_missMarkTimer;
    Clock m_clock;
    QList<MissAt> m_misses;
    double m_scale = 1.0;
    QSize m_designSize; // the widget's size at scale 1
    QString m_shownSentence;
    QFont m_sentenceFont; // at the current scale
    QFont m_guideFont;
    QFont m_kanaFont;
    QString m_fittedGuide; // the guide that the guide's font was fitted to
    qsizetype m_guideBreak = 0; // where the fitted guide's second line begins; 0: one line
    QString m_typed;
    KanaLine *m_kanaLine = nullptr; // none when the player turned it off
    int m_band = 0; // the kana line's band in twips; 0 without the line
    GuideReading m_reading;
    QWidget *m_ghostLayer;
    QLabel *m_ghostHint;
    GhostMark m_ghostMark;
};
