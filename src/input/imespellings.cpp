#include "imespellings.h"

#include "kanaunits.h"

#include <algorithm>
#include <array>

namespace {

bool isLowerVowel(QChar c)
{
    return c == u'a' || c == u'i' || c == u'u' || c == u'e' || c == u'o';
}

// A letter that starts a syllable after "n", so that "n" before it is not ん.
bool startsSyllableAfterN(QChar c)
{
    return isLowerVowel(c) || c == u'y' || c == u'n' || c == u'\'';
}

// Calls take with every spelling of unit, the table's own first, then, for a unit of
// two kana, each spelling of its first kana with each of its small kana. Stops at the
// first that take accepts and says whether there was one.
template <typename Spelling, typename Take>
bool forEachSpelling(const KanaSyllable &unit, Take &&take)
{
    for (const QStringView spelling : unit.spellings())
        if (take(Spelling{spelling, {}}))
            return true;
    const KanaParts parts = kanaParts(unit);
    if (!parts.main)
        return false;
    for (const QStringView head : parts.main->spellings())
        for (const QStringView tail : parts.small->spellings())
            if (take(Spelling{head, tail}))
                return true;
    return false;
}

} // namespace

bool ImeSpellings::Spelling::startsWith(QStringView typed, QChar key) const
{
    return size() > typed.size() && startsWith(typed) && at(typed.size()) == key;
}

bool ImeSpellings::Spelling::startsWith(QStringView text) const
{
    if (text.size() > size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (at(i) != text[i])
            return false;
    return true;
}

void ImeSpellings::load(QString &guide, QStringView sentence, qsizetype maxGuideLength)
{
    m_units.clear();
    const QList<KanaUnit> units = splitKanaUnits(guide, sentence);
    m_units.reserve(std::size_t(units.size()));
    for (const KanaUnit &unit : units) {
        // A kana and the small kana after it that the table holds as one unit ("te" +
        // "li", てぃ) are one unit here, so that its own spelling ("thi") is taken too.
        if (!m_units.empty() && unit.syllable && unit.syllable->group == KanaGroup::Small &&
            m_units.back().syllable) {
            const KanaSyllable *whole = findKana(m_units.back().syllable->kana.toString() + unit.syllable->kana.toString());
            if (whole && kanaParts(*whole).small == unit.syllable) {
                m_units.back() = {whole, m_units.back().length + unit.length};
                continue;
            }
        }
        m_units.push_back({unit.syllable, unit.length});
    }
    m_maxGuideLength = maxGuideLength;

    // "n" at the end or before a vowel is not yet ん for an input method: show "nn".
    qsizetype start = 0;
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        Unit &unit = m_units[i];
        const QStringView spelling = QStringView(guide).sliced(start, unit.length);
        const QStringView after = QStringView(guide).sliced(start + unit.length);
        const qsizetype afterLength = i + 1 < m_units.size() ? m_units[i + 1].length : 0;
        if (unit.syllable == &kanaN() && spelling == u"n" && guide.size() < maxGuideLength &&
            !canPrecede(unit, spelling, Spelling{after.first(afterLength), {}})) {
            guide.insert(start, u'n');
            unit.length = 2;
        }
        start += unit.length;
    }

    // Room for every unit in its longest spelling (っ "k" can become "xtsu"), so that no
    // rewrite while typing has to allocate.
    guide.reserve(std::min(guide.size() * 4 + 16, maxGuideLength + 1));
    m_current = 0;
    m_currentStart = 0;
}

void ImeSpellings::advance(qsizetype next)
{
    const qsizetype typedUpTo = next + 1;
    while (m_current < qsizetype(m_units.size()) &&
           m_currentStart + m_units[std::size_t(m_current)].length <= typedUpTo) {
        m_currentStart += m_units[std::size_t(m_current)].length;
        ++m_current;
    }
}

ImeSpellings::Result ImeSpellings::tryKey(QString &guide, qsizetype next, QChar key)
{
    advance(next - 1);
    const QStringView typed = QStringView(guide).sliced(m_currentStart, next - m_currentStart);
    if (m_current < qsizetype(m_units.size())) {
        if (continueUnit(guide, typed, key) || startNextUnit(guide, typed, key))
            return Result::Accepted;
    }
    if (typed.isEmpty() && extendPrevious(guide, key))
        return Result::Accepted;

    if (m_current >= qsizetype(m_units.size()))
        return Result::Miss;
    const KanaSyllable *syllable = m_units[std::size_t(m_current)].syllable;
    const bool hasOthers = syllable && (syllable->spellings().size() > 1 || kanaParts(*syllable).main ||
                                        syllable == &kanaSmallTu());
    return hasOthers ? Result::Refused : Result::Miss;
}

