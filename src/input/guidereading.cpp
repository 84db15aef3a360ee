/*
 * Builds the kana reading once per changed guide or sentence, keeping each unit's end in both
 * guide and reading so that typedLength answers every key with a binary search over those ends.
 */
#include "guidereading.h"

#include "kanaunits.h"

#include <algorithm>

bool GuideReading::read(const QString &guide, const QString &sentence)
{
    // Unchanged input keeps the old reading and ends; returning false tells the caller nothing was
    // re-split.
    if (guide == m_guide && sentence == m_sentence)
        return false;
    m_guide = guide;
    m_sentence = sentence;
    m_reading.clear();
    m_ends.clear();
    const QList<KanaUnit> units = splitKanaUnits(m_guide, m_sentence);
    m_ends.reserve(std::size_t(units.size()));
    for (const KanaUnit &unit : units) {
        m_reading += unit.name;
        // Both fields rise unit by unit, which the upper_bound in typedLength needs.
        m_ends.push_back({unit.start + unit.length, m_reading.size()});
    }
    return true;
}

qsizetype GuideReading::typedLength(qsizetype typedGuide) const
{
    // The first unit that ends past the typed text is not typed whole; all before it are.
    const auto firstUntyped = std::upper_bound(m_ends.begin(), m_ends.end(), typedGuide,
                                               [](qsizetype typed, const UnitEnd &end) { return typed < end.guide; });
    // For "kyaku", ends are (3,2) and (5,3): typedGuide 2 gives 0, typedGuide 3 gives 2 (きゃ).
    return firstUntyped == m_ends.begin() ? 0 : std::prev(firstUntyped)->reading;
}
