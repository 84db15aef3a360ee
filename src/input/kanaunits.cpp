#include "kanaunits.h"

#include <algorithm>

namespace {

bool isLowerVowel(QChar c)
{
    return c == u'a' || c == u'i' || c == u'u' || c == u'e' || c == u'o';
}

bool isLowerConsonant(QChar c)
{
    return c >= u'a' && c <= u'z' && !isLowerVowel(c);
}

// The longest table spelling that starts at pos, with no context rule applied.
KanaMatch longestSpelling(QStringView text, qsizetype pos)
{
    const qsizetype longest = std::min(maxKanaSpellingLength(), text.size() - pos);
    for (qsizetype length = longest; length > 0; --length)
        if (const KanaSyllable *syllable = findKanaBySpelling(text.mid(pos, length)))
            return {syllable, length};
    return {};
}

// A doubled consonant, or "t" before "ch": っ typed together with the next syllable.
bool isSmallTuByDoubling(QStringView text, qsizetype pos)
{
    const QChar c = text[pos];
    if (!isLowerConsonant(c) || c == u'n' || pos + 1 >= text.size())
        return false;
    const bool sameLetter = text[pos + 1] == c;
    const bool tBeforeCh = c == u't' && text.mid(pos + 1).startsWith(u"ch");
    if (!sameLetter && !tBeforeCh)
        return false;
    return longestSpelling(text, pos + 1).syllable != nullptr;
}

// "-" after a syllable's vowel lengthens it; before a digit it is a minus sign.
bool isLongVowelMark(QStringView text, qsizetype pos)
{
    const bool afterVowel = pos > 0 && isLowerVowel(text[pos - 1]);
    const bool beforeDigit = pos + 1 < text.size() && text[pos + 1].isDigit();
    return afterVowel && !beforeDigit;
}

qsizetype characterLength(QStringView text, qsizetype pos)
{
    const bool pair = text[pos].isHighSurrogate() && pos + 1 < text.size() &&
                      text[pos + 1].isLowSurrogate();
    return pair ? 2 : 1;
}

// The runs of ASCII characters in sentence, in order.
QList<QStringView> asciiRuns(QStringView sentence)
{
    QList<QStringView> runs;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= sentence.size(); ++i) {
        const bool ascii = i < sentence.size() && sentence[i].unicode() < 0x80;
        if (ascii && start < 0)
            start = i;
        if (!ascii && start >= 0) {
            runs.append(sentence.mid(start, i - start));
            start = -1;
        }
    }
    return runs;
}

KanaUnit unitAt(QStringView text, qsizetype pos, KanaMatch match)
{
    const QString spelling = text.mid(pos, match.length).toString();
    return KanaUnit{
        .syllable = match.syllable,
        .name = match.syllable ? match.syllable->kana.toString() : spelling,
        .spelling = spelling,
        .start = pos,
        .length = match.length,
    };
}

} // namespace

KanaMatch matchKanaUnit(QStringView text, qsizetype pos)
{
    if (pos < 0 || pos >= text.size())
        return {};
    if (text[pos] == u'-') {
        if (isLongVowelMark(text, pos))
            return {&kanaLongVowel(), 1};
        return {nullptr, 1};
    }
    if (isSmallTuByDoubling(text, pos))
        return {&kanaSmallTu(), 1};
    if (const KanaMatch match = longestSpelling(text, pos); match.syllable)
        return match;
    return {nullptr, characterLength(text, pos)};
}

QList<KanaUnit> splitKanaUnits(QStringView text, QStringView sentence)
{
    const QList<QStringView> runs = asciiRuns(sentence);
    qsizetype run = 0;
    qsizetype runAt = -1; // where the guide holds runs[run]; -1 before it is looked for
    QList<KanaUnit> units;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (runAt >= 0 && runAt < pos)
            runAt = -1; // that place was inside a syllable: look further on
        while (run < runs.size() && runAt < 0) {
            runAt = text.indexOf(runs[run], pos);
            if (runAt < 0)
                ++run;
        }
        if (runAt == pos) {
            for (qsizetype end = pos + runs[run].size(); pos < end; ++pos)
                units.append(unitAt(text, pos, {nullptr, 1}));
            ++run;
            runAt = -1;
            continue;
        }
        // A kana unit ends where the next run of the sentence's ASCII text begins ("nn"
        // of "botannnext" is ん), unless the run's place is inside a syllable ("a" of
        // "ka" in "kaa").
        KanaMatch match = matchKanaUnit(text, pos);
        if (runAt > pos && pos + match.length > runAt) {
            const KanaMatch cut = matchKanaUnit(text.first(runAt), pos);
            if (cut.syllable)
                match = cut;
        }
        units.append(unitAt(text, pos, match));
        pos += match.length;
    }
    return units;
}

QString kanaReading(std::span<const KanaUnit> units)
{
    QString reading;
    for (const KanaUnit &unit : units)
        reading += unit.name;
    return reading;
}

QString kanaReading(QStringView romaji, QStringView sentence)
{
    const QList<KanaUnit> units = splitKanaUnits(romaji, sentence);
    return kanaReading(std::span<const KanaUnit>(units.constData(), units.size()));
}
