/*
 * Runs the built program as a child process, each test in a temporary folder of its own, and
 * checks its command-line options: --help, --report as text or with --json, and --practice FILE.
 * SetUp copies the program and the word bank into the folder. storeRuns then fills history.db with
 * made-up runs through HistoryStore, and runProgram starts the program there and collects its exit
 * code, standard output and standard error. The tests check exit codes 0, 1 and 2, and that
 * figures go to standard output while complaints go to standard error.
 */
#include "history/historystore.h"
#include "history/practicecourse.h"
#include "history/runbuilder.h"
#include "play/questionfile.h"
#include "casename.h"
#include "tempfolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The real program copied into a folder of its own with the word bank beside it, so
// that the history.db it reads is the one in that folder.
class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(SORAKEY_PROGRAM), m_folder.file(u"sorakey"_s)));
        // Owner read, write and execute are set on the copy so that QProcess can start it from the
        // temporary folder.
        QFile::setPermissions(m_folder.file(u"sorakey"_s), QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        QFile words(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/words.txt"));
        ASSERT_TRUE(words.open(QIODevice::ReadOnly));
        m_folder.write(u"data/words.txt"_s, words.readAll());
    }

    struct Outcome
    {
        int exitCode = -1;
        QByteArray out;
        QString err;
    };

    Outcome runProgram(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display and no sound: the command line needs neither.
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        // HOME points at the temporary folder, so a run does not depend on the real account's home
        // folder.
        environment.insert(u"HOME"_s, m_folder.path());
        process.setProcessEnvironment(environment);
        process.start(m_folder.file(u"sorakey"_s), arguments);
        // After 30 seconds the default Outcome is returned, with exit code -1, so a hung program
        // fails every exit-code check instead of stalling the suite.
        if (!process.waitForFinished(30000))
            return {};
        // Standard output stays as bytes because the JSON test parses it as bytes. Standard error
        // is decoded as UTF-8 so the Japanese messages can be searched.
        return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }

    void storeRuns(int count) const
    {
        History::HistoryStore store(m_folder.file(u"history.db"_s));
        // Opens the file, creating it, even when no run is to be written.
        ASSERT_TRUE(store.runCount().has_value()) << store.error().toStdString();
        // Run i starts i days after this UTC morning, so with two runs the second starts at
        // 2026-12-02T09:00:00Z, as JsonHoldsEveryFigure expects.
        const QDateTime day(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
        for (int i = 0; i < count; ++i) {
            RunBuilder builder;
            // Each run types 12 つ as tu with a y struck at offset 1, which is three keys each, and
            // 12 か as ka, two keys each. That is 60 keys and 12 misses per run, so two runs give
            // the 120 keys and 24 misses the report tests check. Run i finishes with 100 + i, so
            // the second run's 101 is the best.
            builder.sentence(800)
                .repeat(12, u"つ"_s, u"tu"_s, 150, {{1, u'y'}})
                .repeat(12, u"か"_s, u"ka"_s, 100)
                .finished(float(100 + i), day.addDays(i));
            ASSERT_TRUE(store.addRun(builder.build()).has_value()) << store.error().toStdString();
        }
    }

    TempFolder m_folder;
};

TEST_F(CommandLineTest, HelpListsTheOptions)
{
    const Outcome outcome = runProgram({u"--help"_s});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char *option : {"--report", "--json", "--practice FILE"})
        EXPECT_TRUE(outcome.out.contains(option)) << option;
}

// One row of the no-history table: the case's name, whether an empty history.db is made first, and
// the arguments.
struct NoHistoryCase
{
    const char *name;
    bool emptyStore; // a history.db that holds no run, else none at all
    std::vector<const char16_t *> arguments;
};

// Lets googletest print a failing row by its name rather than as raw bytes.
void PrintTo(const NoHistoryCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoHistory : public CommandLineTest, public testing::WithParamInterface<NoHistoryCase>
{
};

TEST_P(NoHistory, ExitsNonZeroAndSaysSo)
{
    // storeRuns(0) leaves an existing history.db that holds no run; without it the folder has no
    // history.db at all.
    if (GetParam().emptyStore)
        storeRuns(0);
    QStringList arguments;
    for (const char16_t *argument : GetParam().arguments)
        arguments.append(QString::fromUtf16(argument));
    const Outcome outcome = runProgram(arguments);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(u"記録がありません"_s)) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(u"history.db"_s)) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.isEmpty());
    // Nothing to practise means no course file is written.
    EXPECT_FALSE(m_folder.exists(u"practice.txt"_s));
    // Asking creates no history.
    EXPECT_EQ(m_folder.exists(u"history.db"_s), GetParam().emptyStore);
}

