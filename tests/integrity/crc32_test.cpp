#include "integrity/crc32.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Crc32, KnownChecksums)
{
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

TEST(Crc32, TableIsTheOneOfThePolynomial)
{
    CRCTableMake();
    const std::array<quint32, 256> &table = CRCTable();
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        EXPECT_EQ(table[n], c) << n;
    }
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(Crc32, SameResultOnEveryCall)
{
    EXPECT_EQ(CRCCalc("123456789"), CRCCalc("123456789"));
}

class FileCrcTest : public testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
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
    EXPECT_FALSE(FileCRC(dir.filePath(QStringLiteral("missing.txt"))).has_value());
    EXPECT_FALSE(FileCRC(dir.path()).has_value()); // a folder is not a file to read
}

} // namespace
