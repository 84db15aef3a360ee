/*
 * Checks the nickname and the comment against their limits. The counting and searching scan UTF-16
 * units, treating a high surrogate followed by a low one as one character. problem and
 * offendingPart test the same two rules in the same order, control characters first and then
 * length, so the message and the selected part agree.
 */
#include "textlimits.h"

namespace TextLimits {

namespace {

QString subject(Text which)
{
    return which == Text::Nickname ? QStringLiteral("ニックネーム") : QStringLiteral("コメント");
}

} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone surrogate counts as one character on its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool isControl(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

qsizetype firstControl(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tests each UTF-16 unit, so a surrogate half, which lies above U+D7FF, is never taken for
        // a control character.
        if (isControl(text[i].unicode()))
            return i;
    }
    return -1;
}

qsizetype maxCharacters(Text which)
{
    return which == Text::Nickname ? kNicknameMax : kCommentMax;
}

TextPart offendingPart(Text which, QStringView text)
{
    const qsizetype control = firstControl(text);
    if (control >= 0)
        return {control, 1};
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Once the limit has been counted, everything from here on is beyond it: a 34-character
        // nickname without pairs reaches i = 32 and gives {32, 2}.
        if (characters == maxCharacters(which))
            return {i, text.size() - i};
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++characters;
    }
    return {};
}

QString problem(Text which, QStringView text)
{
    const qsizetype control = firstControl(text);
    if (control >= 0) {
        // The code is capital hex padded to four digits: a tab gives 0009.
        const QString code = QString::number(text[control].unicode(), 16).toUpper().rightJustified(4, u'0');
        return QStringLiteral("%1に制御文字（U+%2）は使えません").arg(subject(which), code);
    }
    const qsizetype count = characterCount(text);
    if (count > maxCharacters(which)) {
        return QStringLiteral("%1は%2文字までです（今は%3文字です）")
            .arg(subject(which))
            .arg(maxCharacters(which))
            .arg(count);
    }
    return {};
}

} // namespace TextLimits
