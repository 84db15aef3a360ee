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

// The name of the section that a header line opens, or std::nullopt for other lines.
std::optional<QByteArray> sectionName(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!IniLines::isSectionHeader(trimmed))
        return std::nullopt;
    return trimmed.sliced(1, trimmed.size() - 2).trimmed();
}

bool isKeyLine(const QByteArray &line, QByteArrayView key)
{
    const qsizetype equals = line.indexOf('=');
    return equals >= 0 && sameName(line.first(equals).trimmed(), key);
}

// A blank line: nothing but blanks, the wide blank of Japanese text included.
bool isBlank(const Line &line)
{
    const std::optional<QString> text = IniLines::decode(line.bytes);
    return text && text->trimmed().isEmpty();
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

    bool inSection = false;
    for (const Line &line : *lines) {
        if (const std::optional<QByteArray> name = sectionName(line.bytes)) {
            inSection = sameName(*name, *sectionBytes);
            continue;
        }
        if (inSection && isKeyLine(line.bytes, *keyBytes)) {
            const std::optional<QString> value =
                IniLines::decode(QByteArrayView(line.bytes).sliced(line.bytes.indexOf('=') + 1));
            if (!value)
                return std::nullopt;
            return cutToShiftJisBytes(value->trimmed(), kMaxValueBytes);
        }
    }
    return defaultValue;
}

bool writeString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const std::optional<QByteArray> sectionBytes = ShiftJis::encode(section);
    const std::optional<QByteArray> keyBytes = ShiftJis::encode(key);
    const std::optional<QByteArray> valueBytes = ShiftJis::encode(IniLines::withoutLineBreak(value));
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
