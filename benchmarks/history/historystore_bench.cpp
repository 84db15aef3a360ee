// The history as the statistics window reads it: 1,000 runs of 500 keys each (500,000
// keys), written by the store as the game writes them. Reports the time to open the
// file, to read every run with its keys, and for comparison the same keys kept as one
// row per key instead of one key log per run. Also the time of one run's write.
//
//   build/benchmarks/history/sorakey_history_benchmarks

#include "history/historystore.h"
#include "history/keylog.h"
#include "history/runwriter.h"
#include "common/shiftjis.h"
#include "input/kanaunits.h"
#include "play/courserun.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>

using namespace History;

namespace {

constexpr int kRuns = 1000;
constexpr int kSentences = 25;
constexpr int kKeysPerRun = 500;

const QStringList kGuides = {
    QStringLiteral("kyouhaiitenkidesune"), QStringLiteral("tsukiniikitai"),  QStringLiteral("shinbunwoyomu"),
    QStringLiteral("matchawonomimasu"),    QStringLiteral("jishogahoshii"),  QStringLiteral("konnnichiha"),
    QStringLiteral("chikatetsudeiku"),     QStringLiteral("kippuwokau"),     QStringLiteral("ryokouniikou"),
};

// A run as the recorder makes it: sentences typed with a few misses, units from the
// guides, delays around 200 ms.
RunRecord makeRun(int index, std::mt19937 &random)
{
    RunRecord run;
    run.course = QStringList{QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
                             QStringLiteral("mania")}[index % 4];
    run.startedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(index) * 3600);
    run.completed = index % 10 != 0;
    run.allType = kKeysPerRun;
    run.diffType = 20;
    run.time = 15000;
    run.speed = 3.3f;
    run.point = 250;
    run.parcent = 96;
    run.rank = QStringLiteral("A+");
    std::uniform_int_distribution<int> delay(80, 600);
    std::uniform_int_distribution<int> chance(0, 99);
    int sentence = 0;
    while (int(run.keys.size()) < kKeysPerRun) {
        const QString &guide = kGuides[(index + sentence) % kGuides.size()];
        run.guides.push_back(guide);
        const QList<KanaUnit> units = splitKanaUnits(guide);
        for (const KanaUnit &unit : units) {
            for (qsizetype i = 0; i < unit.length && int(run.keys.size()) < kKeysPerRun; ++i) {
                KeyRecord key;
                key.sentence = qint16(sentence);
                key.position = qint16(unit.start + i + 1);
                key.expected = guide[unit.start + i];
                key.unit = unit.name;
                key.spelling = unit.spelling;
                if (chance(random) < 4) {
                    key.typed = u'q';
                    key.outcome = KeyOutcome::Miss;
                    key.delayMs = delay(random);
                    run.keys.push_back(key);
                }
                key.typed = key.expected;
                key.outcome = KeyOutcome::Direct;
                key.delayMs = delay(random);
                run.keys.push_back(key);
            }
        }
        ++sentence;
    }
    run.keys.resize(kKeysPerRun);
    return run;
}

// The filled history, made once for all the benchmarks of the program.
struct FilledHistory
{
    QTemporaryDir folder;
    QString path;
    QString rowsPath;
    double fillSeconds = 0;

