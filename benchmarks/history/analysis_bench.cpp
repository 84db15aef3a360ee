/*
 * Builds a synthetic typing history from the sentences of the built-in courses and times the
 * history analysis over it, both alone and after reading it back from a database file. longHistory
 * makes the runs, and history() keeps them in a function-local static. Both benchmarks therefore
 * share one copy, and generating it stays outside their timed loops.
 */
#include "common/gamefiles.h"
#include "history/analysis.h"
#include "history/historystore.h"
#include "input/kanaunits.h"
#include "play/questionfile.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

// A long history: 1,000 runs of 500 keys each, typed through the guides of the built-in
// courses with a miss in about every twentieth key.
namespace {

constexpr int kRuns = 1000;
constexpr int kKeysPerRun = 500;

std::vector<std::pair<QString, QString>> courseSentences()
{
    std::vector<std::pair<QString, QString>> sentences;
    const GameFiles files(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/.."));
    // A course that fails to load is skipped. The end-marker row and rows with an empty guide are
    // left out.
    for (const char *course : {"normal", "special", "apply", "mania"}) {
        QuestionList list;
        if (!FileLoad(list, files.builtInCourse(QString::fromLatin1(course))).ok())
            continue;
        for (int row = 0; row < list.intQuestionCount; ++row)
            if (list.strQuestion[row][0] != kEndMarker && !list.strQuestion[row][1].isEmpty())
                sentences.emplace_back(list.strQuestion[row][0], list.strQuestion[row][1]);
    }
    return sentences;
}

std::vector<History::RunRecord> longHistory()
{
    const auto sentences = courseSentences();
    // The seed is fixed, so every run of the benchmark analyses the same history.
    std::mt19937 random(42);
    std::vector<History::RunRecord> runs;
    runs.reserve(kRuns);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    // next is never reset, so each run continues through the sentences where the previous one
    // stopped, cycling by the modulo.
    std::size_t next = 0;
    for (int r = 0; r < kRuns; ++r) {
        History::RunRecord run;
        run.course = QStringLiteral("normal");
        run.startedAt = start.addSecs(qint64(r) * 3600);
        run.completed = true;
        run.point = float(random() % 300);
        run.keys.reserve(kKeysPerRun);
        qint16 sentence = 0;
        // The length is checked only between sentences, so a run keeps the whole sentence that
        // crosses 500 keys and can hold a few more.
        while (run.keys.size() < std::size_t(kKeysPerRun)) {
            const auto &[text, guide] = sentences[next++ % sentences.size()];
            run.guides.push_back(guide);
            bool first = true;
            for (const KanaUnit &unit : splitKanaUnits(guide, text)) {
                for (qsizetype i = 0; i < unit.length; ++i) {
                    History::KeyRecord key;
                    key.sentence = sentence;
                    // Positions are 1-based within the guide: the third letter of a unit starting
                    // at 4 gets position 7.
                    key.position = qint16(unit.start + i + 1);
                    key.expected = guide[unit.start + i];
                    key.unit = unit.name;
                    key.spelling = unit.spelling;
                    // The first key of each sentence waits 1200 ms; the others wait 80 to 279 ms.
                    key.delayMs = first ? 1200 : qint32(80 + random() % 200);
                    first = false;
                    // About one key in twenty is first recorded as a miss with a random letter.
                    // The correct key then follows with its own delay, so that position yields two
                    // records.
                    if (random() % 20 == 0) {
                        key.typed = QChar(u'a' + char16_t(random() % 26));
                        key.outcome = History::KeyOutcome::Miss;
                        run.keys.push_back(key);
                        key.delayMs = qint32(80 + random() % 200);
                    }
                    key.typed = key.expected;
                    key.outcome = History::KeyOutcome::Direct;
                    run.keys.push_back(key);
                }
            }
            ++sentence;
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

const std::vector<History::RunRecord> &history()
{
    static const std::vector<History::RunRecord> runs = longHistory();
    return runs;
}

void reportKeys(benchmark::State &state, const std::vector<History::RunRecord> &runs)
{
    qint64 keys = 0;
    for (const History::RunRecord &run : runs)
        keys += qint64(run.keys.size());
    state.counters["runs"] = double(runs.size());
    state.counters["keys"] = double(keys);
}

// The analysis of the whole history, as the statistics window and the report do it.
void BM_AnalyseLongHistory(benchmark::State &state)
{
    const std::vector<History::RunRecord> &runs = history();
    for (auto _ : state)
        benchmark::DoNotOptimize(History::analyse(runs));
    reportKeys(state, runs);
}
BENCHMARK(BM_AnalyseLongHistory)->Unit(benchmark::kMillisecond);

// Reading the history back from history.db and analysing it: what opening the
// statistics window costs.
void BM_ReadAndAnalyseLongHistory(benchmark::State &state)
{
    // These are statics, so the file is written once per process rather than on every repetition.
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("history.db"));
    static const bool written = [] {
        History::HistoryStore store(path);
        for (const History::RunRecord &run : history())
            if (!store.addRun(run))
                return false;
        return true;
    }();
    if (!written) {
        state.SkipWithError("the history could not be written");
        return;
    }
    std::vector<History::RunRecord> runs;
    for (auto _ : state) {
        // A new store is opened on each iteration, so opening the file is part of the timing.
        History::HistoryStore store(path);
        // A failed read yields an empty vector, and the analysis then runs over nothing.
        runs = store.runs().value_or(std::vector<History::RunRecord>{});
        benchmark::DoNotOptimize(History::analyse(runs));
    }
    reportKeys(state, runs);
}
BENCHMARK(BM_ReadAndAnalyseLongHistory)->Unit(benchmark::kMillisecond);

} // namespace
