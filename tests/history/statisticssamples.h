#pragma once

#include "history/analysis.h"
#include "history/statisticswindow.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

// What the statistics window's tests share: a small analysis with a known order of
// weakness, and sources that hand it out and note what the window asked of them.
namespace StatisticsSamples {

inline History::UnitFigures unitFigures(const char16_t *kana, double weakness, bool uncertain = false, int typed = 40)
{
    History::UnitFigures unit;
    unit.unit = QString::fromUtf16(kana);
    unit.isKana = true;
    unit.typed = typed;
    unit.misses = int(weakness);
    unit.missRate = double(unit.misses) / typed;
    unit.smoothedMissRate = unit.missRate;
    unit.medianFirstKeyMs = 300;
    unit.medianThroughMs = 420;
    unit.slowness = 1.0 + weakness / 10;
    unit.weakness = weakness;
    unit.uncertain = uncertain;
    return unit;
}

inline History::KeyFigures keyFigures(char16_t key, double missRate, double slowness, bool uncertain = false)
{
    History::KeyFigures figures;
    figures.key = QChar(key);
    figures.typed = 100;
    figures.misses = int(missRate * 100);
    figures.missRate = missRate;
    figures.medianDelayMs = 200 * slowness;
    figures.slowness = slowness;
    figures.uncertain = uncertain;
    return figures;
}

inline History::Confusion confusion(const char16_t *unit, const char *spelling, int offset, char16_t typed, int count)
{
    History::Confusion c;
    c.unit = QString::fromUtf16(unit);
    c.spelling = QLatin1String(spelling);
    c.offset = offset;
    c.expected = c.spelling[offset];
    c.typed = QChar(typed);
    c.count = count;
    return c;
}

// Twelve kana the player is sure of, weakest first, and two typed too seldom to judge,
// one of them with the highest score of all; three keys and two courses.
inline History::Analysis sampleAnalysis()
{
    History::Analysis analysis;
    analysis.runs = 12;
    analysis.keys = 4000;
    const char16_t *ranked[] = {u"つ", u"ぬ", u"しゃ", u"ふ", u"ち", u"を", u"ざ", u"ん", u"っ", u"き", u"か", u"あ"};
    double weakness = 12;
    for (const char16_t *kana : ranked)
        analysis.units.push_back(unitFigures(kana, weakness--));
    analysis.units.push_back(unitFigures(u"ゑ", 1)); // rare: in no cell of the chart
    analysis.units.push_back(unitFigures(u"ぢゅ", 30, true, 3));
    analysis.units.push_back(unitFigures(u"ぴ", 25, true, 2));
    analysis.keyFigures = {keyFigures(u'a', 0.30, 0.9), keyFigures(u'k', 0.01, 2.0), keyFigures(u'j', 0.05, 1.0),
                           keyFigures(u'!', 0.20, 1.1), keyFigures(u'q', 0.9, 3.0, true)};
    analysis.confusions = {confusion(u"つ", "tsu", 1, u'y', 9), confusion(u"しゃ", "sha", 1, u'y', 5),
                           confusion(u"ふ", "fu", 0, u'h', 3)};
    const QDateTime start(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC);
    for (const char *course : {"normal", "file"}) {
        History::CourseProgress progress;
        progress.course = QLatin1String(course);
        for (int i = 0; i < 6; ++i) {
            History::CoursePoint point;
            point.runId = i;
            point.startedAt = start.addDays(i);
            point.point = float(100 + 20 * i);
            point.speed = float(3 + 0.2 * i);
            point.parcent = float(90 + i);
            point.personalBest = true;
            progress.points.push_back(point);
        }
        analysis.progress.push_back(progress);
    }
    return analysis;
}

// Sources that hand out an analysis and note what the window asked of them.
struct FakeSources
{
    StatisticsWindow::Loaded loaded;
    QString practicePath;
    QString practiceError;
    int loads = 0;
    QStringList composedFrom; // the weakest kana of each analysis the composer was given
    std::optional<QByteArray> replay; // what the ranking server answers for any entry
    QList<qint64> replaysAsked;

    StatisticsWindow::Sources sources()
    {
        return {[this] {
                    ++loads;
                    return loaded;
                },
                [this](const History::Analysis &analysis) {
                    composedFrom.append(analysis.weakest(1).empty() ? QString() : analysis.weakest(1).front()->unit);
                    return StatisticsWindow::Practice{practicePath, practiceError};
                },
                [this](qint64 id) {
                    replaysAsked.append(id);
                    return replay;
                }};
    }
};

template<typename T>
T *child(const QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

} // namespace StatisticsSamples
