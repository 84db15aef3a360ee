/*
 * Checks HistoryStore, the SQLite file of played runs. A run with its keys and guides must read
 * back equal, and the file and its folder must appear only with the first write. The file runs in
 * WAL mode, an older schema is migrated while a newer one is left untouched, and an unusable file
 * fails with one stderr line and an error naming it. A lock is waited on, and two writers at once
 * lose nothing. Further tests cover RunWriter, the best-point and best-run queries, and the best
 * key log kept per course and checksum. HistoryStoreTest gives each test its own TempFolder and
 * reads user_version through a separate sqlite3 connection, so that check does not go through the
 * store.
 */
#include "history/historystore.h"
#include "history/keylog.h"
#include "history/runwriter.h"

#include "casename.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace History;

namespace {

// Builds one key record, converting unit and spelling from UTF-8 literals.
KeyRecord key(qint16 sentence, qint16 position, QChar expected, QChar typed, KeyOutcome outcome,
              const char *unit, const char *spelling, qint32 delayMs)
{
    KeyRecord k;
    k.sentence = sentence;
    k.position = position;
    k.expected = expected;
    k.typed = typed;
    k.outcome = outcome;
    k.unit = QString::fromUtf8(unit);
    k.spelling = QString::fromUtf8(spelling);
    k.delayMs = delayMs;
    return k;
}

// A run with every field set and a key of every outcome.
RunRecord sampleRun(int variant = 0)
{
    // variant is added to fileCrc and to startedAt in seconds, so runs of different variants
    // differ in checksum and start time; TwoWriters and BestPointTest depend on this.
    RunRecord run;
    run.course = QStringLiteral("file");
    run.filePath = QStringLiteral("/home/player/問題/mine.txt");
    run.fileCrc = 0xDEADBEEFu + quint32(variant);
    run.startedAt = QDateTime(QDate(2026, 12, 13), QTime(7, 30, 15, 250), Qt::UTC).addSecs(variant);
    run.spelling = SpellingChoices{1, 0, 2, 1, 0, 1, 2, 0, 1, 1};
    run.completed = true;
    run.allType = 14;
    run.diffType = 3;
    run.time = 1234;
    run.speed = 3.25f;
    run.point = -12.5f;
    run.parcent = 78.5f;
    run.rank = QStringLiteral("B++");
    run.guides = {QStringLiteral("shika"), QStringLiteral("tsu")};
    // Covers a key before the first sentence (sentence -1, no expected character), direct,
    // alternative, missed and refused keys, a repeated position after a miss, and a long 40000 ms
    // delay.
    run.keys = {
        key(-1, 0, QChar(), u'x', KeyOutcome::BeforeFirstSentence, "", "", 900),
        key(0, 1, u's', u's', KeyOutcome::Direct, "し", "shi", 420),
        key(0, 2, u'i', u'h', KeyOutcome::Alternative, "し", "shi", 130),
        key(0, 3, u'i', u'i', KeyOutcome::Direct, "し", "shi", 95),
        key(0, 4, u'k', u'q', KeyOutcome::Miss, "か", "ka", 310),
        key(0, 4, u'k', u'k', KeyOutcome::Direct, "か", "ka", 88),
        key(0, 5, u'a', u'a', KeyOutcome::Direct, "か", "ka", 70),
        key(1, 1, u't', u't', KeyOutcome::Direct, "つ", "tsu", 600),
        key(1, 2, u's', u'x', KeyOutcome::Refused, "つ", "tsu", 200),
        key(1, 2, u's', u's', KeyOutcome::Direct, "つ", "tsu", 150),
        key(1, 3, u'u', u'u', KeyOutcome::Direct, "つ", "tsu", 40000),
    };
    return run;
}

class HistoryStoreTest : public testing::Test
{
protected:
    QString dbPath() const { return folder.file(QStringLiteral("history.db")); }

    // The user_version of the file, read by a connection of the test's own.
    qint64 userVersion(const QString &path)
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        const qint64 version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return version;
    }

    TempFolder folder;
};

