#pragma once

#include "history/runrecord.h"
#include "play/questionlist.h"

#include <QString>

#include <vector>

// What the result screen's table shows of each sentence of a course: how long it took
// and how many wrong keys it had, worked out from the run's record of every key.
struct SentenceFigures
{
    int number = 0;    // 1-based, as the play screen's title counts
    QString sentence;  // the sentence as the play screen showed it
    qint64 timeMs = 0; // from the sentence's appearance to its last key
    int misses = 0;    // the keys that the matcher did not take
};

// One row per sentence the run reached, in order. A key typed before the first
// sentence came up counts as a miss of the first sentence, as the course counts it,
// and adds nothing to its time. The sentences' texts come from the question list.
std::vector<SentenceFigures> sentenceFigures(const History::RunRecord &run, const QuestionList &questions);

// Milliseconds as seconds with two decimals, rounded half up ("3.42", "0.05").
QString secondsText(qint64 ms);
