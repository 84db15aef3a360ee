/*
 * Renders a verified result's replay page and its race data. replay() groups the played keys by
 * sentence into timed elements, builds one list item per sentence with sentenceBlock, and adds a
 * summary and the paceChart SVG. It wraps these with kReplayStyle in Html::document. Every moment
 * is carried as a CSS delay or custom property counted from page load, so playback needs no
 * script. ghostJson writes the same run as compact JSON, and the layout constants place
 * paceChart's bars in a fixed 520 by 220 viewBox.
 */
#include "pages/replaypage.h"

#include "pages/html.h"
#include "pages/rank.h"
#include "registration/courses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace Pages {

namespace {

using Html::escape;

constexpr double kWidth = 520;
constexpr double kHeight = 220;
// The plot area runs from kLeft to kRight horizontally. kTop is the axis top and kBottom is the
// zero line.
constexpr double kLeft = 44;
constexpr double kRight = 508;
constexpr double kTop = 30;
constexpr double kBottom = 190;
// The number of gaps between gridlines; the grid draws kIntervals + 1 lines.
constexpr int kIntervals = 4;
constexpr QStringView kBarColour = u"#4aa3ff";
constexpr QStringView kAverageColour = u"#f08a00";

QString coordinate(double v)
{
    return QString::number(v, 'f', 1);
}

// Keys per second in a sentence, from its coming up to its last key.
double pace(const CoreReplay::PlayedSentence &sentence)
{
    const qint64 ms = sentence.doneAtMs - sentence.shownAtMs;
    // A sentence with no positive duration gets pace 0 rather than a division by zero.
    return ms > 0 ? sentence.keys * 1000.0 / double(ms) : 0.0;
}

QString paceText(double keysPerSecond)
{
    return QString::number(keysPerSecond, 'f', 2);
}

// The top of the axis: the smallest of 1, 2 or 5 times a power of ten, times
// kIntervals, that holds max.
double axisTop(double max)
{
    // For max 7.3, span/4 is 1.825, so base is 1. Factor 1 gives 4, which is too small, and factor
    // 2 gives 8, so the top is 8. For max 0, span is 1 and base is 0.1, and the top becomes 2.
    const double span = std::max(max, 1.0);
    const double base = std::pow(10.0, std::floor(std::log10(span / kIntervals)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (base * factor * kIntervals >= span)
            return base * factor * kIntervals;
    }
    return base * 10 * kIntervals;
}

// A key as the page writes it: a space as an open box, so that a wrong space shows.
QString keyText(char16_t code)
{
    if (code == u' ')
        return QStringLiteral("␣");
    // Control characters and DEL are shown as the replacement character instead of being written
    // raw.
    if (code < 0x20 || code == 0x7f)
        return QStringLiteral("�");
    return escape(QString(QChar(code)));
}

// One sentence: its text, then every key typed in it in order, the right ones making
// up its guide as typed and the wrong ones in red where they fell. Each key is an
// element (i: right, b: wrong) whose animation lights it up at its moment, given as
// --t, the shortest way a style attribute can hold it (a course is some 1,500 keys).
QString sentenceBlock(int index, const CoreReplay::PlayedSentence &sentence, const QString &keys)
{
    // The live animation starts at shownAtMs and lasts the typing time, at least 1 ms. With fill
    // mode none, the marking holds only within that window. keys is already HTML and goes in
    // unescaped, while the sentence text is escaped.
    return QStringLiteral("<li class=\"sentence\" style=\"animation-delay:%1ms;animation-duration:%2ms\">"
                          "<p class=\"ja\"><span class=\"no\">%3</span>%4</p><p class=\"typed\">%5</p>"
                          "<p class=\"pace\">%6 打/sec・%7 打・%8 秒</p></li>\n")
        .arg(QString::number(sentence.shownAtMs), QString::number(std::max<qint64>(sentence.doneAtMs - sentence.shownAtMs, 1)),
             QString::number(index + 1), escape(sentence.text), keys, paceText(pace(sentence)),
             QString::number(sentence.keys), Html::number((sentence.doneAtMs - sentence.shownAtMs) / 1000.0));
}

// The look of the replay: a character is faint until its moment, then lit; the sentence
// being typed is marked while it is; the bar fills over the whole run.
constexpr QStringView kReplayStyle = uR"css(
<style>
.replay{list-style:none;margin:0;padding:0}
.replay .sentence{margin:.4rem 0;padding:.3rem .6rem;border-left:.3rem solid var(--cloud);animation-name:live;
  animation-timing-function:steps(1,end);animation-fill-mode:none}
.replay .ja{margin:0;font-size:1.05rem}
.replay .no{display:inline-block;min-width:2.2em;color:#4b6680;font-size:.85rem}
.replay .typed{margin:0 0 0 2.2em;font-family:ui-monospace,"DejaVu Sans Mono",monospace;font-size:1.05rem;
  word-break:break-all}
.replay .typed i,.replay .typed b{font-style:normal;font-weight:normal;animation:lit 1ms steps(1,end) var(--t) both}
.replay .typed b{color:#e5534b;text-decoration:underline wavy #e5534b}
.replay .pace{margin:0 0 0 2.2em;color:#4b6680;font-size:.85rem}
.figures span{white-space:nowrap;margin-right:1em}
.playbar{height:.5rem;background:var(--cloud);border-radius:.25rem;overflow:hidden}
.playbar div{height:100%;width:100%;background:var(--sky);animation:fill linear both}
@keyframes lit{from{opacity:.25}to{opacity:1}}
@keyframes live{from,to{border-left-color:var(--sun);background:#fffbe0}}
@keyframes fill{from{width:0}to{width:100%}}
@media (prefers-reduced-motion:reduce){.replay *,.replay .sentence,.playbar div{animation:none!important}}
</style>
)css";

} // namespace

QString replayAddress(qint64 id)
{
    // The id goes in as plain digits, and the query name is id.
    return QStringLiteral("/replay?id=") + QString::number(id);
}

QString paceChart(const CoreReplay::PlayedRun &run)
{
    // A run with no sentences gets no chart at all.
    if (run.sentences.empty())
        return {};
    double max = 0;
    int keys = 0;
    for (const CoreReplay::PlayedSentence &sentence : run.sentences) {
        max = std::max(max, pace(sentence));
        keys += sentence.keys;
    }
    // The average counts every key over totalMs rather than averaging the per-sentence paces, so
    // pauses between sentences lower it. For example, 300 keys in 60000 ms gives 5.00.
    const double average = run.totalMs > 0 ? keys * 1000.0 / double(run.totalMs) : 0.0;
    // The axis must hold the average line as well as the tallest bar.
    const double top = axisTop(std::max(max, average));
    // y maps 0 to kBottom and top to kTop. With top 8, a pace of 4 sits at 190 - 0.5 × 160 = 110.
    const auto y = [top](double v) { return kBottom - v / top * (kBottom - kTop); };

    QString grid;
    for (int i = 0; i <= kIntervals; ++i) {
        // With top 8, the gridline labels read 0, 2, 4, 6 and 8.
        const double v = top * i / kIntervals;
        grid += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>"
                               "<text x=\"%4\" y=\"%5\" text-anchor=\"end\" stroke=\"none\" fill=\"#4b6680\">%6</text>")
                    .arg(coordinate(kLeft), coordinate(y(v)), coordinate(kRight), coordinate(kLeft - 6),
                         coordinate(y(v) + 4), Html::number(v));
    }
    // Each sentence gets an equal slot of the 464 units. With 20 sentences a slot is 23.2 wide,
    // and its bar takes 70% of it after a 15% offset, never narrower than 0.5.
    const double slot = (kRight - kLeft) / double(run.sentences.size());
    QString bars;
    for (std::size_t i = 0; i < run.sentences.size(); ++i) {
        const double v = pace(run.sentences[i]);
        bars += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"><title>%5 文目　%6 打/sec</title></rect>")
                    .arg(coordinate(kLeft + slot * double(i) + slot * 0.15), coordinate(y(v)),
                         coordinate(std::max(slot * 0.7, 0.5)), coordinate(kBottom - y(v)), QString::number(i + 1),
                         paceText(v));
    }
    const QString averageLine =
        QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"%4\" stroke-width=\"2\" "
                       "stroke-dasharray=\"6 4\"><title>平均 %5 打/sec</title></line>")
            .arg(coordinate(kLeft), coordinate(y(average)), coordinate(kRight), kAverageColour, paceText(average));
    const QString labels =
        QStringLiteral("<text x=\"%1\" y=\"18\" fill=\"%2\">■ 文ごとのタイプ速度 [打/sec]</text>"
                       "<text x=\"%3\" y=\"18\" text-anchor=\"end\" fill=\"%4\">- - 平均 %5</text>"
                       "<text x=\"%6\" y=\"%7\" fill=\"#4b6680\">1</text>"
                       "<text x=\"%8\" y=\"%7\" text-anchor=\"end\" fill=\"#4b6680\">%9 文目</text>")
            .arg(coordinate(kLeft), kBarColour, coordinate(kRight), kAverageColour, paceText(average),
                 coordinate(kLeft + slot * 0.15), coordinate(kBottom + 18), coordinate(kRight),
                 QString::number(run.sentences.size()));
    return QStringLiteral("<svg class=\"chart\" viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"文ごとのタイプ速度\" "
                          "font-size=\"13\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                          "<g stroke=\"#d6e6f5\" stroke-width=\"1\">%3</g>\n<g fill=\"%4\">%5</g>\n%6\n%7</svg>\n")
        .arg(coordinate(kWidth), coordinate(kHeight), grid, kBarColour, bars, averageLine, labels);
}

QString replay(const ReceivedResult &result, const CoreReplay::PlayedRun &run)
{
    const Submission &s = result.submission;
    const CourseInfo *course = Courses::find(s.course);
    const QString heading = course ? course->heading : s.course;

    std::vector<QString> keys(run.sentences.size());
    for (const CoreReplay::PlayedKey &key : run.keys) {
        // Keys whose sentence index is out of range are skipped; a negative index becomes huge as
        // size_t, so it is skipped too.
        if (std::size_t(key.sentence) >= keys.size())
            continue;
        // The tag is b for a wrong key and i for a right one, which are the two element names
        // kReplayStyle animates.
        keys[std::size_t(key.sentence)] += QStringLiteral("<%1 style=\"--t:%2ms\">%3</%1>")
                                               .arg(key.missed ? QLatin1Char('b') : QLatin1Char('i'))
                                               .arg(key.atMs)
                                               .arg(keyText(key.code));
    }
    QString sentences;
    for (std::size_t i = 0; i < run.sentences.size(); ++i)
        sentences += sentenceBlock(int(i), run.sentences[i], keys[i]);

    // One pass of arg() each, so that a nickname holding "%1" stays as it is.
    const QString figures = QStringLiteral("<span>タイプ総数 %1</span><span>誤打数 %2</span><span>タイム %3 秒</span>")
                                 .arg(QString::number(s.allType), QString::number(s.diffType), Html::number(s.time));
    // The name is URL-encoded in the link and escaped as text. figures goes in as %9 in the same
    // single pass.
    const QString summary =
        QStringLiteral("<p><a href=\"/player?name=%1\">%2</a> さん・%3・%4<span class=\"verified-mark\">検証済み</span></p>\n"
                       "<p class=\"figures\"><span>点数 <strong>%5</strong></span><span>ランク <strong>%6</strong></span>"
                       "<span>速度 %7 打/sec</span><span>正解率 %8%</span>%9</p>\n")
            .arg(Html::urlEncode(s.name), escape(s.name), escape(heading), Html::dateTime(result.receivedAtMs),
                 Html::number(s.point), escape(rankOf(s)), Html::number(s.speed), Html::number(s.parcent), figures);
    // kReplayStyle holds % signs (as in 100%), so it goes in through the single pass, where
    // inserted text is not scanned again. The play bar lasts totalMs, at least 1 ms.
    const QString content =
        QStringLiteral("%1<h1>リプレイ</h1>\n<section>\n%2<div class=\"playbar\"><div style=\"animation-duration:%3ms\">"
                       "</div></div>\n<p class=\"note\">ページを開いた時が「GO!!」です。打った文字が実際の速さで順に"
                       "濃くなり、赤い文字は誤打です（打った位置に出ます）。もう一度見るにはページを読み込み直して"
                       "ください。</p>\n</section>\n<section>\n<h2>文ごとの速さ</h2>\n%4</section>\n"
                       "<section>\n<h2>打った順に</h2>\n<ol class=\"replay\">\n%5</ol>\n</section>\n"
                       "<p><a href=\"/ranking?course=%6\">%7のランキング</a></p>\n")
            .arg(kReplayStyle, summary, QString::number(std::max<qint64>(run.totalMs, 1)), paceChart(run), sentences,
                 Html::urlEncode(s.course), escape(heading));
    return Html::document(s.name + QStringLiteral(" さんのリプレイ"), content, Html::Section::None);
}

QByteArray ghostJson(const ReceivedResult &result, const CoreReplay::PlayedRun &run)
{
    QJsonArray sentences;
    for (const CoreReplay::PlayedSentence &sentence : run.sentences) {
        sentences.append(QJsonObject{{QStringLiteral("shownAtMs"), sentence.shownAtMs},
                                     {QStringLiteral("doneAtMs"), sentence.doneAtMs}});
    }
    QJsonArray keys;
    // Each key is a bare [ms, sentence, position] array rather than an object, which keeps a
    // course of many keys small.
    for (const CoreReplay::PlayedKey &key : run.keys)
        keys.append(QJsonArray{key.atMs, key.sentence, key.position});
    // The course comes from run, not from the submission.
    const QJsonObject answer{
        {QStringLiteral("id"), result.id},
        {QStringLiteral("name"), result.submission.name},
        {QStringLiteral("course"), run.course},
        {QStringLiteral("point"), result.submission.point},
        {QStringLiteral("totalMs"), run.totalMs},
        {QStringLiteral("sentences"), sentences},
        {QStringLiteral("keys"), keys},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace Pages
