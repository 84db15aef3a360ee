#include "codepage932.h"

#include <QtGlobal>

#include <windows.h>

#include <string>

// Windows converts through UTF-16: MultiByteToWideChar and WideCharToMultiByte with code
// page 932 and the flags that make them fail rather than guess. They report no offset,
// so after a failure the offset is found by converting one character at a time.
namespace {

constexpr UINT kCodePage932 = 932;

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// UTF-16 of bytes in code page; false when a byte sequence is invalid there.
bool toUtf16(UINT codePage, QByteArrayView bytes, std::wstring &wide)
{
    wide.clear();
    if (bytes.isEmpty())
        return true;
    const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (size <= 0)
        return false;
    wide.resize(size_t(size));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), wide.data(), size) == size;
}

// Bytes in code page of UTF-16; false when a character has no form there.
bool fromUtf16(UINT codePage, const std::wstring &wide, QByteArray &bytes)
{
    bytes.clear();
    if (wide.empty())
        return true;
    BOOL usedDefault = FALSE;
    BOOL *usedDefaultFlag = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, usedDefaultFlag);
    if (size <= 0 || usedDefault)
        return false;
    bytes.resize(size);
    return WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), bytes.data(), size, nullptr, usedDefaultFlag) == size
           && !usedDefault;
}

bool convertWhole(CodePage932Converter::Direction direction, QByteArrayView input, QByteArray &output)
{
    std::wstring wide;
    if (direction == CodePage932Converter::Direction::ToUtf8)
        return toUtf16(kCodePage932, input, wide) && fromUtf16(CP_UTF8, wide, output);
    return toUtf16(CP_UTF8, input, wide) && fromUtf16(kCodePage932, wide, output);
}

// Length in bytes of the character that starts input: one or two in code page 932,
// one to four in UTF-8 (judged by its first byte; a bad sequence fails its conversion).
qsizetype characterLength(CodePage932Converter::Direction direction, QByteArrayView input)
{
    const auto first = static_cast<unsigned char>(input.front());
    if (direction == CodePage932Converter::Direction::ToUtf8)
        return isLeadByte(first) ? 2 : 1;
    return first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
}

} // namespace

CodePage932Converter::CodePage932Converter(Direction direction)
    : m_handle(reinterpret_cast<void *>(quintptr(direction)))
{
}

CodePage932Converter::~CodePage932Converter() = default;

CodePage932Converter::Result CodePage932Converter::convert(QByteArrayView input)
{
    const auto direction = static_cast<Direction>(reinterpret_cast<quintptr>(m_handle));
    Result result;
    if (convertWhole(direction, input, result.output))
        return result;

    // Some character failed: convert one at a time up to it.
    result.output.clear();
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype length = characterLength(direction, input.sliced(at));
        QByteArray piece;
        if (at + length > input.size() || !convertWhole(direction, input.sliced(at, length), piece))
            break;
        result.output += piece;
        at += length;
    }
    result.errorOffset = at;
    return result;
}