TEST_F(HistoryStoreTest, RunReadsBackEqualWithKeysOfEveryOutcome)
{
    HistoryStore store(dbPath());
    const RunRecord second = sampleRun(1);
    // first is trimmed to an unfinished run with no rank, four keys and one guide, so a shorter
    // run must also read back exactly.
    RunRecord first = sampleRun(0);
    first.completed = false;
    first.rank.clear();
    first.keys.resize(4);
    first.guides.resize(1);
    // Written out of order: read back oldest first.
    const std::optional<qint64> secondId = store.addRun(second);
    const std::optional<qint64> firstId = store.addRun(first);
    ASSERT_TRUE(secondId && firstId) << qPrintable(store.error());
    EXPECT_TRUE(store.error().isEmpty());

    const std::optional<std::vector<RunRecord>> runs = store.runs();
    ASSERT_TRUE(runs) << qPrintable(store.error());
    ASSERT_EQ(runs->size(), 2u);
    // The expected records take the ids that addRun returned, and are then compared whole with ==.
    RunRecord expectedFirst = first;
    expectedFirst.id = *firstId;
    RunRecord expectedSecond = second;
    expectedSecond.id = *secondId;
    EXPECT_TRUE((*runs)[0] == expectedFirst);
    EXPECT_TRUE((*runs)[1] == expectedSecond);
    EXPECT_EQ((*runs)[1].keys, second.keys);
    EXPECT_EQ((*runs)[1].guides, second.guides);
    EXPECT_EQ((*runs)[1].startedAt, second.startedAt);
    EXPECT_EQ(store.runCount(), 2);
}

TEST_F(HistoryStoreTest, MissingFileAndFolderAreMadeWithTheFirstRunAndNotBefore)
{
    // Neither the data folder nor the folder below it exists; constructing the store must not
    // create them, and only addRun does.
    const QString path = folder.file(QStringLiteral("data/Sorakey/history.db"));
    HistoryStore store(path);
    EXPECT_FALSE(QFile::exists(path)); // the menu starts without opening it
    ASSERT_TRUE(store.addRun(sampleRun())) << qPrintable(store.error());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(userVersion(path), HistoryStore::kSchemaVersion);

    // A new game reads what the last one wrote.
    HistoryStore again(path);
    EXPECT_EQ(again.runCount(), 1);
}

TEST_F(HistoryStoreTest, FileInWalMode)
{
    HistoryStore store(dbPath());
    ASSERT_TRUE(store.addRun(sampleRun()));
    // A -wal file beside the database after a write shows that it is in write-ahead-log mode.
    EXPECT_TRUE(QFile::exists(dbPath() + QStringLiteral("-wal")));
}

