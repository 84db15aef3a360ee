/*
 * Shows the sentence figures as a read-only, unselectable table whose row height and column widths
 * come from twips converted to pixels. setSentences keeps the figures and fills one item per cell.
 * fitColumns runs after filling and on every resize: it fixes the three narrow columns, gives the
 * sentence column what remains and shortens each sentence again from the kept full text. heightFor
 * lets the owner size the table for a given number of rows.
 */
#include "sentencetable.h"

#include "platform/twips.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace {

// The columns other than the sentence, and the room a cell keeps around its text.
constexpr int kNumberWidth = 600, kTimeWidth = 1200, kMissesWidth = 900;
// In twips, like the widths above; added once to the row height and taken twice from the sentence
// column's text width.
constexpr int kCellPadding = 90;

const QColor kMissColour(200, 0, 0);

} // namespace

SentenceTable::SentenceTable(QWidget *parent)
    : QTableWidget(0, kColumns, parent)
{
    setObjectName(QStringLiteral("FiguresTable"));
    setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("文"), QStringLiteral("時間[sec]"), QStringLiteral("ミス")});
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    // Rows are one line of text plus the padding, and fixed, so heightFor can count them as equal.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + Twips::toPixels(kCellPadding, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
}

void SentenceTable::setSentences(std::vector<SentenceFigures> sentences)
{
    m_sentences = std::move(sentences);
    setRowCount(int(m_sentences.size()));
    for (int row = 0; row < int(m_sentences.size()); ++row) {
        const SentenceFigures &f = m_sentences[std::size_t(row)];
        // Makes the item, centres it vertically on top of the given horizontal alignment, and
        // returns it so the caller can add a tip or a colour.
        const auto cell = [this, row](int column, const QString &text, Qt::Alignment alignment) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(alignment | Qt::AlignVCenter);
            setItem(row, column, item);
            return item;
        };
        cell(kNumber, QString::number(f.number), Qt::AlignRight);
        // Cut short to the column's width when the table is laid out.
        cell(kSentence, f.sentence, Qt::AlignLeft)->setToolTip(f.sentence);
        cell(kTime, secondsText(f.timeMs), Qt::AlignRight);
        QTableWidgetItem *misses = cell(kMisses, QString::number(f.misses), Qt::AlignRight);
        // Only a nonzero miss count is drawn red.
        if (f.misses > 0)
            misses->setForeground(kMissColour);
    }
    // Widths are set again here because the new row count may change whether a scroll bar takes
    // room.
    fitColumns();
}

int SentenceTable::rowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

int SentenceTable::heightFor(int rows) const
{
    // Header, frame top and bottom, and equal rows: a header of 24, a frame of 1 and three rows of
    // 20 give 24 + 2 + 60 = 86.
    return horizontalHeader()->sizeHint().height() + 2 * frameWidth() + rows * rowHeight();
}

void SentenceTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // A new width changes what the sentence column gets, so the widths and the shortened texts are
    // redone.
    fitColumns();
}

void SentenceTable::fitColumns()
{
    const int numberWidth = Twips::toPixels(kNumberWidth, this);
    const int timeWidth = Twips::toPixels(kTimeWidth, this);
    const int missesWidth = Twips::toPixels(kMissesWidth, this);
    // The scroll bar takes its width from the columns once the rows are more than the
    // height shows.
    const bool scrolls = heightFor(rowCount()) > height();
    const int scrollBar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    // Clamped at zero, so a table narrower than the fixed columns leaves the sentence column no
    // width rather than a negative one.
    const int sentenceWidth =
        std::max(0, width() - 2 * frameWidth() - scrollBar - numberWidth - timeWidth - missesWidth);
    setColumnWidth(kNumber, numberWidth);
    setColumnWidth(kSentence, sentenceWidth);
    setColumnWidth(kTime, timeWidth);
    setColumnWidth(kMisses, missesWidth);
    const int textWidth = sentenceWidth - 2 * Twips::toPixels(kCellPadding, this);
    // Shortens from m_sentences rather than from the item's current text, so widening the table
    // brings back text cut earlier.
    for (int row = 0; row < int(m_sentences.size()); ++row) {
        if (QTableWidgetItem *it = item(row, kSentence))
            it->setText(fontMetrics().elidedText(m_sentences[std::size_t(row)].sentence, Qt::ElideRight, textWidth));
    }
}
