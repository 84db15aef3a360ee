#pragma once

#include "analysis.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <vector>

// The kana chart of the statistics window: the あ to わ rows with the voiced and
// half-voiced rows beside them, the ゃ ゅ ょ rows under them, and ん and っ, each cell
// coloured by how weak the player is at that kana. A cell is chosen by a click or with
// the arrow keys; the window shows its figures. The cells grow with the widget.
class KanaTableWidget : public QWidget
{
    Q_OBJECT

public:
    enum class CellState {
        NeverTyped, // no figures for the kana
        Uncertain,  // typed too seldom to be judged
        Ranked,     // coloured by its weakness
    };

    explicit KanaTableWidget(QWidget *parent = nullptr);

    void setUnits(const std::vector<History::UnitFigures> &units);

    // The kana of the chart, column by column.
    QStringList cells() const;
    CellState cellState(const QString &kana) const;
    QColor cellColour(const QString &kana) const;
    // The figures of a kana of the chart, or nullptr when it was never typed.
    const History::UnitFigures *figures(const QString &kana) const;
    // Where a kana's cell is drawn, in the widget's coordinates.
    QRect cellRect(const QString &kana) const;

    QString selectedKana() const;
    void selectKana(const QString &kana);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void kanaSelected(const QString &kana);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Cell
    {
        QString kana;
        int column;
        int row; // 0 to 4 the chart, 5 to 7 the contracted rows
    };

    int smallestCell() const;
    int cellSize() const;
    QFont legendFont() const;
    QRect cellRectAt(int column, int row) const;
    int legendTop() const;
    void drawLegend(QPainter &painter) const;
    int cellIndexAt(int column, int row) const;

    std::vector<Cell> m_cells;
    QHash<QString, History::UnitFigures> m_figures;
    QHash<QString, double> m_levels; // 0 strongest to 1 weakest, for the ranked kana
    int m_selected = -1;
    int m_columns = 0;
};
