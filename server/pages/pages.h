#pragma once

#include "registration/courses.h"
#include "store/store.h"
#include "registration/submission.h"

#include <QHash>
#include <QList>
#include <QString>

// The server's web pages, as UTF-8 HTML text: made from the values they are given, so
// that they can be read without a server. Every text that came from a player is escaped.
namespace Pages {

// One course's part of the ranking page.
struct CourseRanking
{
    const CourseInfo *course;
    QList<RankingRow> rows;
};

// The game's home page: what it is, how to play, the ranking and the check code.
QString home(qint64 registrations);

// The ranking of the courses given; only is the course asked for, or nullptr for all.
QString ranking(const QList<CourseRanking> &courses, const CourseInfo *only);

// The manual-registration form, filled with values (by field key) and, unless problem is
// empty, saying what kept the last try from being registered.
QString registForm(const QHash<QString, QString> &values, const QString &problem);

// The answer to a manual registration that was stored at place.
QString registered(const Submission &submission, int place);

// A page that says only what went wrong.
QString message(const QString &title, const QString &text);

// One player's results per course: a chart and a table each.
QString player(const QString &name, const QList<ReceivedResult> &history);

} // namespace Pages
