/*
 * Builds one player's history page. player() walks the courses in Courses::all() order and
 * collects each course's results from history, in history's order, leaving out unverified copies
 * that hasReplayedTwin finds a verified or held match for. It picks the slice that ends just below
 * the asked-for number and hands it to courseSection, which draws a chart, a newest-first table of
 * historyRow rows and links to older or newest parts. PlayerPart::of reads a query into a part,
 * and partLink writes the query that of reads back.
 */
#include "pages/pages.h"

#include "pages/historychart.h"
#include "pages/html.h"
#include "pages/rank.h"
#include "pages/replaypage.h"
#include "registration/keytiming.h"

#include <algorithm>

namespace Pages {

namespace {

using Html::escape;

// What the server found out about a result, for its row.
QString verdictCell(const ReceivedResult &r)
{
    // A verified row links to its replay by id. A held row shows the reason text when heldReason
    // is a code KeyTiming knows, and otherwise shows the stored reason as it is; both are escaped.
    switch (r.verdict) {
    case Verdict::Verified:
        return QStringLiteral("<span class=\"verified-mark\">検証済み</span><a class=\"replay-link\" href=\"%1\">リプレイ</a>")
            .arg(replayAddress(r.id));
    case Verdict::Held: {
        const std::optional<KeyTiming::Problem> problem = KeyTiming::problemOfCode(r.heldReason);
        return QStringLiteral("保留：") + escape(problem ? KeyTiming::reasonText(*problem) : r.heldReason);
    }
    case Verdict::Unverified:
        break;
    }
    // Unverified results end here, as does any verdict value outside the three cases.
    return QStringLiteral("未検証");
}

QString historyRow(const ReceivedResult &r)
{
    const Submission &s = r.submission;
    // Unverified rows get no class, so only held and verified rows can be styled apart.
    const QString rowClass = r.verdict == Verdict::Held       ? QStringLiteral(" class=\"held\"")
                             : r.verdict == Verdict::Verified ? QStringLiteral(" class=\"verified\"")
                                                              : QString();
    // The placeholders are numbered out of column order, but the multi-argument arg() fills them
    // by number in one pass, so a comment that holds "%1" is not substituted again.
    return QStringLiteral("<tr%11><td class=\"date\">%1</td><td class=\"num\">%2%3</td><td class=\"rank\">%6</td>"
                          "<td class=\"num\">%4</td><td class=\"num\">%5%</td><td class=\"num wide\">%7</td>"
                          "<td class=\"num wide\">%8</td><td class=\"num wide\">%9</td><td class=\"wide\">%10</td>"
                          "<td class=\"verdict\">%12</td></tr>\n")
        .arg(Html::dateCell(r.receivedAtMs), s.hiScore ? QStringLiteral("★ ") : QString(), Html::number(s.point),
             Html::number(s.speed), Html::number(s.parcent), escape(rankOf(s)), QString::number(s.allType),
             QString::number(s.diffType), Html::number(s.time), escape(s.comment), rowClass, verdictCell(r));
}

QString partLink(const QString &name, const QString &course, qsizetype before)
{
    // before is the 1-based number of the oldest result shown. player() then shows the results
    // numbered below it. The course name is inserted unencoded.
    return QStringLiteral("/player?name=%1&amp;course=%2&amp;before=%3")
        .arg(Html::urlEncode(name), course, QString::number(before));
}

// The section of one course: the kPlayerPageResults results up to number end (1-based),
// the newest on top, with a link to the ones before them.
QString courseSection(const QString &name, const CourseInfo &course, const QList<ReceivedResult> &results,
                      qsizetype end)
{
    // With 450 results and end 450, first is 250, and the rows numbered 251 to 450 are shown. With
    // end 150, first is clamped to 0.
    const qsizetype first = std::max<qsizetype>(0, end - kPlayerPageResults);
    const QList<ReceivedResult> shown = results.mid(first, end - first);
    QString rows;
    // The slice is walked backwards so that the newest result is on top.
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        rows += historyRow(shown[i]);
    // The range note appears only when the table leaves some results out.
    const QString range = shown.size() < results.size()
                              ? QStringLiteral("（%1〜%2 件目）").arg(QString::number(first + 1), QString::number(end))
                              : QString();
    QString more;
    // The link passes first + 1 as before. With first 250, before=251 makes the next page end at
    // 250.
    if (first > 0) {
        more += QStringLiteral("<a href=\"%1\">それより古い記録</a>").arg(partLink(name, course.name, first + 1));
    }
    // Newer results exist beyond end, so this links to the default page, which starts from the
    // newest.
    if (end < results.size()) {
        if (!more.isEmpty())
            more += QStringLiteral("　");
        more += QStringLiteral("<a href=\"/player?name=%1\">最新の記録</a>").arg(Html::urlEncode(name));
    }
    if (!more.isEmpty())
        more = QStringLiteral("<p class=\"more\">%1</p>\n").arg(more);
    // course.name serves both as the section id and as the ranking link's course value. The chart
    // gets only the shown slice.
    return QStringLiteral("<section id=\"%1\">\n<h2>%2</h2>\n<p class=\"note\">登録 %3 件%4　"
                          "<a href=\"/ranking?course=%1\">%2のランキング</a></p>\n%5"
                          "<div class=\"scroll\"><table>\n<thead><tr><th>日時</th><th>点数</th><th>ランク</th>"
                          "<th>速度<br>[打/sec]</th><th>正解率</th><th class=\"wide\">タイプ総数</th><th class=\"wide\">誤打数</th>"
                          "<th class=\"wide\">タイム<br>[sec]</th><th class=\"wide\">コメント</th><th>検証</th></tr></thead>\n"
                          "<tbody>\n%6</tbody>\n</table></div>\n%7</section>\n")
        .arg(course.name, escape(course.heading), QString::number(results.size()), range, historyChart(shown), rows,
             more);
}

} // namespace

PlayerPart PlayerPart::of(const QHash<QString, QString> &query)
{
    // A missing or unknown course leaves the part empty (every course), and then before is
    // ignored.
    PlayerPart part;
    const CourseInfo *course = Courses::find(query.value(QStringLiteral("course")));
    if (!course)
        return part;
    part.course = course->name;
    bool ok = false;
    // toLongLong fails on non-numeric text. Zero and negatives are dropped as well.
    const qsizetype before = query.value(QStringLiteral("before")).toLongLong(&ok);
    if (ok && before > 0)
        part.before = before;
    return part;
}

namespace {

// A game with the net ranking on reports each result twice: the fourteen fields, then
// the same result with its key log, which the server re-plays. The first copy, stored
// unverified, says nothing the second does not; it is left out of the player's history
// when the second came within kTwinMs after it.
constexpr qint64 kTwinMs = 10 * 60 * 1000;

bool hasReplayedTwin(const ReceivedResult &r, const QList<ReceivedResult> &history)
{
    // Only unverified results can be hidden.
    if (r.verdict != Verdict::Unverified)
        return false;
    return std::any_of(history.begin(), history.end(), [&r](const ReceivedResult &other) {
        const Submission &a = r.submission;
        const Submission &b = other.submission;
        // The twin must be verified or held and match course, password, point and allType, and it
        // must be received at the same moment or up to kTwinMs later. A twin at 600000 ms after
        // the first copy hides it; one at 600001 ms does not. Every result is checked against the
        // whole history.
        return other.verdict != Verdict::Unverified && b.course == a.course && b.password == a.password
            && b.point == a.point && b.allType == a.allType && other.receivedAtMs >= r.receivedAtMs
            && other.receivedAtMs - r.receivedAtMs <= kTwinMs;
    });
}

} // namespace

QString player(const QString &name, const QList<ReceivedResult> &history, const PlayerPart &part)
{
    QString sections;
    for (const CourseInfo &course : Courses::all()) {
        if (!part.course.isEmpty() && course.name != part.course)
            continue;
        QList<ReceivedResult> results;
        for (const ReceivedResult &r : history) {
            if (r.submission.course == course.name && !hasReplayedTwin(r, history))
                results.append(r);
        }
        if (results.isEmpty())
            continue;
        // The results numbered below before: 0-based, the ones before index before - 1.
        const qsizetype end = std::min(results.size(), part.before.value_or(results.size() + 1) - 1);
        // before=1 gives end 0, and the course's section is left out.
        if (end > 0)
            sections += courseSection(name, course, results, end);
    }
    // Reached when no course has a result in the part asked for.
    if (sections.isEmpty())
        sections = QStringLiteral("<p>このコースの記録はありません。</p>\n");
    const QString content = QStringLiteral("<h1>%1 さんの記録</h1>\n<p class=\"note\">コースごとの点数とタイプ速度の推移です"
                                           "（表は新しい順、★は自己ベスト更新。コースごとに %2 件まで）。</p>\n%3")
                                .arg(escape(name), QString::number(kPlayerPageResults), sections);
    return Html::document(name + QStringLiteral(" さんの記録"), content, Html::Section::None);
}

} // namespace Pages
