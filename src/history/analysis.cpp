/*
 * Turns recorded runs into typing figures per unit, per key and per confusion, plus each course's
 * point history. Analyser takes one RunRecord at a time through run(). It groups consecutive keys
 * into places (one unit typed at one spot) and closes each place into its unit's tallies. At the
 * end of each run it folds that run's figures into decayed sums carried across runs. result() then
 * turns the tallies into sorted figures. analyse() drives all of this with a fresh Analyser per
 * call and adds courseProgress() over the same runs.
 */
#include "analysis.h"

#include "input/kanatable.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace History {

namespace {

// The median of values, which it reorders; 0 for none.
template <typename T>
double median(std::vector<T> &values)
{
    if (values.empty())
        return 0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1)
        return upper;
    // nth_element leaves every value before mid no greater than values[mid], so the largest of
    // them is the lower middle: {4, 1, 3, 2} gives 3 at index 2 and 2 before it, for a median of
    // 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + mid);
    return (lower + upper) / 2;
}

// The median of many delays, counted per millisecond: a delay of a minute or more
// counts as a minute.
class DelayCount
{
public:
    // Negative delays count as 0 and longer ones as kLongest, which keeps the index inside the
    // 60001 buckets.
    void add(qint32 ms) { ++m_counts[std::size_t(std::clamp<qint32>(ms, 0, kLongest))]; ++m_total; }

    double median() const
    {
        if (m_total == 0)
            return 0;
        // The values at 0-based ranks (n - 1) / 2 and n / 2.
        const qint64 lowRank = (m_total - 1) / 2;
        const qint64 highRank = m_total / 2;
        qint64 seen = 0;
        double low = -1;
        // Walks the buckets until the running count passes each rank. Delays 10, 20, 30 and 40
        // give ranks 1 and 2: low is 20, high is 30, and the median is 25. An odd count finds both
        // ranks in the same bucket.
        for (std::size_t ms = 0; ms < m_counts.size(); ++ms) {
            seen += m_counts[ms];
            if (low < 0 && seen > lowRank)
                low = double(ms);
            if (seen > highRank)
                return (low + double(ms)) / 2;
        }
        return low;
    }

private:
    static constexpr qint32 kLongest = 60000;
    std::vector<qint64> m_counts = std::vector<qint64>(std::size_t(kLongest) + 1, 0);
    qint64 m_total = 0;
};

// Everything kept for one unit: totals over all runs, the current run's figures, and the decayed
// sums that closeRun() carries from run to run.
struct UnitTally
{
    QString name;
    bool isKana = false;
    int samples = 0;
    int misses = 0;
    std::vector<qint32> firstKeyMs;
    std::vector<qint32> throughMs;

    // The run being read.
    bool inRun = false;
    int runSamples = 0;
    int runMisses = 0;
    std::vector<float> runKeyMs;

    // Smoothed over the runs holding the unit.
    double decayedSamples = 0;
    double decayedMisses = 0;
    double decayedTime = 0;
    double decayedTimed = 0;
};

struct KeyTally
{
    int typed = 0;
    int misses = 0;
    std::vector<qint32> delays;
};

// One place of a guide where a unit is being typed.
struct Place
{
    int unit = -1;
    qint16 sentence = -1;
    qint16 start = 0;
    // letters is the latest key's spelling length, at least 1; it sets how far the place reaches
    // past start.
    qsizetype letters = 1;
    bool beginsSentence = false;
    bool accepted = false;
    int misses = 0;
    qint32 firstDelay = 0;
    // totalMs sums the delay of every key in the place, misses included; firstDelay holds the
    // first key's delay.
    qint64 totalMs = 0;
};

// A name of one or two UTF-16 characters as one number.
quint32 shortCode(const QString &name)
{
    // The first unit goes in the high 16 bits and the second, if any, in the low 16; name must not
    // be empty.
    return (quint32(name[0].unicode()) << 16) | (name.size() == 2 ? name[1].unicode() : 0);
}

