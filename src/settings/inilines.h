#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The settings file as a list of lines, read and written whole. The file is Shift-JIS;
// lines may end with CR LF or LF alone, and every written line ends with CR LF.
namespace IniLines {

// The file's lines without their line ends; an empty file gives one empty line.
// std::nullopt when the file cannot be read or is not valid Shift-JIS.
std::optional<QStringList> read(const QString &path);

// Replaces the file by lines, each followed by CR LF. The new content goes to a
// temporary file in the same folder that then takes the old file's place, so a write
// that fails leaves the old file whole. False when the file could not be written or a
// line has no Shift-JIS form.
bool write(const QString &path, const QStringList &lines);

} // namespace IniLines