// The first schema, as the first version of the game wrote it, with one run in it.
void writeVersionOneFile(const QString &path, const RunRecord &run)
{
    sqlite3 *db = nullptr;
    // Builds the version-one tables directly with sqlite3, holding run 7 and its two guides, and
    // sets user_version to 1.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const char *schema = R"sql(
CREATE TABLE runs (
    id INTEGER PRIMARY KEY, started_at_ms INTEGER NOT NULL, course TEXT NOT NULL,
    file_path TEXT NOT NULL, file_crc INTEGER NOT NULL,
    zi INTEGER NOT NULL, ti INTEGER NOT NULL, tu INTEGER NOT NULL, si INTEGER NOT NULL,
    fu INTEGER NOT NULL, sya INTEGER NOT NULL, zya INTEGER NOT NULL, tya INTEGER NOT NULL,
    la INTEGER NOT NULL, input_view INTEGER NOT NULL, completed INTEGER NOT NULL,
    all_type INTEGER NOT NULL, diff_type INTEGER NOT NULL, time INTEGER NOT NULL,
    speed REAL NOT NULL, point REAL NOT NULL, parcent REAL NOT NULL, rank TEXT NOT NULL);
CREATE TABLE run_keys (run_id INTEGER PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,
    format INTEGER NOT NULL, key_count INTEGER NOT NULL, keys BLOB NOT NULL);
CREATE TABLE run_guides (run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
    sentence INTEGER NOT NULL, guide TEXT NOT NULL, PRIMARY KEY (run_id, sentence)) WITHOUT ROWID;
INSERT INTO runs VALUES (7, 1797147015250, 'normal', '', 305419896, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1,
    14, 3, 1234, 3.25, -12.5, 78.5, 'B++');
INSERT INTO run_guides VALUES (7, 0, 'shika'), (7, 1, 'tsu');
PRAGMA user_version = 1;
)sql";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The given run's keys go into run 7's row with format 1 and their count, as a bound blob, so
    // the migrated store must decode them back to run.keys.
    const QByteArray log = KeyLog::encode(run.keys);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO run_keys VALUES (7, 1, ?1, ?2)", -1, &insert, nullptr);
    sqlite3_bind_int64(insert, 1, qint64(run.keys.size()));
    sqlite3_bind_blob(insert, 2, log.constData(), int(log.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

TEST_F(HistoryStoreTest, OlderFileIsMigratedAndKeepsItsRuns)
{
    const RunRecord old = sampleRun();
    writeVersionOneFile(dbPath(), old);
    ASSERT_EQ(userVersion(dbPath()), 1);

    HistoryStore store(dbPath());
    const std::optional<std::vector<RunRecord>> runs = store.runs();
    ASSERT_TRUE(runs) << qPrintable(store.error());
    EXPECT_EQ(userVersion(dbPath()), HistoryStore::kSchemaVersion);
    ASSERT_EQ(runs->size(), 1u);
    // The run keeps id 7 from the old file; its spelling columns, millisecond start time and
    // checksum must map onto the current fields.
    EXPECT_EQ((*runs)[0].id, 7);
    EXPECT_EQ((*runs)[0].course, QStringLiteral("normal"));
    EXPECT_EQ((*runs)[0].fileCrc, 0x12345678u);
    EXPECT_EQ((*runs)[0].spelling, (SpellingChoices{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ((*runs)[0].startedAt, QDateTime(QDate(2026, 12, 13), QTime(7, 30, 15, 250), Qt::UTC));
    EXPECT_EQ((*runs)[0].keys, old.keys);
    EXPECT_EQ((*runs)[0].guides, old.guides);
    // A new run is added after the migration, next to the old one.
    ASSERT_TRUE(store.addRun(sampleRun(1)));
    EXPECT_EQ(store.runCount(), 2);

    // The index of the second version is there.
    sqlite3 *db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'runs_by_course_time'", -1, &query,
                       nullptr);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), 1);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

TEST_F(HistoryStoreTest, FileOfANewerGameIsLeftAlone)
{
    {
        // The store is closed at the end of the block, so the raw connection below edits a file
        // that no store holds open.
        HistoryStore store(dbPath());
        ASSERT_TRUE(store.addRun(sampleRun()));
    }
    sqlite3 *db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    // Sets a user_version above kSchemaVersion.
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    HistoryStore store(dbPath());
    // stderr is captured so that the expected failure line stays out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.addRun(sampleRun(1)));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.error().contains(QStringLiteral("newer"))) << qPrintable(store.error());
    EXPECT_FALSE(store.runs());
    // The file keeps version 99: no migration or rewrite is attempted.
    EXPECT_EQ(userVersion(dbPath()), 99);
}

// A file that cannot be used: the run is not kept, one line on stderr names the file,
// the store says why it is empty, and nothing is thrown.
struct BadFileCase
{
    const char *name;
    std::function<QString(const TempFolder &)> prepare; // returns the path of the file
    // Set for cases that rely on file permissions.
    bool needsNonRoot = false;
};

class BadFile : public HistoryStoreTest, public testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadFile, RunIsNotKeptAndTheStoreSaysWhy)
{
    if (GetParam().needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root writes a file whatever its mode";
    const QString path = GetParam().prepare(folder);
    // A store built with 100 as its second argument, like the lock test below.
    HistoryStore store(path, 100);

    testing::internal::CaptureStderr();
    const std::optional<qint64> id = store.addRun(sampleRun());
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(id);
    // Exactly one newline: one line per failed write.
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
    // The store prints the path with native separators, so the search uses the same form.
    EXPECT_NE(stderrText.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos) << stderrText;
    EXPECT_TRUE(store.error().contains(QDir::toNativeSeparators(path))) << qPrintable(store.error());

    // The statistics window gets the reason instead of runs.
    EXPECT_FALSE(store.runs());
    EXPECT_FALSE(store.error().isEmpty());
}

QString writeGarbage(const TempFolder &folder)
{
    QByteArray garbage;
    // 8 KiB of bytes from a fixed formula, the same on every run.
    for (int i = 0; i < 8192; ++i)
        garbage.append(char((i * 131 + 7) % 251));
    return folder.write(QStringLiteral("history.db"), garbage);
}

QString damagedHeader(const TempFolder &folder)
{
    // A real database whose first page was overwritten.
    const QString path = folder.file(QStringLiteral("history.db"));
    {
        HistoryStore store(path);
        store.addRun(sampleRun());
    }
    // The -wal and -shm files are removed, so only the damaged main file remains.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    // Overwrites the first 100 bytes, the SQLite file header.
    file.write(QByteArray(100, 'x'));
    return path;
}

QString fileIsAFolder(const TempFolder &folder)
{
    const QString path = folder.file(QStringLiteral("history.db"));
    // A folder stands where the database file should be.
    QDir().mkpath(path);
    return path;
}

QString folderIsAFile(const TempFolder &folder)
{
    // A plain file takes the parent folder's name, so the folder cannot be made.
    folder.write(QStringLiteral("Sorakey"), "not a folder");
    return folder.file(QStringLiteral("Sorakey/history.db"));
}

QString readOnlyFile(const TempFolder &folder)
{
    const QString path = folder.file(QStringLiteral("history.db"));
    {
        HistoryStore store(path);
        store.addRun(sampleRun());
    }
    // Owner read only: writing fails unless the process runs as root, hence needsNonRoot.
    QFile::setPermissions(path, QFile::ReadOwner);
    return path;
}

INSTANTIATE_TEST_SUITE_P(HistoryStore, BadFile,
                         testing::Values(BadFileCase{"GarbageBytes", writeGarbage},
                                         BadFileCase{"DamagedHeader", damagedHeader},
                                         BadFileCase{"FileIsAFolder", fileIsAFolder},
                                         BadFileCase{"FolderIsAFile", folderIsAFile},
                                         BadFileCase{"ReadOnlyFile", readOnlyFile, true}),
                         caseName);

TEST_F(HistoryStoreTest, GarbageIsNotOverwritten)
{
    const QString path = writeGarbage(folder);
    const QByteArray before = folder.read(QStringLiteral("history.db"));
    HistoryStore store(path, 100);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.addRun(sampleRun()));
    testing::internal::GetCapturedStderr();
    // The bytes after the failed write equal those before it, so the store neither repairs nor
    // replaces a file it cannot read.
    EXPECT_EQ(folder.read(QStringLiteral("history.db")), before);
}

TEST_F(HistoryStoreTest, LockHeldBeyondTheTimeoutLosesThatRunOnly)
{
    HistoryStore store(dbPath(), 100);
    ASSERT_TRUE(store.addRun(sampleRun(0)));

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on the other connection and holds it until COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    // The lock outlasts the store's wait, so this run is lost; the error says locked, and stderr
    // names the file.
    EXPECT_FALSE(store.addRun(sampleRun(1)));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find(dbPath().toStdString()), std::string::npos) << stderrText;
    EXPECT_TRUE(store.error().contains(QStringLiteral("locked"))) << qPrintable(store.error());
    // Reading goes on beside the writer (WAL).
    EXPECT_EQ(store.runCount(), 1);

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // After the lock is released, the next run is kept. The lost run leaves no trace, so the
    // second stored run is sampleRun(2).
    ASSERT_TRUE(store.addRun(sampleRun(2))) << qPrintable(store.error());
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[1].fileCrc, sampleRun(2).fileCrc);
}

