/*
 * Turns an Analysis into a readable Japanese report and into a JSON document, and reads the
 * analysis without changing it. reportText writes four sections in order: totals, the weakest
 * units, common mistypes and each course's runs. It caps the first two lists at kReportUnits and
 * kReportConfusions. reportJson writes every unit, key figure, mistype and course in the
 * analysis's order, without those caps. The anonymous helpers each format one value or turn one
 * analysis type into a JSON object.
 */
#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace History {

namespace {

// rate is a fraction: 0.125 becomes "12.5%".
QString percent(double rate)
{
    return QString::number(rate * 100, 'f', 1) + u'%';
}

QString dateText(const QDateTime &when)
{
    // The text report shows local time, while the JSON writes each run start as a UTC ISO date.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString courseName(const CourseProgress &progress)
{
    // The file path is appended only when it is set.
    return progress.filePath.isEmpty() ? progress.course : progress.course + u' ' + progress.filePath;
}

QJsonObject unitJson(const UnitFigures &unit)
{
    return QJsonObject{
        {QStringLiteral("unit"), unit.unit},
        {QStringLiteral("kana"), unit.isKana},
        {QStringLiteral("samples"), unit.typed},
        {QStringLiteral("misses"), unit.misses},
        {QStringLiteral("missRate"), unit.missRate},
        {QStringLiteral("smoothedMissRate"), unit.smoothedMissRate},
        {QStringLiteral("medianFirstKeyMs"), unit.medianFirstKeyMs},
        {QStringLiteral("medianThroughMs"), unit.medianThroughMs},
        {QStringLiteral("smoothedKeyMs"), unit.smoothedKeyMs},
        {QStringLiteral("slowness"), unit.slowness},
        {QStringLiteral("weakness"), unit.weakness},
        {QStringLiteral("uncertain"), unit.uncertain},
    };
}

QJsonObject keyJson(const KeyFigures &key)
{
    return QJsonObject{
        {QStringLiteral("key"), QString(key.key)},
        {QStringLiteral("typed"), key.typed},
        {QStringLiteral("misses"), key.misses},
        {QStringLiteral("missRate"), key.missRate},
        {QStringLiteral("medianDelayMs"), key.medianDelayMs},
        {QStringLiteral("slowness"), key.slowness},
        {QStringLiteral("uncertain"), key.uncertain},
    };
}

QJsonObject confusionJson(const Confusion &confusion)
{
    return QJsonObject{
        {QStringLiteral("unit"), confusion.unit},
        {QStringLiteral("spelling"), confusion.spelling},
        {QStringLiteral("offset"), confusion.offset},
        {QStringLiteral("expected"), QString(confusion.expected)},
        {QStringLiteral("typed"), QString(confusion.typed)},
        {QStringLiteral("count"), confusion.count},
        {QStringLiteral("text"), describe(confusion)},
    };
}

QJsonObject progressJson(const CourseProgress &progress)
{
    QJsonArray runs;
    // best ends as the point of the last run flagged personalBest, or 0 when no run is flagged.
    double best = 0;
    for (const CoursePoint &point : progress.points) {
        runs.append(QJsonObject{
            {QStringLiteral("runId"), point.runId},
            {QStringLiteral("startedAt"), point.startedAt.toUTC().toString(Qt::ISODate)},
            {QStringLiteral("point"), point.point},
            {QStringLiteral("speed"), point.speed},
            {QStringLiteral("parcent"), point.parcent},
            {QStringLiteral("personalBest"), point.personalBest},
        });
        if (point.personalBest)
            best = point.point;
    }
    return QJsonObject{
        {QStringLiteral("course"), progress.course},
        {QStringLiteral("filePath"), progress.filePath},
        {QStringLiteral("best"), best},
        {QStringLiteral("runs"), runs},
    };
}

} // namespace

QString reportText(const Analysis &analysis)
{
    QString text = QStringLiteral("記録: %1 回, %2 打鍵").arg(analysis.runs).arg(analysis.keys);
    // No correct key yet: no usual pace to tell.
    if (analysis.medianKeyMs > 0)
        text += QStringLiteral(", ふだんの 1 打 %1 ms").arg(qRound(analysis.medianKeyMs));
    text += u'\n';

    text += QStringLiteral("\n苦手な音 (苦手な順)\n");
    // An empty list is reported as no unit yet typed kMinSamples times.
    const std::vector<const UnitFigures *> weakest = analysis.weakest(kReportUnits);
    if (weakest.empty())
        text += QStringLiteral("  まだわかりません: どの音も %1 回以上打たれていません\n").arg(kMinSamples);
    int rank = 0;
    for (const UnitFigures *unit : weakest) {
        // Each arg fills the lowest remaining %n, and the two-argument arg fills %2 with the unit
        // and %3 with its miss rate in one call.
        text += QStringLiteral("  %1. 「%2」 ミス %3, 1 打 %4 ms (ふだんの %5 倍), %6 回\n")
                    .arg(++rank)
                    .arg(unit->unit, percent(unit->smoothedMissRate))
                    .arg(qRound(unit->smoothedKeyMs))
                    .arg(unit->slowness, 0, 'f', 2)
                    .arg(unit->typed);
    }
    // Uncertain units are kept out of the ranking; only how many there are is reported.
    const auto uncertain = std::count_if(analysis.units.begin(), analysis.units.end(),
                                         [](const UnitFigures &unit) { return unit.uncertain; });
    if (uncertain > 0)
        text += QStringLiteral("  (ほかに %1 個の音は打った回数がまだ %2 回未満で、順位をつけていません)\n")
                    .arg(uncertain)
                    .arg(kMinSamples);

    text += QStringLiteral("\nよくある打ち間違い\n");
    if (analysis.confusions.empty())
        text += QStringLiteral("  ありません\n");
    // At most kReportConfusions lines, in the analysis's order.
    for (std::size_t i = 0; i < analysis.confusions.size() && int(i) < kReportConfusions; ++i) {
        const Confusion &confusion = analysis.confusions[i];
        text += QStringLiteral("  %1 (%2 回)\n").arg(describe(confusion)).arg(confusion.count);
    }

    text += QStringLiteral("\nコースごとの記録\n");
    if (analysis.progress.empty())
        text += QStringLiteral("  最後まで終えたコースはまだありません\n");
    for (const CourseProgress &progress : analysis.progress) {
        text += QStringLiteral("  %1: %2 回\n").arg(courseName(progress)).arg(progress.points.size());
        for (const CoursePoint &point : progress.points) {
            // In "%4%%5" the % right after %4 stays as a literal percent sign, and %5 takes the
            // best mark or an empty string.
            text += QStringLiteral("    %1  %2 点  %3 打/秒  正確さ %4%%5\n")
                        .arg(dateText(point.startedAt))
                        .arg(double(point.point), 0, 'f', 1)
                        .arg(double(point.speed), 0, 'f', 2)
                        .arg(double(point.parcent), 0, 'f', 1)
                        .arg(point.personalBest ? QStringLiteral("  ★自己ベスト") : QString());
        }
    }
    return text;
}

QByteArray reportJson(const Analysis &analysis)
{
    // Each array keeps the order of the analysis's own lists.
    QJsonArray units;
    for (const UnitFigures &unit : analysis.units)
        units.append(unitJson(unit));
    QJsonArray keys;
    for (const KeyFigures &key : analysis.keyFigures)
        keys.append(keyJson(key));
    QJsonArray confusions;
    for (const Confusion &confusion : analysis.confusions)
        confusions.append(confusionJson(confusion));
    QJsonArray progress;
    for (const CourseProgress &course : analysis.progress)
        progress.append(progressJson(course));
    const QJsonObject root{
        {QStringLiteral("runs"), analysis.runs},
        {QStringLiteral("keys"), analysis.keys},
        {QStringLiteral("medianKeyMs"), analysis.medianKeyMs},
        {QStringLiteral("units"), units},
        {QStringLiteral("keyFigures"), keys},
        {QStringLiteral("confusions"), confusions},
        {QStringLiteral("progress"), progress},
    };
    // Indented, so the file stays readable by eye.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace History