QStringView ImeSpellings::spellingOf(const QString &guide, qsizetype unit) const
{
    return QStringView(guide).sliced(startOf(unit), m_units[std::size_t(unit)].length);
}

qsizetype ImeSpellings::startOf(qsizetype unit) const
{
    qsizetype start = m_currentStart;
    for (qsizetype i = m_current; i < unit; ++i)
        start += m_units[std::size_t(i)].length;
    for (qsizetype i = m_current; i > unit; --i)
        start -= m_units[std::size_t(i - 1)].length;
    return start;
}

bool ImeSpellings::canPrecede(const Unit &unit, QStringView spelling, Spelling next) const
{
    if (unit.syllable == &kanaN() && spelling == u"n")
        return next.size() > 0 && !startsSyllableAfterN(next.at(0));
    if (unit.syllable == &kanaSmallTu() && spelling.size() == 1) {
        const QChar letter = spelling.front();
        const bool consonant = letter >= u'a' && letter <= u'z' && !isLowerVowel(letter) && letter != u'n';
        const bool doubled = next.size() > 0 && next.at(0) == letter;
        const bool tBeforeCh = letter == u't' && next.startsWith(u"ch");
        return consonant && (doubled || tBeforeCh);
    }
    return true;
}

bool ImeSpellings::fitsAfterPrevious(const QString &guide, qsizetype unit, Spelling spelling) const
{
    if (unit == 0)
        return true;
    return canPrecede(m_units[std::size_t(unit - 1)], spellingOf(guide, unit - 1), spelling);
}

ImeSpellings::Spelling ImeSpellings::spellingAfter(const QString &guide, qsizetype unit) const
{
    if (unit + 1 >= qsizetype(m_units.size()))
        return {};
    return Spelling{spellingOf(guide, unit + 1), {}};
}

// Another spelling of the unit at hand that goes on from what is typed of it.
bool ImeSpellings::continueUnit(QString &guide, QStringView typed, QChar key)
{
    const Unit &unit = m_units[std::size_t(m_current)];
    if (!unit.syllable)
        return false;
    if (unit.syllable == &kanaSmallTu() && typed.isEmpty())
        return continueSmallTu(guide, key);
    const Spelling after = spellingAfter(guide, m_current);
    return forEachSpelling<Spelling>(*unit.syllable, [&](Spelling spelling) {
        if (!spelling.startsWith(typed, key))
            return false;
        if (typed.isEmpty() && !fitsAfterPrevious(guide, m_current, spelling))
            return false;
        if (spelling.tail.isEmpty() && !canPrecede(unit, spelling.head, after))
            return false;
        return rewrite(guide, m_current, spelling);
    });
}

// っ with nothing typed: the next unit's first letter doubled, its own spellings, or the
// first letter of another spelling of the next unit doubled, that unit taking it.
bool ImeSpellings::continueSmallTu(QString &guide, QChar key)
{
    const Unit &tu = m_units[std::size_t(m_current)];
    const QStringView doubled(&key, 1);
    if (!fitsAfterPrevious(guide, m_current, Spelling{doubled, {}}))
        return false;
    if (canPrecede(tu, doubled, spellingAfter(guide, m_current)) && rewrite(guide, m_current, Spelling{doubled, {}}))
        return true;
    const bool alone = forEachSpelling<Spelling>(*tu.syllable, [&](Spelling spelling) {
        return spelling.startsWith({}, key) && rewrite(guide, m_current, spelling);
    });
    if (alone)
        return true;

    const qsizetype nextUnit = m_current + 1;
    if (nextUnit >= qsizetype(m_units.size()) || !m_units[std::size_t(nextUnit)].syllable)
        return false;
    const Unit &following = m_units[std::size_t(nextUnit)];
    const Spelling afterFollowing = spellingAfter(guide, nextUnit);
    return forEachSpelling<Spelling>(*following.syllable, [&](Spelling spelling) {
        if (!canPrecede(tu, doubled, spelling))
            return false;
        if (spelling.tail.isEmpty() && !canPrecede(following, spelling.head, afterFollowing))
            return false;
        return rewrite(guide, m_current, Spelling{doubled, {}}, &spelling);
    });
}

