/*
 * Runs the command-line mode. isCommand checks only the first argument to choose between this mode
 * and the game. run then checks every argument, requires exactly one of --report and --practice,
 * and reads the whole history before doing anything else. It analyses the history once and either
 * prints a report (text or JSON) on out or writes a practice course to a file. It returns 0 on
 * success, 1 when the history is missing, empty or unreadable or the course cannot be written, and
 * 2 for bad options. Every message goes to err.
 */
#include "commandline.h"

#include "history/analysis.h"
#include "history/historystore.h"
#include "history/practicecourse.h"
#include "history/report.h"

#include <QFileInfo>

#include <optional>

namespace CommandLine {

namespace {

// The options are compared exactly, with no prefixes and no "--opt=value" form. "-h" is written
// out in place as a second spelling of --help.
const QString kHelp = QStringLiteral("--help");
const QString kReport = QStringLiteral("--report");
const QString kJson = QStringLiteral("--json");
const QString kPractice = QStringLiteral("--practice");

const QString kUsage = QStringLiteral(
    "使い方: sorakey [オプション]\n"
    "オプションなしでゲームを始めます。\n"
    "  --report           苦手な音、よくある打ち間違い、コースごとの記録を表示します\n"
    "  --report --json    同じ内容を JSON で表示します\n"
    "  --practice FILE    苦手な音を集めた練習コースを FILE に書きます\n"
    "  --help             この説明を表示します\n"
    "記録はゲームと同じ history.db から読みます。\n");

// Writes the UTF-8 bytes directly and flushes at once, so that text on out and err appears in the
// order it was written.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Every run of the history, or nothing (said on err) when there is none.
std::optional<std::vector<History::RunRecord>> readHistory(const GameFiles &files, std::FILE *err)
{
    const QString path = files.history();
    // The store would create a missing file; a report creates nothing.
    if (!QFileInfo(path).isFile()) {
        print(err, QStringLiteral("sorakey: 記録がありません (%1 がありません)\n").arg(path));
        return std::nullopt;
    }
    History::HistoryStore store(path);
    std::optional<std::vector<History::RunRecord>> runs = store.runs();
    if (!runs) {
        print(err, QStringLiteral("sorakey: 記録を読めません: %1\n").arg(store.error()));
        return std::nullopt;
    }
    // An existing file with no runs counts as no history: the message names the path, and run
    // exits with 1.
    if (runs->empty()) {
        print(err, QStringLiteral("sorakey: 記録がありません (%1 にはまだコースの記録がありません)\n").arg(path));
        return std::nullopt;
    }
    return runs;
}

// The reason comes first, then a blank line, then the full usage text.
int usageError(const QString &what, std::FILE *err)
{
    print(err, QStringLiteral("sorakey: %1\n\n").arg(what) + kUsage);
    return 2;
}

} // namespace

bool isCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.first();
    // Only the first argument decides. "--json --report" is a command, but "foo --report" starts
    // the game and never reaches run's option errors.
    return first == kHelp || first == QStringLiteral("-h") || first == kReport || first == kPractice ||
           first == kJson;
}

int run(const QStringList &arguments, const GameFiles &files, std::FILE *out, std::FILE *err)
{
    bool report = false;
    bool json = false;
    std::optional<QString> practiceFile;
    // Arguments are read in order, and help returns at once wherever it stands. "--report --help"
    // prints the usage and exits with 0, but "--bogus --help" fails on --bogus first and exits
    // with 2.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == kHelp || argument == QStringLiteral("-h")) {
            print(out, kUsage);
            return 0;
        }
        if (argument == kReport) {
            report = true;
        } else if (argument == kJson) {
            json = true;
        } else if (argument == kPractice) {
            // The next argument is always taken as the file name and skipped, even one that looks
            // like an option, as in "--practice --report". A missing or empty name is a usage
            // error.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                return usageError(QStringLiteral("--practice には書き出すファイルの名前が要ります"), err);
            practiceFile = arguments[++i];
        } else {
            return usageError(QStringLiteral("知らないオプションです: %1").arg(argument), err);
        }
    }
    // This is an error when neither option is given (for example --json alone) and when both are
    // given.
    if (report == practiceFile.has_value())
        return usageError(QStringLiteral("--report か --practice FILE のどちらかを一つ指定してください"), err);
    if (json && !report)
        return usageError(QStringLiteral("--json は --report と使います"), err);

    const std::optional<std::vector<History::RunRecord>> runs = readHistory(files, err);
    if (!runs)
        return 1;
    const History::Analysis analysis = History::analyse(*runs);

    if (report) {
        if (json) {
            const QByteArray bytes = History::reportJson(analysis);
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
            std::fflush(out);
        } else {
            print(out, History::reportText(analysis));
        }
        return 0;
    }

    // The same history gives the same course; a longer history another one.
    const quint32 seed = quint32(analysis.keys) * 2654435761u + quint32(analysis.runs);
    const History::PracticeResult made = History::makePracticeCourse(
        analysis, History::wordBankPath(files.programFolder()), *practiceFile, seed);
    if (!made.ok) {
        print(err, QStringLiteral("sorakey: %1\n").arg(made.error));
        return 1;
    }
    // Each focus unit is wrapped in 「」 and the units are joined with no separator. With no units,
    // the summary ends right after the count of questions.
    QStringList units;
    for (const History::PracticeFocus &focus : made.course.focus)
        units.append(QStringLiteral("「%1」").arg(focus.unit));
    print(out, QStringLiteral("練習コースを書きました: %1 (%2 問%3)\n")
                   .arg(*practiceFile)
                   .arg(made.course.records.size())
                   .arg(units.isEmpty() ? QString() : QStringLiteral(", ") + units.join(QString())));
    return 0;
}

} // namespace CommandLine
