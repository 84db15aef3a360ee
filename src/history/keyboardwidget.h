#pragma once

#include "analysis.h"

#include <QChar>
#include <QHash>
#include <QWidget>

#include <vector>

// The keyboard of the statistics window: every key coloured by how often the player
// misses it or by how slowly they type it, on the Japanese (JIS) layout or the US one.
// A key is chosen by hovering, a click or the arrow keys; the window shows its figures.
// The keys grow with the widget's width.
class KeyboardWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Layout { Jis, Us };
    enum class Measure { MissRate, Slowness };

    // A key's figures: those of the characters it types, plain and with Shift.
    struct KeyTotals
    {
        QChar key; // the key's plain character
        int typed = 0;
        int misses = 0;
        double missRate = 0;
        double slowness = 0;      // weighted by the times typed
        double medianDelayMs = 0; // of its most typed character
        bool uncertain = true;
    };

    explicit KeyboardWidget(QWidget *parent = nullptr);

    void setKeys(const std::vector<History::KeyFigures> &keys);
    void setLayoutKind(Layout layout);
    Layout layoutKind() const { return m_layout; }
    void setMeasure(Measure measure);
    Measure measure() const { return m_measure; }

    // The plain characters of the keys, row by row.
    QString keys() const;
    // The key that types character, plain or with Shift, on this layout; null if none.
    QChar keyFor(QChar character) const;
    QRect keyRect(QChar key) const;
    QColor keyColour(QChar key) const;
    KeyTotals totals(QChar key) const;

    QChar selectedKey() const { return m_selected; }
    void selectKey(QChar key);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void keySelected(QChar key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Key
    {
        QChar plain;
        QChar shifted;
        int row;
        double left; // in key widths from the row's start
    };

    void buildLayout();
    void computeTotals();
    int smallestKey() const;
    int keySizeFor(int width) const;
    int keySize() const;
    QRect rectOf(const Key &key) const;
    int indexAt(const QPoint &point) const;
    int indexOf(QChar key) const;

    Layout m_layout = Layout::Jis;
    Measure m_measure = Measure::MissRate;
    std::vector<Key> m_keys;
    std::vector<History::KeyFigures> m_figures;
    QHash<QChar, KeyTotals> m_totals;
    double m_lowest = 0;
    double m_highest = 0;
    QChar m_selected;
};