class Analyser
{
public:
    void run(const RunRecord &run);
    Analysis result(std::span<const RunRecord> runs);

private:
    int unitId(const KeyRecord &key);
    int lookUpUnit(const QString &name);
    int spellingId(const QString &spelling);
    void closePlace();
    void closeRun();

    // Unit names are short: one or two UTF-16 characters are looked up by their code.
    QHash<quint32, int> m_shortUnits;
    QHash<QString, int> m_longUnits;
    std::vector<UnitTally> m_units;
    std::vector<int> m_unitsInRun;

    // Keys of ASCII in an array, any other in the hash.
    std::array<KeyTally, 128> m_asciiKeys;
    QHash<char16_t, KeyTally> m_otherKeys;
    // Delays of correct direct keys that do not begin a sentence; their median is the usual speed
    // that all slowness is measured against.
    DelayCount m_correctDelays;

    QHash<QString, int> m_spellingIds;
    std::vector<QString> m_spellings;
    // (unit, spelling, offset, expected, typed) -> count
    std::map<std::tuple<int, int, int, char16_t, char16_t>, int> m_confusions;

    Place m_place;
    qint64 m_keyCount = 0;
    // The unit of the key before: the next key is mostly of the same one.
    quint32 m_lastCode = 0;
    int m_lastUnit = -1;
    // Holds the one-letter name made from the expected key, so that unitId can return a reference
    // to it.
    QString m_expectedName;
};

int Analyser::unitId(const KeyRecord &key)
{
    // With no unit recorded, the expected key stands in as the unit. It is stored in a member so
    // the reference outlives this line. run() has already dropped keys that have neither, so name
    // is never empty.
    const QString &name = key.unit.isEmpty() ? m_expectedName = QString(key.expected) : key.unit;
    if (name.size() > 2)
        return lookUpUnit(name);
    const quint32 code = shortCode(name);
    // Consecutive keys of the same short unit skip the hash lookup; m_lastUnit < 0 forces a lookup
    // on the first key.
    if (code != m_lastCode || m_lastUnit < 0) {
        m_lastCode = code;
        m_lastUnit = lookUpUnit(name);
    }
    return m_lastUnit;
}

int Analyser::lookUpUnit(const QString &name)
{
    if (name.size() <= 2) {
        const quint32 code = shortCode(name);
        if (const auto found = m_shortUnits.constFind(code); found != m_shortUnits.cend())
            return *found;
        // A new unit's id is the index it is about to take in m_units.
        m_shortUnits.insert(code, int(m_units.size()));
    } else {
        if (const auto found = m_longUnits.constFind(name); found != m_longUnits.cend())
            return *found;
        m_longUnits.insert(name, int(m_units.size()));
    }
    UnitTally tally;
    tally.name = name;
    tally.isKana = findKana(name) != nullptr;
    m_units.push_back(std::move(tally));
    return int(m_units.size()) - 1;
}

int Analyser::spellingId(const QString &spelling)
{
    if (const auto found = m_spellingIds.constFind(spelling); found != m_spellingIds.cend())
        return *found;
    m_spellingIds.insert(spelling, int(m_spellings.size()));
    m_spellings.push_back(spelling);
    return int(m_spellings.size()) - 1;
}

void Analyser::closePlace()
{
    // No place is open before the first key or right after each close.
    if (m_place.unit < 0)
        return;
    UnitTally &unit = m_units[std::size_t(m_place.unit)];
    // The unit is listed once per run, so closeRun() decays only the units seen in that run.
    if (!unit.inRun) {
        unit.inRun = true;
        m_unitsInRun.push_back(m_place.unit);
    }
    unit.misses += m_place.misses;
    unit.runMisses += m_place.misses;
    // Only a place where some key was accepted counts as a sample, but misses count either way, so
    // misses can outnumber samples.
    if (m_place.accepted) {
        ++unit.samples;
        ++unit.runSamples;
        // Through time is every delay except the first: keys at 400, 120 and 80 ms give 200.
        unit.throughMs.push_back(qint32(m_place.totalMs - m_place.firstDelay));
        // The first place of a sentence adds no first-key or per-letter time.
        if (!m_place.beginsSentence) {
            unit.firstKeyMs.push_back(m_place.firstDelay);
            // Per-letter time: 300 ms over the three letters of "shi" gives 100.
            unit.runKeyMs.push_back(float(double(m_place.totalMs) / double(m_place.letters)));
        }
    }
    m_place = Place();
}