    FilledHistory()
    {
        path = folder.filePath(QStringLiteral("history.db"));
        rowsPath = folder.filePath(QStringLiteral("rows.db"));
        std::mt19937 random(18);
        std::vector<RunRecord> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.push_back(makeRun(i, random));
        {
            HistoryStore store(path);
            const auto start = std::chrono::steady_clock::now();
            for (const RunRecord &run : runs)
                store.addRun(run);
            fillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        writeRows(runs);
    }

    // The same keys, one row per key, as the other layout would keep them.
    void writeRows(const std::vector<RunRecord> &runs) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(rowsPath.toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE run_keys (run_id INTEGER NOT NULL, seq INTEGER NOT NULL,"
                     " sentence INTEGER NOT NULL, position INTEGER NOT NULL, expected INTEGER NOT NULL,"
                     " typed INTEGER NOT NULL, outcome INTEGER NOT NULL, unit TEXT NOT NULL,"
                     " spelling TEXT NOT NULL, delay_ms INTEGER NOT NULL, PRIMARY KEY (run_id, seq)) WITHOUT ROWID;"
                     " BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO run_keys VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", -1,
                           &insert, nullptr);
        for (std::size_t r = 0; r < runs.size(); ++r) {
            for (std::size_t k = 0; k < runs[r].keys.size(); ++k) {
                const KeyRecord &key = runs[r].keys[k];
                sqlite3_bind_int64(insert, 1, qint64(r + 1));
                sqlite3_bind_int64(insert, 2, qint64(k));
                sqlite3_bind_int(insert, 3, key.sentence);
                sqlite3_bind_int(insert, 4, key.position);
                sqlite3_bind_int(insert, 5, key.expected.unicode());
                sqlite3_bind_int(insert, 6, key.typed.unicode());
                sqlite3_bind_int(insert, 7, int(key.outcome));
                const QByteArray unit = key.unit.toUtf8();
                const QByteArray spelling = key.spelling.toUtf8();
                sqlite3_bind_text(insert, 8, unit.constData(), int(unit.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 9, spelling.constData(), int(spelling.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 10, key.delayMs);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

FilledHistory &filled()
{
    static FilledHistory history;
    return history;
}

double fileBytes(const QString &path)
{
    return double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size());
}

// What the statistics window does the first time it opens: open the file and read it.
void BM_OpenAndReadAllRuns(benchmark::State &state)
{
    const QString &path = filled().path;
    std::size_t keys = 0;
    for (auto _ : state) {
        HistoryStore store(path);
        const auto runs = store.runs();
        keys = 0;
        for (const RunRecord &run : *runs)
            keys += run.keys.size();
    }
    state.counters["runs"] = kRuns;
    state.counters["keys"] = double(keys);
    state.counters["file_bytes_per_key"] = fileBytes(path) / double(keys);
    state.counters["fill_s"] = filled().fillSeconds;
}
BENCHMARK(BM_OpenAndReadAllRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllRuns(benchmark::State &state)
{
    HistoryStore store(filled().path);
    store.runCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.runs());
}
BENCHMARK(BM_ReadAllRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening alone, with the count of runs that the window shows first.
void BM_OpenAndCount(benchmark::State &state)
{
    for (auto _ : state) {
        HistoryStore store(filled().path);
        benchmark::DoNotOptimize(store.runCount());
    }
}
BENCHMARK(BM_OpenAndCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The other layout: every key a row, read back into the same records.
void BM_ReadAllKeysAsRows(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(filled().rowsPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT run_id, sentence, position, expected, typed, outcome, unit, spelling, delay_ms"
                       " FROM run_keys ORDER BY run_id, seq",
                       -1, &select, nullptr);
    std::size_t keys = 0;
    for (auto _ : state) {
        std::vector<std::vector<KeyRecord>> runs(kRuns);
        keys = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            KeyRecord key;
            key.sentence = qint16(sqlite3_column_int(select, 1));
            key.position = qint16(sqlite3_column_int(select, 2));
            key.expected = QChar(char16_t(sqlite3_column_int(select, 3)));
            key.typed = QChar(char16_t(sqlite3_column_int(select, 4)));
            key.outcome = KeyOutcome(sqlite3_column_int(select, 5));
            key.unit = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 6)),
                                         sqlite3_column_bytes(select, 6));
            key.spelling = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 7)),
                                             sqlite3_column_bytes(select, 7));
            key.delayMs = sqlite3_column_int(select, 8);
            runs[std::size_t(sqlite3_column_int64(select, 0) - 1)].push_back(std::move(key));
            ++keys;
        }
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.counters["keys"] = double(keys);
    state.counters["file_bytes_per_key"] = fileBytes(filled().rowsPath) / double(keys);
}
BENCHMARK(BM_ReadAllKeysAsRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One run of 500 keys written as the game writes it at a course's end (on the
// writer's thread), the flush to the disk included.
void BM_AddRun(benchmark::State &state)
{
    QTemporaryDir folder;
    HistoryStore store(folder.filePath(QStringLiteral("history.db")));
    std::mt19937 random(22);
    const RunRecord run = makeRun(1, random);
    store.runCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.addRun(run));
}
BENCHMARK(BM_AddRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// Packing and unpacking one run's keys.
void BM_KeyLogEncodeDecode(benchmark::State &state)
{
    std::mt19937 random(22);
    const RunRecord run = makeRun(1, random);
    QByteArray log;
    for (auto _ : state) {
        log = KeyLog::encode(run.keys);
        benchmark::DoNotOptimize(KeyLog::decode(log));
    }
    state.counters["bytes_per_key"] = double(log.size()) / double(run.keys.size());
}
BENCHMARK(BM_KeyLogEncodeDecode)->Unit(benchmark::kMicrosecond);

// What the end of a course costs the game's thread before the result screen opens:
// taking the record of a course of 25 sentences and 500 keys (the kana units are found
// here) and handing it to the writer, whose thread writes it.
void BM_CourseEndHandOver(benchmark::State &state)
{
    QTemporaryDir folder;
    QString course;
    for (int i = 0; i < kSentences; ++i)
        course += QStringLiteral("文,") + kGuides[i % kGuides.size()] + QStringLiteral("\r\n");
    course += QStringLiteral("終わり,owari\r\n");
    QFile file(folder.filePath(QStringLiteral("data/normal.txt")));
    QDir().mkpath(folder.filePath(QStringLiteral("data")));
    file.open(QIODevice::WriteOnly);
    file.write(ShiftJis::encode(course).value());
    file.close();
    HistoryStore store(folder.filePath(QStringLiteral("history.db")));
    RunWriter writer(store);
    Globals g;
    g.strCourse = QStringLiteral("normal");
    qint64 now = 0;
    std::size_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CourseRun run(g, GameFiles(folder.path()), [&now] { return now; });
        run.start();
        run.countDownTick();
        run.countDownTick();
        keys = 0;
        while (run.stage() == CourseRun::Stage::Playing) {
            now += 150;
            run.key(qint16(run.guide()[run.typed().size()].unicode()));
            ++keys;
        }
        state.ResumeTiming();
        std::optional<RunRecord> record = run.takeRecord();
        writer.keep(std::move(*record));
        state.PauseTiming();
        writer.flush();
        state.ResumeTiming();
    }
    state.counters["keys"] = double(keys);
}
BENCHMARK(BM_CourseEndHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
