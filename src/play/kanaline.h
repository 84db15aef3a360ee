#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// One line of text whose first part is drawn dimmed: the kana reading of the guide,
// with the kana the player has typed already in grey and the rest in the ordinary
// colour. Drawn in the widget's font, from the left edge, centred in its height as a
// label would be. A reading too long for the line keeps only the last few typed kana
// (after "…"), so that what is left to type comes first; that is drawn smaller if need
// be, down to three quarters of the font, and cut with "…" at the end beyond that.
class KanaLine : public QWidget
{
    Q_OBJECT

public:
    explicit KanaLine(QWidget *parent);

    // The line is reading, its first typed characters dimmed. Repaints only when
    // either changed.
    void showReading(const QString &reading, qsizetype typed);

    const QString &reading() const { return m_reading; }
    qsizetype typedLength() const { return m_typed; }

    static QColor typedColour() { return QColor(160, 160, 160); }

    // What a long reading keeps of its typed kana.
    static constexpr qsizetype kKeptTyped = 3;

    // What the line draws now: the dimmed part, the rest, and the font of both.
    struct View
    {
        QString typed;
        QString rest;
        QFont font;
    };
    View view() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_reading;
    qsizetype m_typed = 0;
};
