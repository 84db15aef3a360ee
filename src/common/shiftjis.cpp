#include "shiftjis.h"

#include <cerrno>
#include <iconv.h>

namespace ShiftJis {

namespace {

struct ConversionResult
{
    QByteArray output;
    qsizetype errorOffset = -1;
};

// Runs iconv over the whole input in one go; stops at the first byte sequence that
// cannot be converted.
ConversionResult convert(const char *to, const char *from, QByteArrayView input)
{
    ConversionResult result;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        result.errorOffset = 0;
        return result;
    }

    // CP932 <-> UTF-8 never needs more than three output bytes per input byte.
    result.output.resize(input.size() * 3 + 4);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = size_t(input.size());
    char *out = result.output.data();
    size_t outLeft = size_t(result.output.size());

    if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1))
        result.errorOffset = input.size() - qsizetype(inLeft);
    else if (iconv(cd, nullptr, nullptr, &out, &outLeft) == size_t(-1))
        result.errorOffset = input.size();
    iconv_close(cd);

    result.output.truncate(result.output.size() - qsizetype(outLeft));
    return result;
}

} // namespace

Decoded decode(QByteArrayView bytes)
{
    const ConversionResult converted = convert("UTF-8", "CP932", bytes);
    Decoded decoded;
    decoded.errorOffset = converted.errorOffset;
    if (decoded.ok())
        decoded.text = QString::fromUtf8(converted.output);
    return decoded;
}

std::optional<QByteArray> encode(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    ConversionResult converted = convert("CP932", "UTF-8", utf8);
    if (converted.errorOffset >= 0)
        return std::nullopt;
    return converted.output;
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
    iconv_t cd = iconv_open("CP932", "UTF-8");
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray utf8 = text.mid(i, length).toUtf8();
        char out[8];
        char *in = utf8.data();
        size_t inLeft = size_t(utf8.size());
        char *outPtr = out;
        size_t outLeft = sizeof out;
        const bool converted = cd != iconv_t(-1) && iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1);
        if (cd != iconv_t(-1))
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        characters.append({length, converted ? QByteArray(out, qsizetype(sizeof out - outLeft))
                                             : QByteArray(1, replacement)});
        i += length;
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    return characters;
}

} // namespace ShiftJis
