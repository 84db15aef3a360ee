#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The one place where the system's character converter is called: conversion between
// the bytes of Windows code page 932 (Shift-JIS with the Windows extensions) and UTF-8.
// On Linux it runs over glibc's iconv "CP932"; a Windows build puts the code page API
// behind the same class. The program's own text goes through ShiftJis, never here.
class CodePage932Converter
{
public:
    enum class Direction { ToUtf8, FromUtf8 };

    struct Result
    {
        QByteArray output;
        qsizetype errorOffset = -1; // offset of the first input byte that could not be converted
        bool ok() const { return errorOffset < 0; }
    };

    explicit CodePage932Converter(Direction direction);
    ~CodePage932Converter();
    CodePage932Converter(const CodePage932Converter &) = delete;
    CodePage932Converter &operator=(const CodePage932Converter &) = delete;

    // Converts the whole input, starting from the converter's initial state each time;
    // stops at the first byte sequence that cannot be converted, or that the input cuts
    // off. output then holds what was converted before it.
    Result convert(QByteArrayView input);

private:
    void *m_handle; // iconv_t, or (void*)-1 when the converter could not be opened
};