void Analyser::closeRun()
{
    closePlace();
    for (const int id : m_unitsInRun) {
        UnitTally &unit = m_units[std::size_t(id)];
        // Each run's figure is added to the older total scaled by kRunDecay: 4 samples and then 2
        // leave 4 × kRunDecay + 2. A run without the unit leaves its sums untouched.
        unit.decayedSamples = unit.decayedSamples * kRunDecay + unit.runSamples;
        unit.decayedMisses = unit.decayedMisses * kRunDecay + unit.runMisses;
        const double timed = double(unit.runKeyMs.size());
        // Each run's median is weighted by its count of timed places, so decayedTime /
        // decayedTimed is a decayed, weighted mean of the run medians.
        unit.decayedTime = unit.decayedTime * kRunDecay + timed * median(unit.runKeyMs);
        unit.decayedTimed = unit.decayedTimed * kRunDecay + timed;
        unit.inRun = false;
        unit.runSamples = 0;
        unit.runMisses = 0;
        unit.runKeyMs.clear();
    }
    m_unitsInRun.clear();
}

void Analyser::run(const RunRecord &run)
{
    m_keyCount += qint64(run.keys.size());
    // lastSentence is reset for every run, so the first counted key of each run begins a sentence.
    qint16 lastSentence = -1;
    for (const KeyRecord &key : run.keys) {
        if (key.outcome == KeyOutcome::BeforeFirstSentence || key.sentence < 0)
            continue;
        if (key.unit.isEmpty() && key.expected.isNull())
            continue;
        const bool beginsSentence = key.sentence != lastSentence;
        lastSentence = key.sentence;

        const int unit = unitId(key);
        const qsizetype letters = std::max<qsizetype>(1, key.spelling.size());
        // A key joins the open place when it has the same unit and sentence and lies within the
        // longer of the old and new spelling lengths from start. For example, a place at 5 for
        // "shi" takes positions 5 to 7, and position 8 opens a new place.
        const bool samePlace = m_place.unit == unit && m_place.sentence == key.sentence &&
                               key.position >= m_place.start &&
                               key.position - m_place.start < std::max(letters, m_place.letters);
        if (!samePlace) {
            closePlace();
            m_place.unit = unit;
            m_place.sentence = key.sentence;
            m_place.start = key.position;
            m_place.beginsSentence = beginsSentence;
            m_place.firstDelay = key.delayMs;
        }
        m_place.letters = letters;
        m_place.totalMs += key.delayMs;

        KeyTally *keyTally = nullptr;
        // Codes below 128 use the array, but code 0 (no expected key) gets no tally; any other
        // code creates its hash entry on first use.
        if (key.expected.unicode() < m_asciiKeys.size())
            keyTally = key.expected.isNull() ? nullptr : &m_asciiKeys[key.expected.unicode()];
        else
            keyTally = &m_otherKeys[key.expected.unicode()];
        if (key.isMiss()) {
            ++m_place.misses;
            if (keyTally)
                ++keyTally->misses;
            // A miss with no typed character counts against the place and the key but records no
            // confusion.
            if (!key.typed.isNull()) {
                const int offset = key.position - m_place.start;
                ++m_confusions[{unit, spellingId(key.spelling), offset, key.expected.unicode(),
                                key.typed.unicode()}];
            }
        } else {
            m_place.accepted = true;
            if (keyTally) {
                ++keyTally->typed;
                // Only direct, correct keys after a sentence's first key give a delay, both to the
                // key and to the usual median.
                if (key.outcome == KeyOutcome::Direct && !beginsSentence) {
                    keyTally->delays.push_back(key.delayMs);
                    m_correctDelays.add(key.delayMs);
                }
            }
        }
    }
    // Closing here keeps a place from spanning two runs.
    closeRun();
}

