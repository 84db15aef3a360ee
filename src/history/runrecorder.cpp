#include "runrecorder.h"

#include "common/globals.h"
#include "input/kanaunits.h"

#include <algorithm>
#include <limits>

namespace History {

namespace {

// Gives each key the unit of its sentence's guide that holds its position. The keys
// come in order of sentence, and within a sentence mostly in order of position.
void assignUnits(RunRecord &record, const std::vector<QString> &texts)
{
    qint16 sentence = -1;
    QList<KanaUnit> units;
    qsizetype unit = 0;
    for (KeyRecord &key : record.keys) {
        if (key.sentence < 0 || key.sentence >= qint16(record.guides.size()))
            continue;
        if (key.sentence != sentence) {
            sentence = key.sentence;
            units = splitKanaUnits(record.guides[std::size_t(sentence)], texts[std::size_t(sentence)]);
            unit = 0;
        }
        const qsizetype index = key.position - 1;
        if (unit < units.size() && index < units[unit].start)
            unit = 0;
        while (unit < units.size() && units[unit].start + units[unit].length <= index)
            ++unit;
        // A key past the guide's end (one typed for an empty guide) has no unit.
        if (unit < units.size() && units[unit].start <= index) {
            key.unit = units[unit].name;
            key.spelling = units[unit].spelling;
        }
    }
}

} // namespace

void RunRecorder::start(const Globals &g, const QDateTime &startedAt, qint64 atMs)
{
    m_record = RunRecord{};
    m_texts.clear();
    m_record.course = g.strCourse;
    if (g.strCourse == QLatin1String("file"))
        m_record.filePath = g.strFilePath;
    m_record.startedAt = startedAt.toUTC();
    m_record.spelling = SpellingChoices{g.intZi, g.intTi, g.intTu, g.intSi, g.intFu,
                                        g.intSya, g.intZya, g.intTya, g.intLa, g.intInputView};
    m_record.keys.reserve(kReservedKeys);
    m_lastMarkMs = atMs;
    m_started = true;
}

void RunRecorder::sentenceEnded(const QString &guide, const QString &text)
{
    m_record.guides.push_back(guide);
    m_texts.push_back(text);
}

void RunRecorder::key(const Key &key)
{
    if (!m_started)
        return;
    KeyRecord &k = m_record.keys.emplace_back();
    k.sentence = key.sentence;
    k.position = key.position;
    k.expected = key.expected;
    k.typed = key.typed;
    k.outcome = key.outcome;
    // The monotonic clock never goes back; a clock handed in by a test might.
    const qint64 delay = std::clamp<qint64>(key.atMs - m_lastMarkMs, 0, std::numeric_limits<qint32>::max());
    k.delayMs = qint32(delay);
    m_lastMarkMs = key.atMs;
}

RunRecord RunRecorder::take(const Globals &g, bool completed, const QString &openGuide, const QString &openText)
{
    RunRecord record = std::move(m_record);
    m_record = RunRecord{};
    m_started = false;

    // A course left inside a sentence: the guide on the screen, with the rewrites the
    // player's keys made so far, holds the units of its keys.
    const bool keysInOpenSentence =
        !record.keys.empty() && record.keys.back().sentence >= qint16(record.guides.size());
    if (!completed && (keysInOpenSentence || !openGuide.isEmpty())) {
        record.guides.push_back(openGuide);
        m_texts.push_back(openText);
    }
    assignUnits(record, m_texts);
    m_texts.clear();

    record.completed = completed;
    record.allType = g.intAllType;
    record.diffType = g.intDiffType;
    if (completed) {
        record.time = g.evaluatedTime;
        record.speed = g.sngSpeed;
        record.point = g.sngPoint;
        record.parcent = g.sngParcent;
        record.rank = g.strRank;
    } else {
        record.time = g.lngTime;
    }
    record.keys.shrink_to_fit();
    return record;
}

} // namespace History
