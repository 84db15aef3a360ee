#pragma once

#include <QString>
#include <QWidget>

// One line of text whose first part is drawn dimmed: the kana reading of the guide,
// with the kana the player has typed already in grey and the rest in the ordinary
// colour. Drawn in the widget's font, from the left edge, centred in its height as a
// label would be.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_reading;
    qsizetype m_typed = 0;
};