Analysis Analyser::result(std::span<const RunRecord> runs)
{
    Analysis analysis;
    // runs is used only for its count; run() built every tally.
    analysis.runs = int(runs.size());
    analysis.keys = m_keyCount;
    analysis.medianKeyMs = m_correctDelays.median();
    const double usual = analysis.medianKeyMs;

    analysis.units.reserve(m_units.size());
    for (UnitTally &tally : m_units) {
        UnitFigures unit;
        unit.unit = tally.name;
        unit.isKana = tally.isKana;
        unit.typed = tally.samples;
        unit.misses = tally.misses;
        unit.missRate = tally.samples > 0 ? double(tally.misses) / tally.samples : 0;
        unit.medianFirstKeyMs = median(tally.firstKeyMs);
        unit.medianThroughMs = median(tally.throughMs);
        unit.smoothedMissRate = tally.decayedSamples > 0 ? tally.decayedMisses / tally.decayedSamples : 0;
        unit.smoothedKeyMs = tally.decayedTimed > 0 ? tally.decayedTime / tally.decayedTimed : 0;
        // A slowness of 1 means usual speed, and it is also used when either time is missing. For
        // example, 150 ms per letter against a usual 100 gives 1.5, which adds 0.5 to weakness.
        unit.slowness = unit.smoothedKeyMs > 0 && usual > 0 ? unit.smoothedKeyMs / usual : 1;
        unit.weakness = kMissWeight * unit.smoothedMissRate + (unit.slowness - 1);
        unit.uncertain = tally.samples < kMinSamples;
        analysis.units.push_back(std::move(unit));
    }
    // Units with enough samples come first, weakest first, with ties broken by name; weakest()
    // relies on this order.
    std::sort(analysis.units.begin(), analysis.units.end(), [](const UnitFigures &a, const UnitFigures &b) {
        if (a.uncertain != b.uncertain)
            return !a.uncertain;
        if (a.weakness != b.weakness)
            return a.weakness > b.weakness;
        return a.unit < b.unit;
    });

    std::vector<char16_t> keys;
    // Code 0 is never tallied. An ASCII key is listed only if it was typed or missed, while every
    // hash entry was made by a key that was tallied.
    for (char16_t code = 1; code < m_asciiKeys.size(); ++code)
        if (m_asciiKeys[code].typed > 0 || m_asciiKeys[code].misses > 0)
            keys.push_back(code);
    for (auto it = m_otherKeys.cbegin(); it != m_otherKeys.cend(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    for (const char16_t code : keys) {
        KeyTally &tally = code < m_asciiKeys.size() ? m_asciiKeys[code] : m_otherKeys[code];
        KeyFigures key;
        key.key = QChar(code);
        key.typed = tally.typed;
        key.misses = tally.misses;
        key.missRate = tally.typed > 0 ? double(tally.misses) / tally.typed : 0;
        key.medianDelayMs = median(tally.delays);
        key.slowness = key.medianDelayMs > 0 && usual > 0 ? key.medianDelayMs / usual : 1;
        key.uncertain = tally.typed < kMinSamples;
        analysis.keyFigures.push_back(key);
    }

    for (const auto &[place, count] : m_confusions) {
        const auto &[unit, spelling, offset, expected, typed] = place;
        analysis.confusions.push_back(Confusion{
            .unit = m_units[std::size_t(unit)].name,
            .spelling = m_spellings[std::size_t(spelling)],
            .offset = offset,
            .expected = QChar(expected),
            .typed = QChar(typed),
            .count = count,
        });
    }
    // The map already orders confusions by unit id, spelling id, offset and keys; stable_sort
    // keeps that order among equal counts.
    std::stable_sort(analysis.confusions.begin(), analysis.confusions.end(),
                     [](const Confusion &a, const Confusion &b) { return a.count > b.count; });
    return analysis;
}

const QStringList &builtInCourses()
{
    static const QStringList courses{QStringLiteral("normal"), QStringLiteral("special"),
                                     QStringLiteral("apply"), QStringLiteral("mania")};
    return courses;
}

std::vector<CourseProgress> courseProgress(std::span<const RunRecord> runs)
{
    std::vector<CourseProgress> progress;
    // The four built-in courses come first in a fixed order; other courses follow in the order of
    // their first completed run.
    for (const QString &course : builtInCourses())
        progress.push_back(CourseProgress{.course = course, .filePath = QString(), .points = {}});
    for (const RunRecord &run : runs) {
        if (!run.completed)
            continue;
        const bool builtIn = builtInCourses().contains(run.course);
        // A built-in course's file path is dropped, so all of its runs share one entry.
        const QString filePath = builtIn ? QString() : run.filePath;
        auto found = std::find_if(progress.begin(), progress.end(), [&](const CourseProgress &p) {
            return p.course == run.course && p.filePath == filePath;
        });
        if (found == progress.end()) {
            progress.push_back(CourseProgress{.course = run.course, .filePath = filePath, .points = {}});
            found = progress.end() - 1;
        }
        // A point is a personal best only when it is strictly higher than every earlier point of
        // the course: 100, 120, 120 give true, true, false.
        const bool best = found->points.empty() ||
                          std::all_of(found->points.begin(), found->points.end(),
                                      [&](const CoursePoint &p) { return run.point > p.point; });
        found->points.push_back(CoursePoint{
            .runId = run.id,
            .startedAt = run.startedAt,
            .point = run.point,
            .speed = run.speed,
            .parcent = run.parcent,
            .personalBest = best,
        });
    }
    // Courses with no completed run are dropped, built-in ones included.
    std::erase_if(progress, [](const CourseProgress &p) { return p.points.empty(); });
    return progress;
}

} // namespace

std::vector<const UnitFigures *> Analysis::weakest(int count) const
{
    std::vector<const UnitFigures *> result;
    for (const UnitFigures &unit : units) {
        // Stops at the first uncertain unit, which the sort puts last, so the result may hold
        // fewer than count units; a count of 0 or less gives none.
        if (int(result.size()) >= count || unit.uncertain)
            break;
        result.push_back(&unit);
    }
    return result;
}

Analysis analyse(std::span<const RunRecord> runs)
{
    Analyser analyser;
    for (const RunRecord &run : runs)
        analyser.run(run);
    Analysis analysis = analyser.result(runs);
    analysis.progress = courseProgress(runs);
    return analysis;
}

QString keyName(QChar key)
{
    // The space key is named in words instead of showing as a blank.
    if (key == u' ')
        return QStringLiteral("スペース");
    return QString(key);
}

QString describe(const Confusion &confusion)
{
    const QString expected = keyName(confusion.expected);
    const QString typed = keyName(confusion.typed);
    // There are three phrasings: one for when the unit is the key itself, one for a miss at the
    // first letter, and one for a later miss that also names the spelling's letters before offset.
    // For example, unit "し", spelling "shi", offset 1, expected 'h' and typed 'j' put "s" before
    // the expected key.
    const bool ownKey = confusion.unit.size() == 1 && confusion.unit[0] == confusion.expected;
    if (ownKey)
        return QStringLiteral("「%1」ではなく %2 を打ちがち").arg(expected, typed);
    if (confusion.offset <= 0)
        return QStringLiteral("「%1」を打つとき %2 ではなく %3 を打ちがち").arg(confusion.unit, expected, typed);
    return QStringLiteral("「%1」で %2 の次に %3 ではなく %4 を打ちがち")
        .arg(confusion.unit, confusion.spelling.left(confusion.offset), expected, typed);
}

} // namespace History
