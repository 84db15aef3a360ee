/*
 * DailyCourses turns the player's game folders into the daily-play dialog's choices and question
 * files. sources() lists the four built-in courses and then the practice library's files. source()
 * and sourcePath() resolve an id from that list to a file. makeRandom reads one source, draws
 * records from it and writes random.txt beside the history; makeDaily draws the day's challenge
 * from the whole library into daily.txt. Both report through Made, whose path stays empty and
 * error set on failure, and done days go through a HistoryStore opened afresh on each call.
 */
#include "dailycourses.h"

#include "historystore.h"

#include <QDir>
#include <QFileInfo>

namespace History {

namespace {

struct BuiltIn
{
    const char *course;
    const char *title;
};

// The order here is the order sources() lists them in, and course is the id handed to
// builtInCourse by sourcePath.
constexpr BuiltIn kBuiltIn[] = {
    {"normal", "NORMAL"}, {"special", "SPECIAL"}, {"apply", "APPLY"}, {"mania", "MANIA"}};

// The records written as the question file at path, or why they could not be.
DailyCourses::Made written(const std::vector<CourseRecord> &records, const QString &path)
{
    DailyCourses::Made made;
    // On failure path stays empty and records 0, so a caller tells failure from success by path or
    // error alone.
    if (!writeQuestionFile(records, path)) {
        made.error = QStringLiteral("問題ファイルを書けません: %1").arg(QDir::toNativeSeparators(path));
        return made;
    }
    made.path = path;
    made.records = int(records.size());
    return made;
}

} // namespace

DailyCourses::DailyCourses(GameFiles files)
    : m_files(std::move(files))
{
}

QString DailyCourses::libraryFolder() const
{
    return m_files.practiceLibrary();
}

QList<DailyCourses::Source> DailyCourses::sources() const
{
    QList<Source> sources;
    for (const BuiltIn &course : kBuiltIn)
        sources.append(Source{QLatin1String(course.course), QLatin1String(course.title), true});
    for (const QString &path : practiceLibraryFiles(libraryFolder())) {
        const QString name = QFileInfo(path).fileName();
        // A library source's id is its bare file name, so sourcePath joins it back onto
        // libraryFolder; the title drops only the last suffix, "a.b.txt" being listed as 練習 a.b.
        sources.append(Source{name, QStringLiteral("練習 %1").arg(QFileInfo(path).completeBaseName()), false});
    }
    return sources;
}

std::optional<DailyCourses::Source> DailyCourses::source(const QString &id) const
{
    // Rebuilds the list, reading the library folder again, so an id whose file was removed since
    // gives nothing.
    for (const Source &source : sources())
        if (source.id == id)
            return source;
    return std::nullopt;
}

QString DailyCourses::sourcePath(const Source &source) const
{
    return source.builtIn ? m_files.builtInCourse(source.id) : QDir(libraryFolder()).filePath(source.id);
}

QString DailyCourses::randomCoursePath() const
{
    return QFileInfo(m_files.history()).dir().filePath(QStringLiteral("random.txt"));
}

QString DailyCourses::dailyCoursePath() const
{
    return QFileInfo(m_files.history()).dir().filePath(QStringLiteral("daily.txt"));
}

DailyCourses::Made DailyCourses::makeRandom(const Source &source, int count, quint64 seed) const
{
    Made made;
    const QString from = sourcePath(source);
    QString error;
    const std::vector<CourseRecord> records = readCourseRecords(from, &error);
    // Empty covers both a file that failed to load, with error set, and one with no record before
    // its end marker, with error empty; the message is chosen by which.
    if (records.empty()) {
        made.error = error.isEmpty() ? QStringLiteral("問題がありません: %1").arg(QDir::toNativeSeparators(from))
                                     : QStringLiteral("%1\r\n(%2)").arg(error, QDir::toNativeSeparators(from));
        return made;
    }
    return written(randomDraw(records, count, seed), randomCoursePath());
}

DailyCourses::Made DailyCourses::makeDaily(QDate day) const
{
    Made made;
    // Library files that do not load add no records, and the challenge is also empty when no
    // record has 1 to kDailyMaxKeys keys.
    const std::vector<CourseRecord> challenge = dailyChallenge(libraryRecords(libraryFolder()), day);
    if (challenge.empty()) {
        made.error = QStringLiteral("練習用の問題ファイルがありません: %1").arg(QDir::toNativeSeparators(libraryFolder()));
        return made;
    }
    return written(challenge, dailyCoursePath());
}

std::optional<std::vector<QDate>> DailyCourses::doneDays() const
{
    // Opened per call, so nothing of the history is held open between doneDays and markDailyDone.
    HistoryStore store(m_files.history());
    return store.dailyDoneDays();
}

bool DailyCourses::markDailyDone(QDate day) const
{
    HistoryStore store(m_files.history());
    return store.markDailyDone(day);
}

} // namespace History
