#include "romajimatcher.h"

#include "common/counters.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace {

// One accepted alternative: when the guide shows `window` at the row's place and the
// player types `trigger`, the window is rewritten to `replacement`.
struct AlternativeRow
{
    QStringView window;
    QStringView trigger;
    QStringView replacement;
};

enum class WindowStart { AtNext, OneBefore };

// The rows are grouped by the piece of the guide they look at. Groups are tried in
// order and the first whose window has a row decides, whatever the key.
struct AlternativeGroup
{
    WindowStart start;
    qint16 windowLength; // characters of the window, including the one before for back windows
    qint16 intLng;       // guide characters from the next expected one that the window covers
    std::span<const AlternativeRow> rows;
};

// Differs from the guide at the next character: nothing of the window is typed yet.
constexpr std::array kForwardPairRows{
    AlternativeRow{u"zi", u"j", u"ji"},  AlternativeRow{u"ji", u"z", u"zi"},
    AlternativeRow{u"ti", u"c", u"chi"}, AlternativeRow{u"hu", u"f", u"fu"},
    AlternativeRow{u"fu", u"h", u"hu"},  AlternativeRow{u"la", u"x", u"xa"},
    AlternativeRow{u"li", u"x", u"xi"},  AlternativeRow{u"lu", u"x", u"xu"},
    AlternativeRow{u"le", u"x", u"xe"},  AlternativeRow{u"lo", u"x", u"xo"},
    AlternativeRow{u"xa", u"l", u"la"},  AlternativeRow{u"xi", u"l", u"li"},
    AlternativeRow{u"xu", u"l", u"lu"},  AlternativeRow{u"xe", u"l", u"le"},
    AlternativeRow{u"xo", u"l", u"lo"},  AlternativeRow{u"ja", u"z", u"zya"},
    AlternativeRow{u"ju", u"z", u"zyu"}, AlternativeRow{u"jo", u"z", u"zyo"},
};

constexpr std::array kForwardTripleRows{
    AlternativeRow{u"chi", u"t", u"ti"},  AlternativeRow{u"zya", u"j", u"ja"},
    AlternativeRow{u"zyu", u"j", u"ju"},  AlternativeRow{u"zyo", u"j", u"jo"},
    AlternativeRow{u"tya", u"c", u"cya"}, AlternativeRow{u"tyu", u"c", u"cyu"},
    AlternativeRow{u"tyo", u"c", u"cyo"}, AlternativeRow{u"cya", u"t", u"tya"},
    AlternativeRow{u"cyu", u"t", u"tyu"}, AlternativeRow{u"cyo", u"t", u"tyo"},
};

// Differs at the second character of a syllable whose first character was just typed.
constexpr std::array kBackPairRows{
    AlternativeRow{u"ja", u"y", u"jya"}, AlternativeRow{u"ju", u"y", u"jyu"},
    AlternativeRow{u"jo", u"y", u"jyo"}, AlternativeRow{u"tu", u"s", u"tsu"},
    AlternativeRow{u"si", u"h", u"shi"},
};

constexpr std::array kBackTripleRows{
    AlternativeRow{u"sya", u"h", u"sha"}, AlternativeRow{u"syu", u"h", u"shu"},
    AlternativeRow{u"syo", u"h", u"sho"}, AlternativeRow{u"sha", u"y", u"sya"},
    AlternativeRow{u"shu", u"y", u"syu"}, AlternativeRow{u"sho", u"y", u"syo"},
    AlternativeRow{u"cya", u"h", u"cha"}, AlternativeRow{u"cyu", u"h", u"chu"},
    AlternativeRow{u"cyo", u"h", u"cho"}, AlternativeRow{u"cha", u"y", u"cya"},
    AlternativeRow{u"chu", u"y", u"cyu"}, AlternativeRow{u"cho", u"y", u"cyo"},
    AlternativeRow{u"jya", u"a", u"ja"},  AlternativeRow{u"jyu", u"u", u"ju"},
    AlternativeRow{u"jyo", u"o", u"jo"},  AlternativeRow{u"tsu", u"u", u"tu"},
    AlternativeRow{u"shi", u"i", u"si"},
};

constexpr std::array kGroups{
    AlternativeGroup{WindowStart::AtNext, 2, 2, kForwardPairRows},
    AlternativeGroup{WindowStart::AtNext, 3, 3, kForwardTripleRows},
    AlternativeGroup{WindowStart::OneBefore, 2, 1, kBackPairRows},
    AlternativeGroup{WindowStart::OneBefore, 3, 2, kBackTripleRows},
};

const AlternativeRow *findRow(const AlternativeGroup &group, QStringView window)
{
    for (const AlternativeRow &row : group.rows) {
        if (window == row.window)
            return &row;
    }
    return nullptr;
}

// The character of a key code; codes above 0x7FFF arrive as negative 16-bit values.
QChar keyChar(qint16 intKeyAscii)
{
    return QChar(char16_t(quint16(intKeyAscii)));
}