TEST_F(HistoryStoreTest, LockReleasedWithinTheTimeoutLosesNothing)
{
    HistoryStore store(dbPath());
    ASSERT_TRUE(store.addRun(sampleRun(0)));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other connection commits after 300 ms on its own thread while addRun waits, so a store
    // with the default wait still writes.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(store.addRun(sampleRun(1))) << qPrintable(store.error());
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(store.runCount(), 2);
}

// Two copies of the game on one file that neither has made yet, writing at once: as
// two threads with a store each, and as two processes.
struct TwoWritersCase
{
    const char *name;
    bool processes;
};

class TwoWriters : public HistoryStoreTest, public testing::WithParamInterface<TwoWritersCase>
{
};

TEST_P(TwoWriters, LoseNothing)
{
    // The writers use variants 0 to 39 and 1000 to 1039, so all 80 checksums differ and a lost or
    // doubled run shows in the count.
    constexpr int kRunsEach = 40;
    const auto write = [this](int first) {
        HistoryStore store(dbPath());
        int kept = 0;
        for (int i = 0; i < kRunsEach; ++i)
            kept += store.addRun(sampleRun(first + i)) ? 1 : 0;
        return kept;
    };
    if (GetParam().processes) {
        // Flushes stdio before fork, so buffered output is not written twice, once by each
        // process.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(write(1000) == kRunsEach ? 0 : 1);
        EXPECT_EQ(write(0), kRunsEach);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        int keptByOne = 0;
        // keptByOne is written by the thread and read only after join.
        std::thread one([&] { keptByOne = write(0); });
        EXPECT_EQ(write(1000), kRunsEach);
        one.join();
        EXPECT_EQ(keptByOne, kRunsEach);
    }

    HistoryStore store(dbPath());
    const auto runs = store.runs();
    ASSERT_TRUE(runs) << qPrintable(store.error());
    ASSERT_EQ(runs->size(), std::size_t(2 * kRunsEach));
    std::set<quint32> crcs;
    for (const RunRecord &run : *runs) {
        // Every run, from either writer, must keep the full key log.
        EXPECT_EQ(run.keys, sampleRun().keys);
        crcs.insert(run.fileCrc);
    }
    EXPECT_EQ(crcs.size(), std::size_t(2 * kRunsEach));
}

