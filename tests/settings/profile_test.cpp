#include "common/shiftjis.h"
#include "settings/inifile.h"
#include "settings/profile.h"
#include "settingsfile.h"

namespace {

using ProfileTest = SettingsFileTest;

QString readUserName(const QString &path)
{
    return Profile::readString(path, QStringLiteral("Setting"), QStringLiteral("username"), QStringLiteral("guest"));
}

bool writeUserName(const QString &path, const QString &name)
{
    return Profile::writeString(path, QStringLiteral("Setting"), QStringLiteral("username"), name);
}

TEST_F(ProfileTest, ReadMatchesRegardlessOfCaseAndBlanks)
{
    const struct
    {
        const char *name;
        const char *file;
        const char *expected;
    } cases[] = {
        {"plain", "[Setting]\r\nusername=sora\r\n", "sora"},
        {"other case and blanks", "[ SETTING ]\r\n  UserName = sora kumo \r\n", "sora kumo"},
        {"empty value", "[Setting]\r\nusername=\r\n", ""},
        {"missing key", "[Setting]\r\nzi=0\r\n", "guest"},
        {"key of another section", "[Setting]\r\nzi=0\r\n[Other]\r\nusername=x\r\n", "guest"},
        {"missing section", "[Other]\r\nusername=x\r\n", "guest"},
        {"japanese", "[Setting]\r\nusername=そら①\r\n", "そら①"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(ShiftJis::encode(QString::fromUtf8(c.file)).value());
        EXPECT_EQ(readUserName(path), QString::fromUtf8(c.expected));
    }
    QFile::remove(path);
    EXPECT_EQ(readUserName(path), QStringLiteral("guest"));
}

// A nickname of more than 1023 bytes is written whole and read back cut to its first
// 1023 bytes, never in the middle of a double-byte character.
TEST_F(ProfileTest, LongNicknameIsCutOnReading)
{
    const QString ascii(1100, u'a');
    ASSERT_TRUE(writeUserName(path, ascii));
    EXPECT_EQ(ReadIni(path, QStringLiteral("Setting"), QStringLiteral("username"), QString()), ascii);
    EXPECT_EQ(readUserName(path), QString(1023, u'a'));

    const QString kana(600, u'あ'); // two bytes each: 511 fit, the 512th would need byte 1024
    ASSERT_TRUE(writeUserName(path, kana));
    EXPECT_EQ(readUserName(path), QString(511, u'あ'));

    const QString mixed = QStringLiteral("a") + QString(600, u'あ'); // 1 + 511 * 2 = 1023
    ASSERT_TRUE(writeUserName(path, mixed));
    EXPECT_EQ(readUserName(path), mixed.left(512));
}

struct ProfileWriteCase
{
    const char *name;
    const char *before; // nullptr: no file
    const char *after;
};

TEST_F(ProfileTest, WriteReplacesOrAddsTheLine)
{
    const ProfileWriteCase cases[] = {
        {"no file", nullptr, "[Setting]\r\nusername=ゆうた\r\n"},
        {"empty file", "", "[Setting]\r\nusername=ゆうた\r\n"},
        {"replaces the key's line", "[Setting]\r\nzi=0\r\n UserName = old\r\nla=0\r\n",
         "[Setting]\r\nzi=0\r\nusername=ゆうた\r\nla=0\r\n"},
        {"last line of the section", "[Setting]\r\nzi=0\r\nla=0\r\n\r\n[Other]\r\nx=1\r\n",
         "[Setting]\r\nzi=0\r\nla=0\r\nusername=ゆうた\r\n\r\n[Other]\r\nx=1\r\n"},
        {"section in another case", "[setting]\r\nzi=0\r\n", "[setting]\r\nzi=0\r\nusername=ゆうた\r\n"},
        {"missing section", "[Other]\r\nx=1\r\n", "[Other]\r\nx=1\r\n[Setting]\r\nusername=ゆうた\r\n"},
        {"key of another section untouched", "[Other]\r\nusername=x\r\n[Setting]\r\n",
         "[Other]\r\nusername=x\r\n[Setting]\r\nusername=ゆうた\r\n"},
    };
    for (const ProfileWriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.before)
            put(QByteArray(c.before));
        EXPECT_TRUE(writeUserName(path, QStringLiteral("ゆうた")));
        EXPECT_EQ(bytes(), ShiftJis::encode(QString::fromUtf8(c.after)).value());
        // The settings reader sees an ordinary line of the section.
        if (QString::fromUtf8(c.after).contains(QStringLiteral("[Setting]"))) {
            EXPECT_EQ(ReadIni(path, QStringLiteral("Setting"), QStringLiteral("username"), QString()),
                      QStringLiteral("ゆうた"));
        }
    }
}

TEST_F(ProfileTest, NicknameWithoutAShiftJisFormIsNotWritten)
{
    put("[Setting]\r\nusername=old\r\n");
    EXPECT_FALSE(writeUserName(path, QStringLiteral("😀")));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nusername=old\r\n"));
}

} // namespace
