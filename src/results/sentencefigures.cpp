/*
 * Builds the result table's rows from a run's record by sizing the list from the run's guides,
 * then folding every key into its sentence's time and miss count. Keys before the first sentence
 * count only as misses of row one. Also formats milliseconds as seconds.
 */
#include "sentencefigures.h"

#include <QLatin1Char>

std::vector<SentenceFigures> sentenceFigures(const History::RunRecord &run, const QuestionList &questions)
{
    // One row per guide; a row gets its sentence text only where the question list has an entry,
    // otherwise the text stays empty.
    std::vector<SentenceFigures> rows(run.guides.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].number = int(i) + 1;
        if (i < questions.strQuestion.size())
            rows[i].sentence = questions.strQuestion[i][0];
    }
    if (rows.empty())
        return rows;
    for (const History::KeyRecord &key : run.keys) {
        if (key.outcome == History::KeyOutcome::BeforeFirstSentence) {
            ++rows.front().misses;
            continue;
        }
        // Keys whose sentence index falls outside the rows are dropped.
        if (key.sentence < 0 || std::size_t(key.sentence) >= rows.size())
            continue;
        SentenceFigures &row = rows[std::size_t(key.sentence)];
        // Each key's delay runs from the key before it, the first key's from the
        // sentence's appearance: together they make the sentence's time.
        row.timeMs += key.delayMs;
        if (key.isMiss())
            ++row.misses;
    }
    return rows;
}

QString secondsText(qint64 ms)
{
    // Adding 5 before dividing rounds half up: 3415 ms gives 342 hundredths, shown as 3.42, and 45
    // ms gives 5, shown as 0.05.
    const qint64 hundredths = (ms + 5) / 10;
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}
