#pragma once

#include "sentencefigures.h"

#include <QTableWidget>

#include <vector>

// The result screen's table of the sentences of a course: number, sentence, time in
// seconds and wrong keys, one row each, read only. The sentence column takes the width
// the others leave; a sentence too long for it is cut short with "…" and stands whole
// in its tip.
class SentenceTable : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { kNumber, kSentence, kTime, kMisses, kColumns };

    explicit SentenceTable(QWidget *parent = nullptr);

    void setSentences(std::vector<SentenceFigures> sentences);
    bool isEmpty() const { return m_sentences.empty(); }

    // The height that shows rows rows under the header, within the frame.
    int heightFor(int rows) const;
    int rowHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();

    std::vector<SentenceFigures> m_sentences;
};
