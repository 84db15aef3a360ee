#include "pages/pages.h"

#include "pages/historychart.h"
#include "pages/html.h"
#include "pages/rank.h"

namespace Pages {

namespace {

using Html::escape;

// The newest results a table lists and a chart draws; a player who registered more sees
// the latest ones.
constexpr qsizetype kTableRows = 100;
constexpr qsizetype kChartResults = 500;

QString historyRow(const ReceivedResult &r)
{
    const Submission &s = r.submission;
    return QStringLiteral("<tr><td class=\"date\">%1</td><td class=\"num\">%2%3</td><td class=\"rank\">%6</td>"
                          "<td class=\"num\">%4</td><td class=\"num\">%5%</td><td class=\"num wide\">%7</td>"
                          "<td class=\"num wide\">%8</td><td class=\"num wide\">%9</td><td class=\"wide\">%10</td>"
                          "</tr>\n")
        .arg(Html::dateCell(r.receivedAtMs), s.hiScore ? QStringLiteral("★ ") : QString(), Html::number(s.point),
             Html::number(s.speed), Html::number(s.parcent), escape(rankOf(s)), QString::number(s.allType),
             QString::number(s.diffType), Html::number(s.time), escape(s.comment));
}

QString courseSection(const CourseInfo &course, const QList<ReceivedResult> &results)
{
    QString rows;
    for (qsizetype i = results.size() - 1; i >= 0 && i >= results.size() - kTableRows; --i)
        rows += historyRow(results[i]);
    const QString shown = results.size() > kTableRows
                              ? QStringLiteral("（新しい %1 件）").arg(QString::number(kTableRows))
                              : QString();
    return QStringLiteral("<section id=\"%1\">\n<h2>%2</h2>\n<p class=\"note\">登録 %3 件%4　"
                          "<a href=\"/ranking?course=%1\">%2のランキング</a></p>\n%5"
                          "<div class=\"scroll\"><table>\n<thead><tr><th>日時</th><th>点数</th><th>ランク</th>"
                          "<th>速度<br>[打/sec]</th><th>正解率</th><th class=\"wide\">タイプ総数</th><th class=\"wide\">誤打数</th>"
                          "<th class=\"wide\">タイム<br>[sec]</th><th class=\"wide\">コメント</th></tr></thead>\n"
                          "<tbody>\n%6</tbody>\n</table></div>\n</section>\n")
        .arg(course.name, escape(course.heading), QString::number(results.size()), shown,
             historyChart(results.mid(std::max<qsizetype>(0, results.size() - kChartResults))), rows);
}

} // namespace

QString player(const QString &name, const QList<ReceivedResult> &history)
{
    QString sections;
    for (const CourseInfo &course : Courses::all()) {
        QList<ReceivedResult> results;
        for (const ReceivedResult &r : history) {
            if (r.submission.course == course.name)
                results.append(r);
        }
        if (!results.isEmpty())
            sections += courseSection(course, results);
    }
    const QString content = QStringLiteral("<h1>%1 さんの記録</h1>\n<p class=\"note\">コースごとの点数とタイプ速度の推移です"
                                           "（表は新しい順、★は自己ベスト更新）。</p>\n%2")
                                .arg(escape(name), sections);
    return Html::document(name + QStringLiteral(" さんの記録"), content, Html::Section::None);
}

} // namespace Pages
