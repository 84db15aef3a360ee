/*
 * Checks sentenceFigures and secondsText. sentenceFigures turns a run's key records into one entry
 * per sentence reached, holding its number, text, time and misses; secondsText formats
 * milliseconds as seconds. Each table case builds a RunRecord whose guides are sized to the
 * sentences reached and fills in its keys. The case then compares the per-sentence rows with the
 * expected ones.
 */
#include "results/sentencefigures.h"
#include "casename.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using History::KeyOutcome;

// One key of a case: the index of the sentence it belongs to (-1 before the first sentence), its
// outcome and its delay in milliseconds.
struct Key
{
    qint16 sentence;
    KeyOutcome outcome;
    qint32 delayMs;
};

// The expected figures of one sentence; the defaulted equality lets whole vectors of rows be
// compared in one expectation.
struct Row
{
    qint64 timeMs;
    int misses;
    friend bool operator==(const Row &, const Row &) = default;
};

// Lets googletest print a mismatching Row as its two figures instead of as raw bytes.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << "{" << row.timeMs << " ms, " << row.misses << " misses}";
}

struct FiguresCase
{
    const char *name;
    int sentencesReached;
    std::vector<Key> keys;
    std::vector<Row> rows;
};

class SentenceFiguresOfARun : public testing::TestWithParam<FiguresCase>
{
};

TEST_P(SentenceFiguresOfARun, AddUpTheKeysOfEachSentence)
{
    const FiguresCase &c = GetParam();
    History::RunRecord run;
    // The sentences reached are given by the size of guides, and in every case the expected rows
    // match that count, so zero guides expect no rows.
    run.guides.resize(std::size_t(c.sentencesReached));
    for (const Key &k : c.keys) {
        History::KeyRecord key;
        key.sentence = k.sentence;
        key.outcome = k.outcome;
        key.delayMs = k.delayMs;
        run.keys.push_back(key);
    }
    QuestionList questions;
    // Only three question texts are filled in, so no case may reach more than three sentences;
    // entry i must carry text i and number i + 1.
    const QString texts[] = {QStringLiteral("月の砂漠"), QStringLiteral("地図"), QStringLiteral("詩")};
    for (int i = 0; i < 3; ++i)
        questions.strQuestion[std::size_t(i)] = {texts[i], QStringLiteral("x")};

    const std::vector<SentenceFigures> figures = sentenceFigures(run, questions);
    std::vector<Row> rows;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        EXPECT_EQ(figures[i].number, int(i) + 1);
        EXPECT_EQ(figures[i].sentence, texts[i]);
        rows.push_back({figures[i].timeMs, figures[i].misses});
    }
    EXPECT_EQ(rows, c.rows);
}

// In the second case, sentence 0 takes 100 + 50 + 60 = 210 ms with one miss. Sentence 1 takes 10 +
// 20 + 30 + 40 = 100 ms, with the refusal and the miss counted and the alternative not.
const FiguresCase kFigures[] = {
    {"TimeIsTheSumOfTheDelays", 2,
     {{0, KeyOutcome::Direct, 800}, {0, KeyOutcome::Direct, 150}, {1, KeyOutcome::Direct, 600}},
     {{950, 0}, {600, 0}}},
    {"MissesAndRefusalsCountAlternativesDoNot", 2,
     {{0, KeyOutcome::Direct, 100}, {0, KeyOutcome::Miss, 50}, {0, KeyOutcome::Direct, 60},
      {1, KeyOutcome::Refused, 10}, {1, KeyOutcome::Alternative, 20}, {1, KeyOutcome::Miss, 30},
      {1, KeyOutcome::Direct, 40}},
     {{210, 1}, {100, 2}}},
    // As the course counts it; the wait during the count-down is no time of the sentence.
    {"KeyBeforeGoIsAMissOfTheFirstSentence", 1,
     {{-1, KeyOutcome::BeforeFirstSentence, 900}, {0, KeyOutcome::Direct, 300}}, {{300, 1}}},
    // An empty romaji field: passed at the next check without a key.
    {"SentenceWithoutKeys", 3,
     {{0, KeyOutcome::Direct, 300}, {2, KeyOutcome::Direct, 250}}, {{300, 0}, {0, 0}, {250, 0}}},
    {"NothingReached", 0, {{-1, KeyOutcome::BeforeFirstSentence, 900}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Runs, SentenceFiguresOfARun, testing::ValuesIn(kFigures), caseName);

TEST(SecondsText, TwoDecimalsRoundedHalfUp)
{
    // Milliseconds round half up to hundredths: 4 ms gives 0.00, 5 ms gives 0.01 and 3425 ms gives
    // 3.43.
    const std::tuple<qint64, const char *> cases[] = {
        {0, "0.00"}, {4, "0.00"}, {5, "0.01"}, {3420, "3.42"}, {3425, "3.43"}, {61005, "61.01"}, {120000, "120.00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(secondsText(ms), QLatin1String(text)) << ms;
}

} // namespace
