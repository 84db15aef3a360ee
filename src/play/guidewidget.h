#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The course's text on the play screen: the sentence (Label1, which also calls
// "Ready!?" and "GO!!"), its romaji guide (Label2), the typed part of the guide drawn
// over it in blue (Label4) and, after a wrong key, the next expected character flashing
// red over the guide (MissFlash). A sentence or guide too wide for its line is drawn
// smaller, whole; the guide and the typed part share one font so that they line up.
//
// The labels stand where the play screen's layout puts them: the widget covers their
// area and places them in the screen's own twips.
class GuideWidget : public QWidget
{
    Q_OBJECT

public:
    // How long the next expected character shows red after a wrong key.
    static constexpr int kMissFlashMs = 150;

    // Everything hidden until the count-down calls.
    explicit GuideWidget(QWidget *screen);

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

private:
    QLabel *makeLabel(const char *name, const QFont &font);

    QLabel *m_sentenceLabel;
    QLabel *m_guideLabel;
    QLabel *m_typedLabel;
    QLabel *m_missFlash;
    QTimer *m_missFlashTimer;
    QFont m_sentenceFont;
    QFont m_guideFont;
    QString m_fittedGuide; // the guide that the guide's font was fitted to
};
