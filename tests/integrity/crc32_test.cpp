/*
 * Tests CRCCalc on byte arrays and FileCRC on files; both give the checksum as eight upper-case
 * hex digits. FileCRC gives no value for a path it cannot read as a regular file. The file results
 * are compared with fixed values and with CRCCalc on the same bytes, including a 1 MiB file.
 */
#include "integrity/crc32.h"

#include "tempfolder.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

TEST(Crc32, KnownChecksums)
{
    // "123456789" is the standard CRC-32 check input, and CBF43926 is its result; the empty input
    // gives all zeros.
    const std::pair<QByteArray, const char *> cases[] = {
        {QByteArray("123456789"), "CBF43926"},
        {QByteArray(1, '\0'), "D202EF8D"},
        {QByteArray(), "00000000"},
        {QByteArray("sorakey221"), "000D4423"}, // leading zeros are kept
        {QByteArray("\xFF\xFE\x80\x7F", 4), "BB2273D1"},
    };
    for (const auto &[bytes, crc] : cases)
        EXPECT_EQ(CRCCalc(bytes), QString::fromLatin1(crc)) << bytes.toHex().constData();
}

class FileCrcTest : public testing::Test
{
protected:
    QString write(const QByteArray &bytes) { return dir.write(QStringLiteral("f.txt"), bytes); }

    TempFolder dir;
};

TEST_F(FileCrcTest, WholeFile)
{
    EXPECT_EQ(FileCRC(write("123456789")), QStringLiteral("CBF43926"));
    EXPECT_EQ(FileCRC(write(QByteArray())), QStringLiteral("00000000"));
    EXPECT_EQ(FileCRC(write("sorakey221")), QStringLiteral("000D4423"));

    QByteArray big(1 << 20, 'x');
    EXPECT_EQ(FileCRC(write(big)), CRCCalc(big));
}

TEST_F(FileCrcTest, MissingFileHasNoChecksum)
{
    EXPECT_FALSE(FileCRC(dir.file(QStringLiteral("missing.txt"))).has_value());
    EXPECT_FALSE(FileCRC(dir.path()).has_value()); // a folder is not a file to read
    // Nor is a FIFO, whose opening would wait for a writer.
    const QString fifo = dir.file(QStringLiteral("normal.txt"));
    // mkfifo creates a named pipe under a plain-looking name, so FileCRC has to reject it by file
    // type and not by name.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(FileCRC(fifo).has_value());
}

} // namespace
