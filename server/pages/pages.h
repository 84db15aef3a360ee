#pragma once

#include "registration/courses.h"
#include "store/store.h"
#include "registration/submission.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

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

// The ranking of the courses given; only is the course asked for, or nullptr for all;
// which says which results the rows are ranked among (a link switches to the other).
// Verified rows carry the mark 「検証済み」 and class="verified".
QString ranking(const QList<CourseRanking> &courses, const CourseInfo *only, Ranked which = Ranked::Verified);

// The query key that asks /ranking for the ranking of every result ("all=1"), beside
// course=.
inline constexpr char kAllResultsKey[] = "all";

// The manual-registration form, filled with values (by field key) and, unless problem is
// empty, saying what kept the last try from being registered.
QString registForm(const QHash<QString, QString> &values, const QString &problem);

// The answer to a manual registration that was stored at place. It is unverified: its
// link leads to the ranking of every result.
QString registered(const Submission &submission, int place);

// A page that says only what went wrong.
QString message(const QString &title, const QString &text);

// Which of a player's results a page shows: the newest kPlayerPageResults of each
// course, or, when a course is named, that course's alone, the newest of those numbered
// below before (a course's results are numbered from its first, 1 up, so a number stays
// with its result when more come in). The link under each table leads to the results
// before the oldest it shows.
inline constexpr qsizetype kPlayerPageResults = 200;

struct PlayerPart
{
    QString course;                 // empty: every course
    std::optional<qsizetype> before; // with a course: the results numbered below it

    // The part a query asks for ("course=normal&before=801"); an unknown course or a
    // before that is no positive whole number is left out.
    static PlayerPart of(const QHash<QString, QString> &query);
};

// One player's results per course: a chart and a table each, of the part asked for.
// Each row says whether the result was verified, held (and why) or unverified.
QString player(const QString &name, const QList<ReceivedResult> &history, const PlayerPart &part = {});

} // namespace Pages
