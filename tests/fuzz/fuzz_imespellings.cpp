// The matcher with the input method's spellings on, over any guide typed in any of its
// spellings.
//
// Input: the guide as UTF-8 up to the first line feed, then the bytes that choose: the
// first eight the player's spelling choices for the guide, each further one the
// spelling of the next kana unit (its own spellings, kana by kana for a unit of two
// kana, っ alone or by doubling, ん as "n" wherever "n" can stand).
//
// The guide is respelled to the choices and loaded; the keys of the chosen spellings
// are typed. Every key is accepted, the guide ends as the keys and the typed text is
// it; after every key the position stays in step with the typed text, a prefix of the
// guide, and never passes the guide's end.

#include "fuzzcheck.h"

#include "input/kanatable.h"
#include "input/kanaunits.h"
#include "input/romajimatcher.h"
#include "play/respelling.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class Choices
{
public:
    explicit Choices(QByteArrayView bytes) : m_bytes(bytes) {}
    int next(int count)
    {
        if (count <= 1 || m_at >= m_bytes.size())
            return 0;
        return quint8(m_bytes[m_at++]) % count;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool startsSyllableAfterN(QChar c)
{
    return QStringLiteral("aiueoyn'").contains(c);
}

bool isDoublingLetter(QChar c)
{
    return c >= u'a' && c <= u'z' && !QStringLiteral("aiueon").contains(c);
}

// The keys of the guide's units in chosen spellings, from the last unit to the first,
// so that ん and っ see what follows them as it will be typed.
QString chosenKeys(const QList<KanaUnit> &units, Choices &choices)
{
    QList<QString> typed(units.size());
    QList<int> picks;
    for (qsizetype i = 0; i < units.size(); ++i)
        picks.append(choices.next(256));
    for (qsizetype i = units.size() - 1; i >= 0; --i) {
        const KanaUnit &unit = units[i];
        const QString after = i + 1 < units.size() ? typed[i + 1] : QString();
        if (!unit.syllable) {
            typed[i] = unit.spelling;
            continue;
        }
        QStringList options = typedSpellings(*unit.syllable);
        if (unit.syllable == &kanaN()) {
            options.removeAll(QStringLiteral("n"));
            if (!after.isEmpty() && !startsSyllableAfterN(after.front()))
                options.append(QStringLiteral("n"));
        }
        if (unit.syllable == &kanaSmallTu() && i + 1 < units.size() && units[i + 1].syllable &&
            !after.isEmpty() && isDoublingLetter(after.front()))
            options.append(after.left(1));
        typed[i] = options[picks[i] % options.size()];
    }
    return typed.join(QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QString file = QString::fromUtf8(newline < 0 ? input : input.first(newline));
    Choices choices(newline < 0 ? QByteArrayView() : input.sliced(newline + 1));
    // A guide with a control character cannot be typed (the question reader refuses it).
    if (file.size() > 2000 || std::any_of(file.begin(), file.end(), [](QChar c) { return c.unicode() < 0x20; }))
        return 0;

    SpellingChoices spelling;
    spelling.intZi = qint16(choices.next(2));
    spelling.intTi = qint16(choices.next(2));
    spelling.intTu = qint16(choices.next(2));
    spelling.intSi = qint16(choices.next(2));
    spelling.intFu = qint16(choices.next(2));
    spelling.intLa = qint16(choices.next(2));
    spelling.intZya = qint16(choices.next(3));
    spelling.intTya = qint16(choices.next(3));
    const QString guide = respellGuide(file, spelling);

    qint16 allType = 0;
    RomajiMatcher matcher(allType);
    matcher.setImeSpellings(true);
    matcher.loadSentence(guide);

    // The matcher shows a lone "n" that cannot be ん where it stands as "nn": split what
    // it shows, so that the keys spell the same kana.
    const QString keys = chosenKeys(splitKanaUnits(matcher.guide()), choices);
    for (const QChar key : keys) {
        const RomajiMatcher::Outcome outcome = matcher.judgeKey(qint16(key.unicode()));
        if (key.unicode() == RomajiMatcher::kEscape)
            continue;
        if (outcome.verdict != RomajiMatcher::Verdict::Accepted)
            std::fprintf(stderr, "guide [%s] keys [%s] typed [%s] now [%s]\n", qPrintable(guide), qPrintable(keys),
                         qPrintable(matcher.typed()), qPrintable(matcher.guide()));
        FUZZ_CHECK(outcome.verdict == RomajiMatcher::Verdict::Accepted);
        FUZZ_CHECK(matcher.guide().startsWith(matcher.typed()));
        FUZZ_CHECK(matcher.intPos() == matcher.typed().size() + 1);
        FUZZ_CHECK(matcher.intPos() <= matcher.guide().size() + 1);
    }
    FUZZ_CHECK(matcher.guide() == keys);
    FUZZ_CHECK(matcher.typed() == matcher.guide());
    return 0;
}
