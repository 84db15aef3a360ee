#pragma once

#include "dailyplay.h"

#include "common/gamefiles.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The files behind the daily-play dialog: where its sources are, the question files it
// writes, and the daily challenges done, kept in the player's history.
namespace History {

class DailyCourses
{
public:
    // One source of random order: a built-in course ("normal" ...) or a file of the
    // practice library (its file name, "….txt").
    struct Source
    {
        QString id;
        QString title; // what the dialog lists
        bool builtIn = false;
    };

    // A question file written for a course, or why it was not.
    struct Made
    {
        QString path; // empty when none was written
        QString error;
        int records = 0;
    };

    explicit DailyCourses(GameFiles files);

    // "data/practice" in the program folder.
    QString libraryFolder() const;
    // The four built-in courses, then the library's files in their order.
    QList<Source> sources() const;
    std::optional<Source> source(const QString &id) const;
    // The question file of a source.
    QString sourcePath(const Source &source) const;

    // Where the two courses are written: beside setting.ini and the history.
    QString randomCoursePath() const;
    QString dailyCoursePath() const;

    // Draws count records of the source with seed and writes them as the random course.
    Made makeRandom(const Source &source, int count, quint64 seed) const;
    // Writes the daily challenge of day.
    Made makeDaily(QDate day) const;

    // The days whose challenge was played to its end, from the history; nothing when it
    // cannot be read.
    std::optional<std::vector<QDate>> doneDays() const;
    // Notes day's challenge as done; false when the history could not be written.
    bool markDailyDone(QDate day) const;

private:
    GameFiles m_files;
};

} // namespace History
