/*
 * Computes CRC-32 checksums as upper-case hex strings, either of a byte buffer or of a whole
 * regular file that is read in one piece and handed to CRCCalc.
 */
#include "crc32.h"

#include <QFile>
#include <QFileInfo>

QString CRCCalc(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    // The low 8 bits of the register XOR the byte pick a table entry, and the register shifts
    // right 8, which is the reflected form.
    for (const char byte : bytes)
        crc = (crc >> 8) ^ CRCTable[(crc ^ quint8(byte)) & 0xFFu];
    crc = ~crc;
    // Width 8 with '0' fill keeps leading zeros, so 0x1A2B becomes "00001A2B".
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<QString> FileCRC(const QString &path)
{
    // Only a regular file: a FIFO in its place would block the menu.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 length = file.size();
    if (length == 0)
        return QStringLiteral("00000000");

    QByteArray buffer(length, Qt::Uninitialized);
    if (file.read(buffer.data(), length) != length)
        return std::nullopt;
    return CRCCalc(buffer);
}
