#include "profile.h"

#include "common/shiftjis.h"
#include "inilines.h"

#include <QFileInfo>

namespace Profile {

namespace {

using IniLines::Line;

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names compared byte by byte with the case of ASCII letters ignored. Our section and
// key names are ASCII, so a name in the file that holds a double-byte character never
// matches them: its first byte is no ASCII byte.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a.at(i)) != asciiLower(b.at(i)))
            return false;
    }
    return true;
}

// The blanks around names: spaces and tabs. Other control characters are part of a name.
bool isBlankByte(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView withoutBlankBytes(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && isBlankByte(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && isBlankByte(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// The blanks around a value: spaces and tabs, and the wide space of Japanese text, which
// an input method types in its full-width mode where a space was meant.
bool isBlankCharacter(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

QString withoutBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankCharacter(text.at(begin)))
        ++begin;
    while (end > begin && isBlankCharacter(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// The name of the section that a header line opens, or std::nullopt for other lines.
std::optional<QByteArray> sectionName(const QByteArray &line)
{
    const QByteArrayView header = withoutBlankBytes(line);
    if (!IniLines::isSectionHeader(header))
        return std::nullopt;
    return withoutBlankBytes(header.sliced(1, header.size() - 2)).toByteArray();
}

bool isKeyLine(const QByteArray &line, QByteArrayView key)
{
    const qsizetype equals = line.indexOf('=');
    return equals >= 0 && sameName(withoutBlankBytes(QByteArrayView(line).first(equals)), key);
}

// A blank line: nothing but blanks.
bool isBlank(const Line &line)
{
    const std::optional<QString> text = IniLines::decode(line.bytes);
    return text && withoutBlanks(*text).isEmpty();
}

// The first characters of text whose Shift-JIS form fits in maxBytes bytes.
QString cutToShiftJisBytes(const QString &text, int maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (const ShiftJis::EncodedCharacter &c : ShiftJis::encodeCharacters(text)) {
        if (bytes + c.bytes.size() > maxBytes)
            break;
        bytes += c.bytes.size();
        end += c.length;
    }
    return text.left(end);
}

} // namespace

std::optional<QString> readString(const QString &path, const QString &section, const QString &key,
                                  const QString &defaultValue)
{
    if (!QFileInfo::exists(path))
        return defaultValue;
    const std::optional<QList<Line>> lines = IniLines::read(path);
    if (!lines)
        return std::nullopt;
    const std::optional<QByteArray> sectionBytes = ShiftJis::encode(section);
    const std::optional<QByteArray> keyBytes = ShiftJis::encode(key);
    if (!sectionBytes || !keyBytes)
        return defaultValue;

    // Only the first section of the name counts, the one that writeString writes into.
    bool inSection = false;
    for (const Line &line : *lines) {
        if (const std::optional<QByteArray> name = sectionName(line.bytes)) {
            if (inSection)
                break;
            inSection = sameName(*name, *sectionBytes);
            continue;
        }
        if (inSection && isKeyLine(line.bytes, *keyBytes)) {
            const std::optional<QString> value =
                IniLines::decode(QByteArrayView(line.bytes).sliced(line.bytes.indexOf('=') + 1));
            if (!value)
                return std::nullopt;
            // The value as a caller's buffer of the platform's profile functions holds it:
            // its first bytes, ending at a NUL.
            QString text = cutToShiftJisBytes(withoutBlanks(*value), kMaxValueBytes);
            if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
                text.truncate(nul);
            return text;
        }
    }
    return defaultValue;
}

bool writeString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const std::optional<QByteArray> sectionBytes = ShiftJis::encode(section);
    const std::optional<QByteArray> keyBytes = ShiftJis::encode(key);
    const std::optional<QByteArray> valueBytes = ShiftJis::encodeReversibly(IniLines::withoutLineBreak(value));
    if (!sectionBytes || !keyBytes || !valueBytes)
        return false;
    const Line header = IniLines::newLine('[' + *sectionBytes + ']');
    const Line keyLine = IniLines::newLine(*keyBytes + '=' + *valueBytes);
    if (!QFileInfo::exists(path))
        return IniLines::write(path, {header, keyLine});

    std::optional<QList<Line>> lines = IniLines::read(path);
    if (!lines)
        return false;
    if (lines->size() == 1 && lines->front().bytes.isEmpty() && lines->front().end.isEmpty())
        lines->clear(); // an empty file

    // Find the section, and within it the key's line or the place after its last
    // non-blank line.
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const Line &line = lines->at(i);
        if (const std::optional<QByteArray> name = sectionName(line.bytes)) {
            if (inSection)
                break;
            inSection = sameName(*name, *sectionBytes);
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (isKeyLine(line.bytes, *keyBytes)) {
            (*lines)[i] = keyLine;
            return IniLines::write(path, *lines);
        }
        if (!isBlank(line))
            insertAt = i + 1;
    }

    if (insertAt < 0)
        lines->append({header, keyLine});
    else
        lines->insert(insertAt, keyLine);
    return IniLines::write(path, *lines);
}

} // namespace Profile