bool keyIs(qint16 intKeyAscii, QStringView letter)
{
    return letter.size() == 1 && letter.front() == keyChar(intKeyAscii);
}

} // namespace

RomajiMatcher::RomajiMatcher(qint16 &allTypeCounter)
    : m_allType(allTypeCounter)
{
}

RomajiMatcher::Outcome RomajiMatcher::judgeKey(qint16 intKeyAscii)
{
    if (intKeyAscii == kEscape)
        return {Verdict::Escape, Sound::None};

    m_rewritten = false;
    const Verdict verdict = judge(intKeyAscii);
    addToCounter(m_allType, 1);
    addToCounter(m_typeCount, 1);
    return {verdict, verdict == Verdict::Accepted ? Sound::Accept : Sound::Miss, m_rewritten};
}

void RomajiMatcher::loadSentence(const QString &romaji, QStringView sentence)
{
    m_guide = romaji;
    m_pos = 1;
    m_imeLoaded = m_imeOn;
    if (m_imeLoaded) {
        m_ime.load(m_guide, sentence, kMaxGuideLength);
    } else {
        // A rewrite lengthens the guide by at most a character a syllable: with this
        // room (and the guide no longer shared with its file's row) no key allocates.
        m_guide.reserve(std::min(m_guide.size() * 2 + 16, kMaxGuideLength + 1));
    }
    m_typed.reserve(m_guide.capacity());
}

RomajiMatcher::Verdict RomajiMatcher::judge(qint16 intKeyAscii)
{
    // Before the first sentence there is nothing to type; at the top of the 16-bit
    // range the position could not move on.
    if (m_pos < 1 || m_pos == std::numeric_limits<qint16>::max())
        return Verdict::Miss;

    const qsizetype next = m_pos - 1; // 0-based index of the expected character
    const QChar key = keyChar(intKeyAscii);
    if (next < m_guide.size() && m_guide.at(next) == key) {
        m_typed.append(key);
        ++m_pos;
        if (m_imeLoaded)
            m_ime.advance(next);
        return Verdict::Accepted;
    }

    if (m_imeLoaded) {
        switch (m_ime.tryKey(m_guide, next, key)) {
        case ImeSpellings::Result::Accepted:
            m_typed.append(key);
            ++m_pos;
            m_ime.advance(next);
            m_rewritten = true;
            return Verdict::Accepted;
        case ImeSpellings::Result::Refused:
            return Verdict::Refused;
        case ImeSpellings::Result::Miss:
            return Verdict::Miss;
        }
    }

    for (const AlternativeGroup &group : kGroups) {
        const qsizetype start = group.start == WindowStart::AtNext ? next : next - 1;
        if (start < 0)
            continue;
        // Near the end of the guide the window is cut short and so matches no row.
        const QStringView window = QStringView(m_guide).mid(start, group.windowLength);
        const AlternativeRow *row = findRow(group, window);
        if (!row)
            continue;
        // After the "s" of "shu" or the "c" of "chu" the "hu" is not a syllable of
        // its own: leave the decision to the rows of "shu" and "chu" (y gives syu/cyu).
        if (group.rows.data() == kForwardPairRows.data() && followsShOrCh())
            continue;

        const bool accepted = group.start == WindowStart::AtNext
                                  ? ChkChr(intKeyAscii, row->trigger, row->replacement, group.intLng)
                                  : ChkChr3(intKeyAscii, row->trigger, row->replacement, group.intLng);
        return accepted ? Verdict::Accepted : Verdict::Refused;
    }
    return Verdict::Miss;
}

bool RomajiMatcher::followsShOrCh() const
{
    const qsizetype firstLetter = m_pos - 2;
    if (firstLetter < 0)
        return false;
    const QStringView syllable = QStringView(m_guide).mid(firstLetter, 3);
    return syllable == u"shu" || syllable == u"chu";
}

bool RomajiMatcher::ChkChr(qint16 intKeyAscii, QStringView strFirst,
                           QStringView strCase, qint16 intLng)
{
    return applyRewrite(intKeyAscii, strFirst, strCase, m_pos - 1, intLng);
}

bool RomajiMatcher::ChkChr3(qint16 intKeyAscii, QStringView strSecond,
                            QStringView strCase, qint16 intLng)
{
    return applyRewrite(intKeyAscii, strSecond, strCase, m_pos - 2, intLng + 1);
}

// Keeps the first headLength characters of the guide, puts replacement in place of
// the replacedLength characters after them and keeps the rest.
bool RomajiMatcher::applyRewrite(qint16 intKeyAscii, QStringView trigger,
                                 QStringView replacement, qsizetype headLength,
                                 qsizetype replacedLength)
{
    if (!keyIs(intKeyAscii, trigger) || headLength < 0 || m_pos == std::numeric_limits<qint16>::max())
        return false;
    m_guide.replace(headLength, replacedLength, replacement.data(), replacement.size());
    m_typed.append(trigger.front());
    ++m_pos;
    m_rewritten = true;
    return true;
}