INSTANTIATE_TEST_SUITE_P(HistoryStore, TwoWriters,
                         testing::Values(TwoWritersCase{"Threads", false}, TwoWritersCase{"Processes", true}),
                         caseName);

TEST_F(HistoryStoreTest, WriterWritesWhatIsQueuedBeforeTheGameEnds)
{
    HistoryStore store(dbPath());
    {
        // The writer is destroyed right after queuing, at the end of this block; its destruction
        // must still write both runs.
        RunWriter writer(store);
        writer.keep(sampleRun(0));
        writer.keep(sampleRun(1));
        // Ends at once, as a player who leaves a course and closes the game.
    }
    EXPECT_EQ(store.runCount(), 2);
}

TEST_F(HistoryStoreTest, WriterReportsEachRun)
{
    HistoryStore store(dbPath());
    std::atomic<int> kept = 0;
    RunWriter writer(store);
    writer.setWritten([&kept](bool ok) { kept += ok ? 1 : 0; });
    for (int i = 0; i < 3; ++i)
        writer.keep(sampleRun(i));
    // flush returns after the queued runs are written, so the count below covers all three
    // callbacks.
    writer.flush();
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(store.runCount(), 3);
}

// --- The best of a course so far ---

// A small history: runs of two built-in courses, one of them left with Escape at a
// higher figure, and runs of two player files of the same name but other questions.
class BestPointTest : public HistoryStoreTest
{
protected:
    void SetUp() override
    {
        // Eight runs: two built-in courses and file runs under two checksums, with an unfinished
        // run of a high point among the normal runs and among the 0xAAAA file runs.
        store = std::make_unique<HistoryStore>(dbPath());
        add(QStringLiteral("normal"), 0x1111u, true, 200.0f);
        add(QStringLiteral("normal"), 0x1111u, true, 250.5f);
        add(QStringLiteral("normal"), 0x1111u, false, 900.0f); // left: not a result
        add(QStringLiteral("special"), 0x2222u, true, -40.0f);
        add(QStringLiteral("special"), 0x2222u, true, -12.5f);
        add(QStringLiteral("file"), 0xAAAAu, true, 120.0f);
        add(QStringLiteral("file"), 0xAAAAu, false, 999.0f);
        add(QStringLiteral("file"), 0xBBBBu, true, 480.25f);
    }

