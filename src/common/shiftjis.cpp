/*
 * Converts between text and CP932 bytes, going through UTF-8 in both directions with a
 * CodePage932Converter. encodeReversibly is built on encode and decode, and encodeCharacters
 * converts one character at a time.
 */
#include "shiftjis.h"

#include "platform/codepage932.h"

namespace ShiftJis {

Decoded decode(QByteArrayView bytes)
{
    const CodePage932Converter::Result converted =
        CodePage932Converter(CodePage932Converter::Direction::ToUtf8).convert(bytes);
    Decoded decoded;
    decoded.errorOffset = converted.errorOffset;
    // text is filled only on success; after a failure it stays empty and errorOffset tells where
    // decoding stopped.
    if (decoded.ok())
        decoded.text = QString::fromUtf8(converted.output);
    return decoded;
}

std::optional<QByteArray> encode(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    CodePage932Converter::Result converted =
        CodePage932Converter(CodePage932Converter::Direction::FromUtf8).convert(utf8);
    if (!converted.ok())
        return std::nullopt;
    return std::move(converted.output);
}

std::optional<QByteArray> encodeReversibly(QStringView text)
{
    std::optional<QByteArray> bytes = encode(text);
    if (!bytes || decode(*bytes).text != text)
        return std::nullopt;
    return bytes;
}

QList<EncodedCharacter> encodeCharacters(QStringView text, char replacement)
{
    QList<EncodedCharacter> characters;
    CodePage932Converter converter(CodePage932Converter::Direction::FromUtf8);
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate is taken together with the unit after it, whatever that unit is; at the
        // very end of the text it is taken alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        CodePage932Converter::Result converted = converter.convert(text.mid(i, length).toUtf8());
        // A character the converter refuses becomes one replacement byte. Every character
        // therefore still gets an entry, and the lengths add up to text.size().
        characters.append({length, converted.ok() ? std::move(converted.output) : QByteArray(1, replacement)});
        i += length;
    }
    return characters;
}

} // namespace ShiftJis
