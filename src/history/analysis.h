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
namespace History {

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
    double slowness = 0;         // smoothed time per key against the player's own median (1 = as usual)
    double weakness = 0;         // one score from miss rate and slowness; higher is weaker
    bool uncertain = true;       // too few samples to be ranked
};

struct KeyFigures
{
    QChar key; // the expected key
    int typed = 0;
    int misses = 0;
    double missRate = 0;
    double medianDelayMs = 0;
    double slowness = 0; // against the player's median delay
    bool uncertain = true;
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
    std::vector<CoursePoint> points; // completed runs, oldest first
};

struct Analysis
{
    int runs = 0;
    qint64 keys = 0;
    std::vector<UnitFigures> units;       // every unit seen, weakest first; uncertain ones last
    std::vector<KeyFigures> keyFigures;   // every key expected, by key
    std::vector<Confusion> confusions;    // commonest first
    std::vector<CourseProgress> progress; // one per course played

    // The weakest units that are not uncertain, weakest first.
    std::vector<const UnitFigures *> weakest(int count) const;
};

Analysis analyse(std::span<const RunRecord> runs);

// A sentence a player understands: 「つ」で t の次に s ではなく y を打ちがち.
QString describe(const Confusion &confusion);

} // namespace History