// What is typed of the unit at hand is already a whole spelling of it, and the key
// starts the next unit: "n" of "nn" before "m", or before the "c" of "cchi". The unit
// is cut to what was typed and the key judged at the next one; if no spelling there
// takes it, the unit gets its letters back.
bool ImeSpellings::startNextUnit(QString &guide, QStringView typed, QChar key)
{
    const Unit unit = m_units[std::size_t(m_current)];
    const qsizetype nextUnit = m_current + 1;
    if (typed.isEmpty() || !unit.syllable || nextUnit >= qsizetype(m_units.size()))
        return false;
    const bool whole = (unit.syllable == &kanaSmallTu() && typed.size() == 1) ||
                       forEachSpelling<Spelling>(*unit.syllable, [&](Spelling spelling) { return spelling == typed; });
    if (!whole)
        return false;

    const qsizetype unitIndex = m_current;
    const qsizetype unitStart = m_currentStart;
    const qsizetype cutAt = unitStart + typed.size();
    std::array<QChar, 32> rest;
    const qsizetype restLength = unit.length - typed.size();
    Q_ASSERT(restLength <= qsizetype(rest.size()));
    std::copy_n(guide.constData() + cutAt, restLength, rest.begin());

    guide.remove(cutAt, restLength);
    m_units[std::size_t(unitIndex)].length = typed.size();
    m_current = nextUnit;
    m_currentStart = cutAt;

    const Spelling current{spellingOf(guide, nextUnit), {}};
    const bool taken = (current.startsWith({}, key) && fitsAfterPrevious(guide, nextUnit, current)) ||
                       continueUnit(guide, {}, key);
    if (taken)
        return true;

    guide.insert(cutAt, rest.data(), restLength);
    m_units[std::size_t(unitIndex)].length = unit.length;
    m_current = unitIndex;
    m_currentStart = unitStart;
    return false;
}

// Nothing of the unit at hand is typed, and the key lengthens the unit before it, typed
// whole: "n" then "n" is ん as "nn".
bool ImeSpellings::extendPrevious(QString &guide, QChar key)
{
    if (m_current == 0 || m_current > qsizetype(m_units.size()))
        return false;
    const qsizetype previous = m_current - 1;
    const Unit &unit = m_units[std::size_t(previous)];
    if (!unit.syllable)
        return false;
    const QStringView typed = spellingOf(guide, previous);
    const Spelling after = m_current < qsizetype(m_units.size()) ? Spelling{spellingOf(guide, m_current), {}}
                                                                  : Spelling{};
    return forEachSpelling<Spelling>(*unit.syllable, [&](Spelling spelling) {
        if (!spelling.startsWith(typed, key))
            return false;
        if (spelling.tail.isEmpty() && !canPrecede(unit, spelling.head, after))
            return false;
        return rewrite(guide, previous, spelling);
    });
}

bool ImeSpellings::rewrite(QString &guide, qsizetype unit, Spelling spelling, const Spelling *next)
{
    const qsizetype start = startOf(unit);
    qsizetype oldLength = m_units[std::size_t(unit)].length;
    if (next)
        oldLength += m_units[std::size_t(unit + 1)].length;
    const qsizetype newLength = spelling.size() + (next ? next->size() : 0);
    if (guide.size() - oldLength + newLength > m_maxGuideLength)
        return false;

    // The spellings may be views of the guide itself: copy them out before it changes.
    std::array<QChar, 32> text;
    Q_ASSERT(newLength <= qsizetype(text.size()));
    qsizetype length = 0;
    for (qsizetype i = 0; i < spelling.size(); ++i)
        text[std::size_t(length++)] = spelling.at(i);
    for (qsizetype i = 0; next && i < next->size(); ++i)
        text[std::size_t(length++)] = next->at(i);
    guide.replace(start, oldLength, text.data(), length);

    m_units[std::size_t(unit)].length = spelling.size();
    if (next)
        m_units[std::size_t(unit + 1)].length = next->size();
    if (unit < m_current) {
        m_current = unit;
        m_currentStart = start;
    }
    return true;
}
