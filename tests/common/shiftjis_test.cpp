#include "common/shiftjis.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip
{
    const char *name;
    QString text;
    QByteArray bytes;
};

// The characters where the Windows table differs from plain Shift-JIS, and ordinary
// Japanese text.
TEST(ShiftJis, EncodesAndDecodesWithTheWindowsTable)
{
    const RoundTrip cases[] = {
        {"backslash", QStringLiteral("\\"), QByteArray("\x5C")},
        {"tilde", QStringLiteral("~"), QByteArray("\x7E")},
        {"circled digit one", QStringLiteral("①"), QByteArray("\x87\x40")},
        {"fullwidth tilde", QStringLiteral("～"), QByteArray("\x81\x60")},
        {"end marker", QStringLiteral("終わり"), QByteArray("\x8F\x49\x82\xED\x82\xE8")},
        {"half-width katakana", QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), QByteArray("\xCA\xDE\xB0\xBC\xDE\xAE\xDD")},
        {"ascii", QStringLiteral("owari,1.5.0"), QByteArray("owari,1.5.0")},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> encoded = ShiftJis::encode(c.text);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(*encoded, c.bytes);
        const ShiftJis::Decoded decoded = ShiftJis::decode(c.bytes);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.text, c.text);
    }
}

TEST(ShiftJis, InvalidBytesAreReportedWithTheirOffset)
{
    // 0x82 0x20: a lead byte followed by a byte that cannot trail it.
    const ShiftJis::Decoded badTrail = ShiftJis::decode(QByteArray("ab\x82\x20", 4));
    EXPECT_FALSE(badTrail.ok());
    EXPECT_EQ(badTrail.errorOffset, 2);

    // A lead byte cut off by the end of the data.
    const ShiftJis::Decoded truncated = ShiftJis::decode(QByteArray("abc\x82", 4));
    EXPECT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.errorOffset, 3);
}

TEST(ShiftJis, CharacterWithoutAShiftJisFormIsNotEncoded)
{
    EXPECT_FALSE(ShiftJis::encode(QStringLiteral("😀")).has_value());
    EXPECT_FALSE(ShiftJis::encode(QStringLiteral("한")).has_value());
}

TEST(ShiftJis, EmptyInput)
{
    EXPECT_TRUE(ShiftJis::decode(QByteArray()).ok());
    EXPECT_EQ(ShiftJis::encode(QString()), QByteArray());
}

} // namespace
