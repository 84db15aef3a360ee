#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The settings file as a list of raw lines, read and written whole.
//
// The file is Shift-JIS, but a line is kept as the bytes it has: a line that another
// editor saved in another encoding must not make the rest of the file unreadable, and
// a line that a write does not change must go back byte for byte (code page 932 has
// several codes for some characters, so decoding and encoding again would not give
// the same bytes). Section headers, key names and "=" are ASCII: a line begins with a
// whole character, and line ends and "=" lie below 0x40, where no second byte of a
// double-byte character lies, so lines are split and keys found on the raw bytes. Only
// a "]" at the end of a line needs a look at the characters before it, and only a
// value needs decoding.
namespace IniLines {

inline constexpr QByteArrayView kCrLf = "\r\n";

struct Line
{
    QByteArray bytes; // without the line end
    QByteArray end;   // "\r\n" or "\n"; for the file's last line also nothing
};

// A line that a write adds or replaces: it ends with CR LF.
inline Line newLine(QByteArray bytes)
{
    return {std::move(bytes), kCrLf.toByteArray()};
}

// The file's lines; an empty file gives one empty line. A lone LF ends a line as well
// as CR LF; a lone CR ends none and stays in its line. std::nullopt when the file cannot
// be read.
std::optional<QList<Line>> read(const QString &path);

// Replaces the file by lines, each followed by its own line end; a line without a whole
// one gets CR LF when another line follows it. The new content goes to a temporary file in
// the same folder that then takes the old file's place, so a write that fails leaves
// the old file whole. False when the file could not be written.
bool write(const QString &path, const QList<Line> &lines);

// The text of bytes, or std::nullopt when they are not Shift-JIS text.
std::optional<QString> decode(QByteArrayView bytes);

// True when bytes end with the single-byte character c, and not with a double-byte
// character whose second byte has the same code ("‐" is 81 5D, and 5D is "]").
bool endsWithCharacter(QByteArrayView bytes, char c);

// A section header: a line whose first character is "[" and whose last is "]".
bool isSectionHeader(QByteArrayView line);

// value cut before its first CR, LF or NUL, so that a value written into a line can
// neither end it early nor add lines of its own.
QString withoutLineBreak(const QString &value);

} // namespace IniLines
