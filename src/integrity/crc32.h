#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// CRC-32 as zlib, PKZIP and Ethernet compute it (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF). Checksums are handed around as 8 upper-case
// hexadecimal digits with leading zeros kept.

// Entry n of the lookup table: what eight shift-and-XOR steps of the polynomial make of n.
constexpr quint32 crcTableEntry(quint32 n)
{
    quint32 c = n;
    for (int bit = 0; bit < 8; ++bit)
        c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    return c;
}

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < table.size(); ++n)
        table[n] = crcTableEntry(n);
    return table;
}

// The lookup table, built by the compiler.
inline constexpr std::array<quint32, 256> CRCTable = makeCrcTable();
static_assert(CRCTable[1] == 0x77073096u && CRCTable[128] == 0xEDB88320u && CRCTable[255] == 0x2D02EF8Du);

// The CRC-32 of bytes, as 8 hexadecimal digits.
QString CRCCalc(QByteArrayView bytes);

// The CRC-32 of the whole file at path, read in one piece; "00000000" for an empty
// file, std::nullopt when the file is missing or cannot be read.
std::optional<QString> FileCRC(const QString &path);
