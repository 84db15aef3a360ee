#pragma once

#include "runrecord.h"

#include <QDate>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// What the history says about the player: figures per kana unit and per key, the units
// that cost them most, the keys typed in place of others, and the course figures over
// time. Worked out from stored runs, oldest first; no window and no database.
//
// A sample of a unit is one place in a guide where the unit was typed through: the keys
// of one run from the first key pressed while the unit was expected to the last, misses
// included. The keys of a run are read in order; a new place begins with a new sentence,
// another unit, or a position past the unit's spelling.
//
// Ranking. Every figure that ranks is smoothed over the runs in which the unit occurs,
// the latest run weighing most: each earlier run holding the unit counts kRunDecay times
// as much as the one after it, and a run counts by its samples. So
//   smoothed miss rate m = sum(w_r * misses_r) / sum(w_r * samples_r)
//   smoothed key time  t = sum(w_r * timed_r * median_r) / sum(w_r * timed_r)
// where w_r = kRunDecay^(runs holding the unit after r), median_r is the median over the
// run's samples of the sample's time per key (its keys' delays summed, divided by the
// letters of its spelling) and timed_r counts those samples; a sample that begins a
// sentence is not timed, as its first delay holds the reading of the sentence. Then
//   slowness  s = t / (the player's median delay of a correct key)
//   weakness  = kMissWeight * m + (s - 1)
// so a unit missed once in every two samples weighs like one typed at twice the usual
// time per key, and a unit typed as fast as usual without misses scores 0. A unit with
// fewer than kMinSamples samples is uncertain: it gets its figures but no rank.
namespace History {

// How the ranking weighs runs and figures (see above).
inline constexpr double kRunDecay = 0.7;
inline constexpr double kMissWeight = 2.0;
inline constexpr int kMinSamples = 10;

struct Confusion
{
    QString unit;     // the unit expected ("つ"); the key itself for a key's confusion
    QString spelling; // its spelling in the guide ("tsu")
    int offset = 0;   // 0-based index in the spelling of the expected key
    QChar expected;   // the key expected there ("s")
    QChar typed;      // the key typed instead ("y")
    int count = 0;
};

struct UnitFigures
{
    QString unit; // "し", "きゃ", "っ", "1", "A" ...
    bool isKana = false;
    int typed = 0;              // times the unit was typed through (samples)
    int misses = 0;             // refused or missed keys while the unit was expected
    double missRate = 0;        // misses per sample, over all runs
    double medianFirstKeyMs = 0; // median delay before the unit's first key
    double medianThroughMs = 0;  // median time from the unit's first key to its last
    double smoothedMissRate = 0; // smoothed over runs, recent runs weighing more
    double smoothedKeyMs = 0;    // smoothed time per key of the unit, 0 when never timed
    double slowness = 0;         // smoothed time per key against the player's own median (1 = as usual)
    double weakness = 0;         // one score from miss rate and slowness; higher is weaker
    bool uncertain = true;       // too few samples to be ranked
};

struct KeyFigures
{
    QChar key; // the expected key
    int typed = 0;            // times accepted where it was expected
    int misses = 0;           // refused or missed keys where it was expected
    double missRate = 0;      // misses per time typed
    double medianDelayMs = 0; // of the key typed as shown, a sentence's first key left out
    double slowness = 0;      // against the player's median delay
    bool uncertain = true;    // typed fewer than kMinSamples times
};

struct CoursePoint
{
    qint64 runId = 0;
    QDateTime startedAt;
    float point = 0;
    float speed = 0;
    float parcent = 0;
    bool personalBest = false; // the highest points of the course up to this run
};

struct CourseProgress
{
    QString course; // "normal" ... "file"
    QString filePath; // the player's question file for "file", else empty
    std::vector<CoursePoint> points; // completed runs, oldest first
};

struct Analysis
{
    int runs = 0;
    qint64 keys = 0;
    std::vector<UnitFigures> units;       // every unit seen, weakest first; uncertain ones last
    std::vector<KeyFigures> keyFigures;   // every key expected, by key
    std::vector<Confusion> confusions;    // commonest first
    std::vector<CourseProgress> progress; // one per course played: the built-in ones in menu order, then each file
    double medianKeyMs = 0;               // the player's median delay of a correct key, the measure of slowness

    // The weakest units that are not uncertain, weakest first.
    std::vector<const UnitFigures *> weakest(int count) const;
};

Analysis analyse(std::span<const RunRecord> runs);

// A sentence a player understands: 「つ」で t の次に s ではなく y を打ちがち, or for the
// first key of a unit 「か」を打つとき k ではなく l を打ちがち.
QString describe(const Confusion &confusion);

// A key as a player reads it: the character, or スペース for the space bar.
QString keyName(QChar key);

} // namespace History
