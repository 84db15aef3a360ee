#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// The line-based reader and writer of the settings file.
//
// A section header is a line that begins with "[" and ends with "]"; a key line begins
// with exactly the key and "=", and its value is the rest of the line. Everything is
// compared case-sensitively and nothing is trimmed. Lines the writer does not touch are
// carried over byte for byte, also lines that are not Shift-JIS text; written lines end
// with CR LF.

// 0 when the line begins with prefix; otherwise -1 or 1 as prefix orders before or
// after the line's first characters. A line shorter than prefix never matches.
qint16 CompareHead(QStringView line, QStringView prefix);
// The same over the raw bytes of a line, compared by byte value.
qint16 CompareHead(QByteArrayView line, QByteArrayView prefix);

// The value of key in section (given without brackets), or defaultValue when the file,
// the section or the key is missing. Once the section's header has been seen, the first
// line that begins with key and "=" is taken, also one after a later header.
// std::nullopt when the file exists but cannot be read, or when the key's line is not
// Shift-JIS text; other lines do not matter to the key.
std::optional<QString> ReadIni(const QString &path, const QString &section, const QString &key,
                               const QString &defaultValue);

// Sets key in section to value: replaces the first line of the section that begins with
// key and "=", or adds the line at the end of the section, or adds the section at the end
// of the file, or creates the file. The value is cut before its first CR, LF or NUL, so
// that it stays on its own line. False when the value has no Shift-JIS form that reads
// back as the value ("¥" would read back as "\"), or the file could not be read or
// written; the old file is then left as it was.
bool WriteIni(const QString &path, const QString &section, const QString &key, const QString &value);
