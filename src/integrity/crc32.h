#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// CRC-32 as zlib, PKZIP and Ethernet compute it (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF). Checksums are handed around as 8 upper-case
// hexadecimal digits with leading zeros kept.

// The lookup table: empty until the first checksum fills it, then kept.
const std::array<quint32, 256> &CRCTable();

// Fills the lookup table.
void CRCTableMake();

// The CRC-32 of bytes, as 8 hexadecimal digits.
QString CRCCalc(QByteArrayView bytes);

// The CRC-32 of the whole file at path, read in one piece; "00000000" for an empty
// file, std::nullopt when the file is missing or cannot be read.
std::optional<QString> FileCRC(const QString &path);