    void add(const QString &course, quint32 crc, bool completed, float point)
    {
        // The current run count is the variant, so each run gets its own start time; value_or(0)
        // stands in if counting fails.
        RunRecord run = sampleRun(int(store->runCount().value_or(0)));
        run.course = course;
        run.fileCrc = crc;
        run.completed = completed;
        run.point = point;
        const std::optional<qint64> id = store->addRun(run);
        ASSERT_TRUE(id) << qPrintable(store->error());
        run.id = *id;
        // added keeps each run with its store id, so bestRun results can be compared whole.
        added.push_back(run);
    }

    std::unique_ptr<HistoryStore> store;
    std::vector<RunRecord> added; // with their ids
};

struct BestPointCase
{
    const char *name;
    const char *course;
    quint32 crc;
    std::optional<float> best;
};

class BestPoint : public BestPointTest, public testing::WithParamInterface<BestPointCase>
{
};

TEST_P(BestPoint, IsTheHighestCompletedRunOfTheCourseOrFile)
{
    const BestPointCase &c = GetParam();
    // The outer optional fails only on a read error; the point inside is empty when no completed
    // run matches.
    const std::optional<PreviousBest> best = store->bestPoint(QString::fromLatin1(c.course), c.crc);
    ASSERT_TRUE(best) << qPrintable(store->error());
    EXPECT_EQ(best->point, c.best);

    // The run of that best, whole, for the ghost to race.
    const std::optional<std::optional<RunRecord>> run = store->bestRun(QString::fromLatin1(c.course), c.crc);
    ASSERT_TRUE(run) << qPrintable(store->error());
    ASSERT_EQ(run->has_value(), c.best.has_value());
    if (c.best) {
        // The stored run is found by its completed flag and point; each expected best point occurs
        // only once among the completed runs.
        const auto stored = std::find_if(added.begin(), added.end(), [&](const RunRecord &r) {
            return r.completed && r.point == *c.best;
        });
        ASSERT_NE(stored, added.end());
        EXPECT_EQ(**run, *stored);
    }
}

// Of runs with as many points, the quicker is the one to race.
TEST_F(BestPointTest, BestRunOfEqualPointsIsTheQuickest)
{
    // Three completed apply runs of 300 points, added slow, quick, slow; bestRun must pick the
    // quick one, neither the first nor the last added.
    RunRecord slow = sampleRun(20);
    slow.course = QStringLiteral("apply");
    slow.completed = true;
    slow.point = 300;
    slow.time = 4000;
    RunRecord quick = slow;
    quick.time = 3500;
    ASSERT_TRUE(store->addRun(slow));
    const std::optional<qint64> quickId = store->addRun(quick);
    ASSERT_TRUE(quickId);
    ASSERT_TRUE(store->addRun(slow));
    const std::optional<std::optional<RunRecord>> run = store->bestRun(QStringLiteral("apply"), 0);
    ASSERT_TRUE(run && *run);
    EXPECT_EQ((*run)->id, *quickId);
    EXPECT_EQ((*run)->time, 3500);
}

