#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Conversion between the Shift-JIS bytes of question and settings files and the
// program's text. Uses the Windows code page 932 table ("CP932"): plain Shift-JIS
// would turn the backslash into a yen sign, the tilde into an overline and lose the
// circled digits and the wave dash of Windows-made files.
namespace ShiftJis {

struct Decoded
{
    QString text;
    qsizetype errorOffset = -1; // offset of the first byte that is not valid CP932
    bool ok() const { return errorOffset < 0; }
};

// Decodes the whole byte string; on invalid or truncated bytes, ok() is false and
// errorOffset tells where the decoding stopped.
Decoded decode(QByteArrayView bytes);

// Encodes the text; std::nullopt when a character has no CP932 form.
std::optional<QByteArray> encode(QStringView text);

// Encodes the text only when decoding the bytes gives the same text back. std::nullopt
// also for a lone surrogate, for a character that the encoder drops, and for one whose
// code decodes to another character ("¥" would come back as "\", "〜" as "～").
std::optional<QByteArray> encodeReversibly(QStringView text);

// The text split into characters (a UTF-16 code unit, or a surrogate pair) with each
// one's Shift-JIS bytes; a character without a Shift-JIS form gets replacement.
struct EncodedCharacter
{
    qsizetype length; // UTF-16 code units of the character
    QByteArray bytes;
};
QList<EncodedCharacter> encodeCharacters(QStringView text, char replacement = '?');

} // namespace ShiftJis
