#include "inifile.h"

#include "inilines.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString header(const QString &section)
{
    return QLatin1Char('[') + section + QLatin1Char(']');
}

bool isSectionHeader(const QString &line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

} // namespace

qint16 CompareHead(QStringView line, QStringView prefix)
{
    const int order = QStringView(prefix).compare(line.left(prefix.size()), Qt::CaseSensitive);
    return order == 0 ? 0 : order < 0 ? -1 : 1;
}

std::optional<QString> ReadIni(const QString &path, const QString &section, const QString &key,
                               const QString &defaultValue)
{
    if (!QFileInfo::exists(path))
        return defaultValue;
    const std::optional<QStringList> lines = IniLines::read(path);
    if (!lines)
        return std::nullopt;

    const QString sectionHeader = header(section);
    const QString prefix = key + QLatin1Char('=');
    bool headerSeen = false;
    for (const QString &line : *lines) {
        if (line == sectionHeader)
            headerSeen = true;
        if (headerSeen && CompareHead(line, prefix) == 0)
            return line.mid(prefix.size());
    }
    return defaultValue;
}

bool WriteIni(const QString &path, const QString &section, const QString &key, const QString &value)
{
    const QString sectionHeader = header(section);
    const QString newLine = key + QLatin1Char('=') + value;
    if (!QFileInfo::exists(path))
        return IniLines::write(path, {sectionHeader, newLine});

    const std::optional<QStringList> lines = IniLines::read(path);
    if (!lines)
        return false;

    enum class State { BeforeSection, InSection, Done };
    State state = State::BeforeSection;
    QString currentSection;
    QStringList output;
    for (const QString &line : *lines) {
        if (isSectionHeader(line))
            currentSection = line;
        if (currentSection == sectionHeader && state == State::BeforeSection)
            state = State::InSection;
        if (currentSection != sectionHeader && state == State::InSection) {
            // The next section begins and the key was not in ours: it goes at the end
            // of our section, in place of a blank line that separates the two.
            if (!output.isEmpty() && output.back().isEmpty()) {
                output.back() = newLine;
                output.append(QString());
            } else {
                output.append(newLine);
            }
            state = State::Done;
        }
        if (state == State::InSection && CompareHead(line, key + QLatin1Char('=')) == 0) {
            output.append(newLine);
            state = State::Done;
            continue;
        }
        output.append(line);
    }
    if (state == State::BeforeSection)
        output << sectionHeader << newLine;
    else if (state == State::InSection)
        output << newLine;

    return IniLines::write(path, output);
}