// For built-in courses the checksum is ignored, while for file runs it picks the runs; names match
// case-sensitively, and unmatched cases give no point.
const BestPointCase kBestPoints[] = {
    {"BuiltInCourseLeftRunNotCounted", "normal", 0x1111u, 250.5f},
    // A built-in course is one course whatever its file's checksum says.
    {"BuiltInCourseAnyChecksum", "normal", 0x9999u, 250.5f},
    {"NegativePoints", "special", 0x2222u, -12.5f},
    {"CourseNeverPlayed", "apply", 0x1111u, std::nullopt},
    {"CourseNamesAreExact", "Normal", 0x1111u, std::nullopt},
    {"FileByItsChecksum", "file", 0xAAAAu, 120.0f},
    {"OtherFileOfTheSameName", "file", 0xBBBBu, 480.25f},
    {"FileNeverPlayed", "file", 0x1111u, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(HistoryStore, BestPoint, testing::ValuesIn(kBestPoints), caseName);

// A file that is not a history: nothing to tell, rather than "no best yet".
TEST_F(HistoryStoreTest, BestPointOfAnUnreadableFileIsNothing)
{
    // 4096 bytes of 'x' are not a database, so both queries fail with an error naming the file
    // instead of reporting no best.
    QFile garbage(dbPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    HistoryStore store(dbPath());
    EXPECT_FALSE(store.bestPoint(QStringLiteral("normal"), 0));
    EXPECT_FALSE(store.bestRun(QStringLiteral("normal"), 0));
    EXPECT_TRUE(store.error().contains(QStringLiteral("history.db"))) << qPrintable(store.error());
}

// The key logs the ranking server could not take: one per course and file, the one with
// the most points; the first of equal points stays.
TEST_F(HistoryStoreTest, KeepsTheBestKeyLogOfEachCourseAndFile)
{
    const QDateTime at(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    const auto log = [&](const char *course, quint32 crc, double points, const char *request) {
        return KeptKeyLog{QString::fromLatin1(course), crc, points, at, QByteArray(request)};
    };
    // Read without a failure, and none kept.
    const std::optional<std::optional<KeptKeyLog>> none{std::optional<KeptKeyLog>()};
    HistoryStore store(dbPath());
    EXPECT_EQ(store.bestKeyLog(QStringLiteral("normal"), 1), none);

    // Each offer says whether keepBestKeyLog should keep it. A lower or equal point is refused, a
    // higher one replaces the kept log, and a new course or checksum starts its own entry.
    const struct
    {
        KeptKeyLog offered;
        bool kept;
    } steps[] = {
        {log("normal", 1, 280, "first"), true},
        {log("normal", 1, 150.5, "worse"), false},
        {log("normal", 1, 280, "as good"), false},
        {log("normal", 1, 312.25, "better"), true},
        {log("normal", 2, -40, "another file"), true},
        {log("mania", 1, 10, "another course"), true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.offered.request.constData());
        EXPECT_EQ(store.keepBestKeyLog(step.offered), step.kept) << qPrintable(store.error());
    }
    // The kept log equals the offered one in every field, time and request body included.
    EXPECT_EQ(store.bestKeyLog(QStringLiteral("normal"), 1), log("normal", 1, 312.25, "better"));
    EXPECT_EQ(store.bestKeyLog(QStringLiteral("normal"), 2), log("normal", 2, -40, "another file"));
    EXPECT_EQ(store.bestKeyLog(QStringLiteral("mania"), 1), log("mania", 1, 10, "another course"));
    EXPECT_EQ(store.bestKeyLog(QStringLiteral("apply"), 1), none);
}

// A file of the first version gets the table of the key logs, and keeps its runs.
TEST_F(HistoryStoreTest, OlderFileTakesKeyLogs)
{
    // The version-one file has no key-log table; keeping a log must upgrade the schema while the
    // run stays.
    writeVersionOneFile(dbPath(), sampleRun());
    HistoryStore store(dbPath());
    const KeptKeyLog kept{QStringLiteral("normal"), 7, 1.5, QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC), "body"};
    EXPECT_EQ(store.keepBestKeyLog(kept), true) << qPrintable(store.error());
    EXPECT_EQ(store.bestKeyLog(QStringLiteral("normal"), 7), kept);
    EXPECT_EQ(store.runCount(), 1);
    EXPECT_EQ(userVersion(dbPath()), HistoryStore::kSchemaVersion);
}

} // namespace