const NoHistoryCase kNoHistoryCases[] = {
    {"ReportWithoutFile", false, {u"--report"}},
    {"JsonWithoutFile", false, {u"--report", u"--json"}},
    {"PracticeWithoutFile", false, {u"--practice", u"practice.txt"}},
    {"ReportOfEmptyStore", true, {u"--report"}},
    {"PracticeOfEmptyStore", true, {u"--practice", u"practice.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Table, NoHistory, testing::ValuesIn(kNoHistoryCases), caseName);

TEST_F(CommandLineTest, UnreadableHistoryExitsOneNamingTheFile)
{
    // 4096 bytes of 'x' are not a readable history, which must exit 1 with the file's full path in
    // the message.
    m_folder.write(u"history.db"_s, QByteArray(4096, 'x'));
    const Outcome outcome = runProgram({u"--report"_s});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(u"記録を読めません"_s)) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(m_folder.file(u"history.db"_s))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.isEmpty());
}

TEST_F(CommandLineTest, WrongOptionsExitTwo)
{
    storeRuns(1);
    // These are an unknown option, --practice without its file, --json without --report, and
    // --report together with --practice. Each must exit 2 with usage text that mentions --report.
    for (const QStringList &arguments :
         {QStringList{u"--report"_s, u"--nonsense"_s}, QStringList{u"--practice"_s}, QStringList{u"--json"_s},
          QStringList{u"--report"_s, u"--practice"_s, u"x.txt"_s}}) {
        const Outcome outcome = runProgram(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(u"--report"_s));
    }
}

TEST_F(CommandLineTest, ReportNamesTheWeakUnitConfusionAndProgress)
{
    storeRuns(2);
    const Outcome outcome = runProgram({u"--report"_s});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    const QString text = QString::fromUtf8(outcome.out);
    // つ is missed every time it is typed, so it leads the weak-unit list.
    EXPECT_TRUE(text.contains(u"1. 「つ」"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"「つ」で t の次に u ではなく y を打ちがち (24 回)"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"normal: 2 回"_s)) << text.toStdString();
}

TEST_F(CommandLineTest, JsonHoldsEveryFigure)
{
    storeRuns(2);
    const Outcome outcome = runProgram({u"--report"_s, u"--json"_s});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(outcome.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << outcome.out.toStdString();
    EXPECT_EQ(root[u"runs"_s].toInt(), 2);
    EXPECT_EQ(root[u"keys"_s].toInt(), 2 * (12 * 3 + 12 * 2));
    EXPECT_GT(root[u"medianKeyMs"_s].toDouble(), 0);

    const QJsonArray units = root[u"units"_s].toArray();
    // Only つ and か were typed, and つ, the missed one, comes first.
    ASSERT_EQ(units.size(), 2);
    const QJsonObject tu = units[0].toObject();
    EXPECT_EQ(tu[u"unit"_s].toString(), u"つ"_s);
    EXPECT_EQ(tu[u"samples"_s].toInt(), 24);
    EXPECT_EQ(tu[u"misses"_s].toInt(), 24);
    EXPECT_DOUBLE_EQ(tu[u"missRate"_s].toDouble(), 1.0);
    for (const char16_t *field : {u"kana", u"smoothedMissRate", u"medianFirstKeyMs", u"medianThroughMs",
                                  u"smoothedKeyMs", u"slowness", u"weakness", u"uncertain"})
        EXPECT_TRUE(tu.contains(QString::fromUtf16(field))) << QString::fromUtf16(field).toStdString();

    const QJsonObject confusion = root[u"confusions"_s].toArray()[0].toObject();
    EXPECT_EQ(confusion[u"expected"_s].toString(), u"u"_s);
    EXPECT_EQ(confusion[u"typed"_s].toString(), u"y"_s);
    EXPECT_EQ(confusion[u"offset"_s].toInt(), 1);
    EXPECT_EQ(confusion[u"count"_s].toInt(), 24);
    EXPECT_EQ(confusion[u"text"_s].toString(), u"「つ」で t の次に u ではなく y を打ちがち"_s);

    EXPECT_FALSE(root[u"keyFigures"_s].toArray().isEmpty());
    const QJsonObject normal = root[u"progress"_s].toArray()[0].toObject();
    EXPECT_EQ(normal[u"course"_s].toString(), u"normal"_s);
    EXPECT_DOUBLE_EQ(normal[u"best"_s].toDouble(), 101);
    const QJsonArray runs = normal[u"runs"_s].toArray();
    ASSERT_EQ(runs.size(), 2);
    // The second run starts one day after the first, and its 101 beats the first run's 100, which
    // makes it a personal best.
    EXPECT_EQ(runs[1].toObject()[u"startedAt"_s].toString(), u"2026-12-02T09:00:00Z"_s);
    EXPECT_TRUE(runs[1].toObject()[u"personalBest"_s].toBool());
}

TEST_F(CommandLineTest, PracticeWritesACourseThatLoads)
{
    storeRuns(2);
    // The course is written into a subfolder, mine, which this test does not create beforehand.
    const QString file = m_folder.file(u"mine/practice.txt"_s);
    const Outcome outcome = runProgram({u"--practice"_s, file});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(outcome.out).contains(u"「つ」"_s));
    QuestionList list;
    EXPECT_TRUE(FileLoad(list, file).ok());
    EXPECT_EQ(list.intQuestionCount, History::kPracticeRecords + 1);
    // The same history gives the same course.
    const QByteArray first = m_folder.read(u"mine/practice.txt"_s);
    ASSERT_EQ(runProgram({u"--practice"_s, file}).exitCode, 0);
    EXPECT_EQ(m_folder.read(u"mine/practice.txt"_s), first);
}

} // namespace
