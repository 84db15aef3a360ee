#pragma once

#include <QString>

#include <optional>

// A reader and writer of single keys in the manner of the Windows profile functions,
// used for the nickname: section and key are matched without regard to the case of
// ASCII letters and to spaces and tabs around them, and the value is read without the
// spaces, tabs and wide spaces around it. Both work in the first section of the name.
// The lines they write are ordinary "key=value" lines of the settings file.
namespace Profile {

// The longest value that a read hands back, in Shift-JIS bytes.
inline constexpr int kMaxValueBytes = 1023;

// The value of key in section, cut to its first kMaxValueBytes bytes of Shift-JIS and
// before its first NUL; defaultValue when the file, the section or the key is missing.
// std::nullopt when the file cannot be read or the key's line is not Shift-JIS text.
std::optional<QString> readString(const QString &path, const QString &section, const QString &key,
                                  const QString &defaultValue);

// Sets key in section to value: replaces the key's line within the section, or adds
// key=value after the section's last non-blank line, or adds the section at the end of
// the file, or creates the file. The value is cut before its first CR, LF or NUL, and
// every other line keeps its bytes. Atomic like the settings writer; false when the
// value has no Shift-JIS form that reads back as the value, or the file could not be
// read or written.
bool writeString(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace Profile
