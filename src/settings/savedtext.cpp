/*
 * Checks text character by character for a Shift-JIS form and sorts each into kept, replaced or
 * refused, then words a Japanese notice for the refused ones. check() encodes each character and
 * decodes it back: an exact round trip keeps it, a single double-byte code that reads back as
 * another lone character replaces it, and anything else is refused but left in the text.
 * refusedNotice reads Outcome.refused, showing each character and, where one exists, a full-width
 * form that Shift-JIS can hold.
 */
#include "savedtext.h"

#include "common/shiftjis.h"

#include <algorithm>

namespace SavedText {

namespace {

// The length of the character at i in UTF-16 code units: 2 for a surrogate pair, else 1.
qsizetype characterLength(const QString &text, qsizetype i)
{
    // A lone surrogate counts as one unit, so it gets its own verdict.
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

} // namespace

Outcome check(const QString &text)
{
    Outcome outcome;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        const QString character = text.sliced(i, length);
        i += length;

        // Each character is encoded on its own, so one failure does not affect the others.
        const std::optional<QByteArray> bytes = ShiftJis::encode(character);
        const QString back = bytes ? ShiftJis::decode(*bytes).text : QString();
        if (bytes && back == character) {
            outcome.text += character;
        } else if (bytes && bytes->size() == 2 && back.size() == 1 && !back.at(0).isSurrogate()) {
            outcome.text += back;
            // Each typed character is listed once, however often it appears.
            const bool known = std::any_of(outcome.replaced.cbegin(), outcome.replaced.cend(),
                                           [&](const Replacement &r) { return r.typed == character; });
            if (!known)
                outcome.replaced.append({character, back});
        } else {
            // A refused character stays in the text; only the notice reports it.
            outcome.text += character;
            if (!outcome.refused.contains(character))
                outcome.refused.append(character);
        }
    }
    return outcome;
}

QString shownCharacter(const QString &character)
{
    // The code point comes from the surrogate pair or from the single unit.
    const char32_t code = character.size() == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                                                : character.at(0).unicode();
    if (QChar::isPrint(code) && !QChar::isSpace(code))
        return QStringLiteral("「%1」").arg(character);
    // Invisible characters are shown by code, e.g. a tab (9) as "U+0009".
    return QStringLiteral("（見えない文字 U+%1）").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

QString fullWidthForm(const QString &character)
{
    // The full-width forms stand together in one block, each decomposing to the
    // character that it widens.
    for (char16_t code = 0xFF01; code <= 0xFFEE; ++code) {
        const QChar wide(code);
        // The first full-width form that decomposes to the character and has a reversible
        // Shift-JIS form is taken.
        if (wide.decompositionTag() == QChar::Wide && wide.decomposition() == character
            && ShiftJis::encodeReversibly(QStringView(&wide, 1)))
            return QString(wide);
    }
    return QString();
}

QString refusedNotice(const Outcome &outcome, const NoticeWords &words)
{
    QString shown;
    QString hints;
    for (const QString &character : outcome.refused) {
        shown += shownCharacter(character);
        // An empty result means no hint line for that character.
        const QString wide = fullWidthForm(character);
        if (!wide.isEmpty())
            hints += QStringLiteral("「%1」は全角の「%2」なら%3。\n").arg(character, wide, words.fullWidthDone);
    }
    return QStringLiteral("%1の次の文字は、%2。\n%3\n%4この文字を消すか、ほかの文字に替えてください。")
        .arg(words.subject, words.refusal, shown, hints);
}

} // namespace SavedText
