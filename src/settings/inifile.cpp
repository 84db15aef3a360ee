/*
 * Reads and writes single keys of the Shift-JIS settings file on its raw lines through IniLines.
 * The section header and "key=" are encoded to Shift-JIS once and compared byte for byte with each
 * line; only the found value is decoded. WriteIni rebuilds the line list in one pass, replacing
 * the key's line or inserting one, and hands the whole list to IniLines::write. CompareHead serves
 * both text and byte forms of a line.
 */
#include "inifile.h"

#include "common/shiftjis.h"
#include "inilines.h"

#include <QFileInfo>

namespace {

QString header(const QString &section)
{
    // Built with no blanks, and ReadIni and WriteIni compare it with whole lines, so "[Sec] " with
    // a trailing space is not the header.
    return QLatin1Char('[') + section + QLatin1Char(']');
}

} // namespace

qint16 CompareHead(QStringView line, QStringView prefix)
{
    // left() gives fewer characters for a short line, so "ab" against prefix "abc" compares
    // unequal.
    const int order = prefix.compare(line.left(prefix.size()), Qt::CaseSensitive);
    return order == 0 ? 0 : order < 0 ? -1 : 1;
}

qint16 CompareHead(QByteArrayView line, QByteArrayView prefix)
{
    // first() must not go past the line's end, hence qMin.
    const int order = prefix.compare(line.first(qMin(line.size(), prefix.size())), Qt::CaseSensitive);
    return order == 0 ? 0 : order < 0 ? -1 : 1;
}

std::optional<QString> ReadIni(const QString &path, const QString &section, const QString &key,
                               const QString &defaultValue)
{
    // A missing file is no error: the default is returned.
    if (!QFileInfo::exists(path))
        return defaultValue;
    const std::optional<QList<IniLines::Line>> lines = IniLines::read(path);
    if (!lines)
        return std::nullopt;

    const std::optional<QByteArray> sectionHeader = ShiftJis::encode(header(section));
    const std::optional<QByteArray> prefix = ShiftJis::encode(key + QLatin1Char('='));
    if (!sectionHeader || !prefix)
        return defaultValue; // a name without a Shift-JIS form stands in no file
    bool headerSeen = false;
    for (const IniLines::Line &line : *lines) {
        if (line.bytes == *sectionHeader)
            headerSeen = true;
        if (headerSeen && CompareHead(line.bytes, *prefix) == 0)
            return IniLines::decode(QByteArrayView(line.bytes).sliced(prefix->size()));
    }
    return defaultValue;
}

bool WriteIni(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const std::optional<QByteArray> sectionHeader = ShiftJis::encode(header(section));
    const std::optional<QByteArray> prefix = ShiftJis::encode(key + QLatin1Char('='));
    // encodeReversibly refuses a value that would not read back as itself.
    const std::optional<QByteArray> valueBytes = ShiftJis::encodeReversibly(IniLines::withoutLineBreak(value));
    if (!sectionHeader || !prefix || !valueBytes)
        return false;
    const IniLines::Line keyLine = IniLines::newLine(*prefix + *valueBytes);
    if (!QFileInfo::exists(path))
        return IniLines::write(path, {IniLines::newLine(*sectionHeader), keyLine});

    const std::optional<QList<IniLines::Line>> lines = IniLines::read(path);
    if (!lines)
        return false;

    enum class State { BeforeSection, InSection, Done };
    State state = State::BeforeSection;
    QByteArray currentSection;
    QList<IniLines::Line> output;
    for (const IniLines::Line &line : *lines) {
        // currentSection changes on the next header before the checks below, so the key is placed
        // before that header line is appended.
        if (IniLines::isSectionHeader(line.bytes))
            currentSection = line.bytes;
        // Entered only from BeforeSection, so a second section of the same name after Done is left
        // alone.
        if (currentSection == *sectionHeader && state == State::BeforeSection)
            state = State::InSection;
        if (currentSection != *sectionHeader && state == State::InSection) {
            // The next section begins and the key was not in ours: it goes at the end
            // of our section, before a blank line that separates the two.
            if (!output.isEmpty() && output.back().bytes.isEmpty())
                output.insert(output.size() - 1, keyLine);
            else
                output.append(keyLine);
            state = State::Done;
        }
        // Only the first matching line is replaced; continue drops the old line, and later
        // duplicates stay.
        if (state == State::InSection && CompareHead(line.bytes, *prefix) == 0) {
            output.append(keyLine);
            state = State::Done;
            continue;
        }
        output.append(line);
    }
    // The file ended before or inside our section: the section and key, or only the key, go at the
    // end.
    if (state == State::BeforeSection)
        output << IniLines::newLine(*sectionHeader) << keyLine;
    else if (state == State::InSection)
        output << keyLine;

    return IniLines::write(path, output);
}
