/*
 * Checks the player page that Pages::player builds from a list of received results and the part
 * chosen by the page's query. A course shows at most 200 results, newest first, with links to
 * older results and back to the newest. Helpers make numbered results, cut one course's section
 * out of the HTML and read each row's points, so the rows on a page can be compared with an
 * expected run of result numbers. With no course in the query every course of the player is shown;
 * naming a known course shows only that course.
 */
#include "pages/html.h"
#include "pages/pages.h"

#include "casename.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Results 1 to count of a course, oldest first; the points of result i are i.
QList<ReceivedResult> results(const QString &course, int count, qint64 startMs)
{
    QList<ReceivedResult> list;
    for (int i = 1; i <= count; ++i) {
        ReceivedResult r;
        r.submission.name = QStringLiteral("sora");
        r.submission.course = course;
        r.submission.allType = 1000;
        r.submission.trueType = 1000;
        r.submission.speed = 5;
        r.submission.parcent = 100;
        r.submission.time = 200;
        r.submission.point = i;
        r.submission.comment = QStringLiteral("c");
        // Each result comes one minute after the one before, so the list's oldest-first order is
        // also its order in time. The mania results start at 1000000000 ms, after all 450 normal
        // ones; the last of those is at 27000000 ms.
        r.receivedAtMs = startMs + i * 60000;
        list.append(r);
    }
    return list;
}

// The section of course in html.
QString section(const QString &html, const QString &course)
{
    const qsizetype from = html.indexOf(QStringLiteral("<section id=\"%1\">").arg(course));
    if (from < 0)
        return {};
    // The section runs from its opening tag to the first </section> after it. A course with no
    // section gives an empty string, which the test reads as the course not being shown.
    return html.mid(from, html.indexOf(QStringLiteral("</section>"), from) - from);
}

// The points of the rows of a section's table, top to bottom.
QList<int> rowPoints(const QString &section)
{
    // Reads the number cell that follows each row's date cell. The optional "★ " mark and a minus
    // sign are allowed so that every row's points are caught, and the lazy .*? keeps a match
    // inside one date cell.
    static const QRegularExpression row(QStringLiteral("<tr><td class=\"date\">.*?</td><td class=\"num\">(?:★ )?(-?\\d+)</td>"));
    QList<int> points;
    for (auto it = row.globalMatch(section); it.hasNext();)
        points.append(it.next().captured(1).toInt());
    return points;
}

QList<int> descending(int from, int to)
{
    QList<int> list;
    // Counts down from from to to, both included, so descending(3, 1) is 3, 2, 1. It gives an
    // empty list when from is below to.
    for (int i = from; i >= to; --i)
        list.append(i);
    return list;
}

struct PartCase
{
    const char *name;
    const char *query;  // the page's query after the nickname
    // Results are numbered from the oldest, 1, to the newest, 450.
    int newest, oldest; // the normal course's results shown, by number
    const char *olderLink; // nullptr: none
    bool newestLink;
    // Only the page with no course in the query, or one naming an unknown course, shows the mania
    // section.
    bool maniaShown;
};

class PlayerPageOf : public testing::TestWithParam<PartCase>
{
};

TEST_P(PlayerPageOf, ShowsAtMost200ResultsPerCourseWithLinks)
{
    const PartCase &c = GetParam();
    // The 450 normal results fill three parts of 200, 200 and 50. The 3 mania results fit in one
    // part with no older link.
    const QList<ReceivedResult> history = results(QStringLiteral("normal"), 450, 0)
                                          + results(QStringLiteral("mania"), 3, 1000000000);
    const QString html = Pages::player(QStringLiteral("sora"), history,
                                       Pages::PlayerPart::of(Html::decodeForm(QByteArray(c.query))));
    const QString normal = section(html, QStringLiteral("normal"));
    EXPECT_EQ(rowPoints(normal), descending(c.newest, c.oldest));
    // The caption with the shown range is expected whenever fewer than all 450 results are on the
    // page. That holds for every case here, since a part shows at most 200.
    EXPECT_EQ(normal.contains(QStringLiteral("（%1〜%2 件目）").arg(c.oldest).arg(c.newest)),
              c.newest - c.oldest + 1 < 450);
    if (c.olderLink) {
        // Ampersands inside the href are written as &amp;. The before value is the number of the
        // oldest result shown, so the next part starts just below it.
        EXPECT_TRUE(normal.contains(QStringLiteral("<a href=\"/player?name=sora&amp;course=normal&amp;before=%1\">"
                                                   "それより古い記録</a>")
                                        .arg(QString::fromLatin1(c.olderLink))))
            << normal.toStdString();
    } else {
        EXPECT_FALSE(normal.contains(QStringLiteral("それより古い記録")));
    }
    EXPECT_EQ(normal.contains(QStringLiteral("<a href=\"/player?name=sora\">最新の記録</a>")), c.newestLink);
    const QString mania = section(html, QStringLiteral("mania"));
    EXPECT_EQ(!mania.isEmpty(), c.maniaShown);
    if (c.maniaShown) {
        EXPECT_EQ(rowPoints(mania), descending(3, 1));
        EXPECT_FALSE(mania.contains(QStringLiteral("それより古い記録")));
    }
}

// The newest part runs from 450 down to 251, which is 200 rows. before=251 gives 250 to 51, and
// before=51 gives the last 50. A before beyond the last result, one that is not a number, or zero
// falls back to that course's newest part, with no link to the newest. An unknown course falls
// back to the whole page.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerPageOf,
    testing::Values(PartCase{"Newest", "", 450, 251, "251", false, true},
                    PartCase{"Older", "course=normal&before=251", 250, 51, "51", true, false},
                    PartCase{"Oldest", "course=normal&before=51", 50, 1, nullptr, true, false},
                    PartCase{"BeforeBeyondTheLast", "course=normal&before=9999", 450, 251, "251", false, false},
                    PartCase{"OneCourseNewest", "course=normal", 450, 251, "251", false, false},
                    PartCase{"UnknownCourseShowsAll", "course=hard&before=51", 450, 251, "251", false, true},
                    PartCase{"BeforeNotANumber", "course=normal&before=x", 450, 251, "251", false, false},
                    PartCase{"BeforeZero", "course=normal&before=0", 450, 251, "251", false, false}),
    caseName);

TEST(PlayerPage, ACourseWithoutResultsSaysSo)
{
    // Only normal results exist, so asking for mania gives the message and no section at all.
    const QString html = Pages::player(QStringLiteral("sora"), results(QStringLiteral("normal"), 2, 0),
                                       Pages::PlayerPart::of({{QStringLiteral("course"), QStringLiteral("mania")}}));
    EXPECT_TRUE(html.contains(QStringLiteral("このコースの記録はありません")));
    EXPECT_FALSE(html.contains(QStringLiteral("<section")));
}

} // namespace
