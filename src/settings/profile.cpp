#include "profile.h"

#include "common/shiftjis.h"
#include "inilines.h"

#include <QFileInfo>
#include <QStringList>

namespace Profile {

namespace {

// The name of the section that a header line opens, or std::nullopt for other lines.
std::optional<QString> sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 2)
        return std::nullopt;
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

bool isKeyLine(const QString &line, const QString &key)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

QString readString(const QString &path, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    const std::optional<QStringList> lines = IniLines::read(path);
    if (!lines)
        return defaultValue;

    bool inSection = false;
    for (const QString &line : *lines) {
        if (const std::optional<QString> name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (inSection && isKeyLine(line, key))
            return cutToShiftJisBytes(line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed(), kMaxValueBytes);
    }
    return defaultValue;
}

bool writeString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const QString newLine = key + QLatin1Char('=') + value;
    if (!QFileInfo::exists(path))
        return IniLines::write(path, {QLatin1Char('[') + section + QLatin1Char(']'), newLine});

    std::optional<QStringList> lines = IniLines::read(path);
    if (!lines)
        return false;
    if (lines->size() == 1 && lines->front().isEmpty())
        lines->clear(); // an empty file

    // Find the section, and within it the key's line or the place after its last
    // non-blank line.
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString &line = lines->at(i);
        if (const std::optional<QString> name = sectionName(line)) {
            if (inSection)
                break;
            inSection = sameName(*name, section);
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (isKeyLine(line, key)) {
            (*lines)[i] = newLine;
            return IniLines::write(path, *lines);
        }
        if (!line.trimmed().isEmpty())
            insertAt = i + 1;
    }

    if (insertAt < 0)
        lines->append({QLatin1Char('[') + section + QLatin1Char(']'), newLine});
    else
        lines->insert(insertAt, newLine);
    return IniLines::write(path, *lines);
}

} // namespace Profile
