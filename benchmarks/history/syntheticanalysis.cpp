/*
 * Fabricates an analysis result directly, without any runs or keys, so the statistics window can
 * be exercised at a chosen history size. Unit figures come from the kana table and key figures
 * from a fixed set of printable characters, followed by confusions and per-course progress. One
 * seeded generator fills them all in that order, so the same seed and sizes give the same
 * analysis.
 */
#include "syntheticanalysis.h"

#include "input/kanatable.h"

#include <QDateTime>

#include <algorithm>
#include <random>

History::Analysis syntheticAnalysis(int runs, qint64 keys, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    History::Analysis analysis;
    analysis.runs = runs;
    analysis.keys = keys;

    const auto syllables = kanaSyllables();
    // Half the keys are spread over the syllables, with at least 1 each. For example, 500,000 keys
    // over a table of 250 would give 1,000, and a common syllable then gets 200 to 1,200 typed
    // keys.
    const qint64 perUnit = std::max<qint64>(1, keys / qint64(syllables.size()) / 2);
    for (const KanaSyllable &syllable : syllables) {
        History::UnitFigures figures;
        figures.unit = syllable.kana.toString();
        figures.isKana = true;
        // Rare syllables get 0 to 7 typed keys, so they always come out uncertain.
        figures.typed = syllable.rare ? int(unit(random) * 8) : int(perUnit * (0.2 + unit(random)));
        // The product of two uniforms leans toward small rates, all below 0.3.
        figures.missRate = unit(random) * unit(random) * 0.3;
        figures.misses = int(figures.typed * figures.missRate);
        figures.smoothedMissRate = figures.missRate * (0.8 + 0.4 * unit(random));
        figures.medianFirstKeyMs = 150 + 400 * unit(random);
        figures.medianThroughMs = 200 + 500 * unit(random);
        figures.slowness = 0.6 + unit(random);
        figures.weakness = figures.smoothedMissRate * 4 + figures.slowness;
        figures.uncertain = figures.typed < 20;
        analysis.units.push_back(figures);
    }
    // Certain units come first, then the weakest; the sort is stable, so ties keep the table's
    // order.
    std::stable_sort(analysis.units.begin(), analysis.units.end(), [](const auto &a, const auto &b) {
        if (a.uncertain != b.uncertain)
            return !a.uncertain;
        return a.weakness > b.weakness;
    });

    const QString printable = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-,./!?");
    for (const QChar key : printable) {
        History::KeyFigures figures;
        figures.key = key;
        // keys is divided by the 42 characters before being scaled by 0.1 to 1.1.
        figures.typed = int(keys / printable.size() * (0.1 + unit(random)));
        figures.missRate = unit(random) * unit(random) * 0.2;
        figures.misses = int(figures.typed * figures.missRate);
        figures.medianDelayMs = 120 + 300 * unit(random);
        figures.slowness = 0.6 + unit(random);
        figures.uncertain = figures.typed < 20;
        analysis.keyFigures.push_back(figures);
    }

    // The same unit, offset and typed letter can be drawn more than once, giving repeated entries.
    for (int i = 0; i < 2000; ++i) {
        const KanaSyllable &syllable = syllables[std::size_t(random() % syllables.size())];
        const QString spelling = syllable.spellings().front().toString();
        History::Confusion confusion;
        confusion.unit = syllable.kana.toString();
        confusion.spelling = spelling;
        confusion.offset = int(random() % std::size_t(spelling.size()));
        confusion.expected = spelling[confusion.offset];
        confusion.typed = QChar(u'a' + char16_t(random() % 26));
        confusion.count = int(1 + 200 * unit(random) * unit(random));
        analysis.confusions.push_back(confusion);
    }
    std::stable_sort(analysis.confusions.begin(), analysis.confusions.end(),
                     [](const auto &a, const auto &b) { return a.count > b.count; });

    const char *courses[] = {"normal", "special", "apply", "mania", "file"};
    const QDateTime start(QDate(2026, 1, 5), QTime(19, 0), Qt::UTC);
    for (int c = 0; c < 5; ++c) {
        History::CourseProgress progress;
        progress.course = QString::fromLatin1(courses[c]);
        float best = -1e9f;
        // The remainder of the runs goes to the first courses, so 1,002 runs give 201, 201, 200,
        // 200 and 200.
        const int count = runs / 5 + (c < runs % 5 ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            History::CoursePoint point;
            point.runId = c * 100000 + i;
            // Points fall seven hours apart, with each course ten minutes after the previous one.
            point.startedAt = start.addSecs(qint64(i) * 3600 * 7 + c * 600);
            // skill grows from 0 toward 1 across a course, so speed, parcent and point trend
            // upward.
            const double skill = double(i) / std::max(1, count);
            point.speed = float(2.0 + 3.0 * skill + unit(random));
            point.parcent = float(std::min(100.0, 85 + 10 * skill + 5 * unit(random)));
            point.point = float(point.speed * point.parcent - 150 + 40 * unit(random));
            // best starts far below any point, so the first point is always a personal best; later
            // points count only when they beat every earlier one.
            point.personalBest = point.point > best;
            best = std::max(best, point.point);
            progress.points.push_back(point);
        }
        analysis.progress.push_back(progress);
    }
    return analysis;
}
