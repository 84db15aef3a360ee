/*
 * Checks Profile::readString and Profile::writeString on the username key of the Setting section,
 * with raw bytes put at the fixture's path. Unlike ReadIni, the profile reader matches section and
 * key names in any case and with blanks around them. It also trims blanks from the value, ends the
 * value at a NUL and cuts it to 1023 bytes. A write replaces or adds one CRLF line in the first
 * section of the name and keeps every other byte. ReadIni then confirms that the written line is
 * an ordinary one.
 */
#include "common/shiftjis.h"
#include "settings/inifile.h"
#include "settings/profile.h"
#include "settingsfile.h"

#include <string_view>

namespace {

using namespace std::literals;

// Uses "guest" as the default, so "guest" in a case means no line in the first matching section
// was found.
std::optional<QString> readUserName(const QString &path)
{
    return Profile::readString(path, QStringLiteral("Setting"), QStringLiteral("username"), QStringLiteral("guest"));
}

bool writeUserName(const QString &path, const QString &name)
{
    return Profile::writeString(path, QStringLiteral("Setting"), QStringLiteral("username"), name);
}

struct ProfileReadCase
{
    const char *name;
    std::string_view file; // raw bytes, NULs included
    std::optional<const char *> expected; // std::nullopt: unreadable
};

class ProfileRead : public SettingsFileTest, public testing::WithParamInterface<ProfileReadCase>
{
};

TEST_P(ProfileRead, Nickname)
{
    const ProfileReadCase &c = GetParam();
    // Built from data and size, so bytes after a NUL stay in the file.
    put(QByteArray(c.file.data(), qsizetype(c.file.size())));
    const std::optional<QString> expected =
        c.expected ? std::optional<QString>(QString::fromUtf8(*c.expected)) : std::nullopt;
    EXPECT_EQ(readUserName(path), expected);
}

// SecondSectionOfTheSameName and SecondSectionInAnotherCase give the default because only the
// first section whose name matches, in any case, is searched. "[setting]" counts as that first
// section even though it holds no username.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileRead,
    testing::Values(
        ProfileReadCase{"Plain", "[Setting]\r\nusername=sora\r\n", "sora"},
        ProfileReadCase{"OtherCaseAndBlanks", "[ SETTING ]\r\n  UserName = sora kumo \r\n", "sora kumo"},
        ProfileReadCase{"EmptyValue", "[Setting]\r\nusername=\r\n", ""},
        ProfileReadCase{"MissingKey", "[Setting]\r\nzi=0\r\n", "guest"},
        ProfileReadCase{"KeyOfAnotherSection", "[Setting]\r\nzi=0\r\n[Other]\r\nusername=x\r\n", "guest"},
        ProfileReadCase{"MissingSection", "[Other]\r\nusername=x\r\n", "guest"},
        ProfileReadCase{"Japanese", "[Setting]\r\nusername=\x82\xBB\x82\xE7\x87\x40\r\n", "そら①"},
        ProfileReadCase{"NicknameOfAnotherEncoding", "[Setting]\r\nusername=" YUTA_UTF8 "\r\n", std::nullopt},
        ProfileReadCase{"BadLinesElsewhere", YUTA_UTF8 "\r\n[Setting]\r\nzi=\x82\r\nusername=sora\r\n" YUTA_UTF8,
                        "sora"},
        // "‐" is 81 5D: the line ends with it, not with "]", and opens no section.
        ProfileReadCase{"LineEndingInASecondByteLikeABracket", "[Setting]\r\n[x\x81\x5D\r\nusername=sora\r\n",
                        "sora"},
        // A nickname ends at its first NUL; with nothing before it, it is empty.
        ProfileReadCase{"NulEndsTheNickname", "[Setting]\r\nusername=ab\0cd\r\n"sv, "ab"},
        ProfileReadCase{"NothingBeforeTheNul", "[Setting]\r\nusername=\0cd\r\n"sv, ""},
        ProfileReadCase{"BlanksBeforeTheNul", "[Setting]\r\nusername= \0cd\r\n"sv, ""},
        // Blanks are spaces, tabs and the wide space of Japanese text (81 40); other
        // white space is part of the nickname.
        ProfileReadCase{"TabsAround", "[Setting]\r\nusername=\t sora\t\r\n", "sora"},
        ProfileReadCase{"WideSpacesAround", "[Setting]\r\nusername=\x81\x40\x82\xBB\x82\xE7\x81\x40 \r\n", "そら"},
        ProfileReadCase{"WideSpaceInside", "[Setting]\r\nusername=sora\x81\x40kumo\r\n", "sora　kumo"},
        ProfileReadCase{"VerticalTabIsNoBlank", "[Setting]\r\nusername=\vsora\f\r\n", "\vsora\f"},
        ProfileReadCase{"FormFeedAroundTheKeyIsNoBlank", "[Setting]\r\n\fusername=x\r\n", "guest"},
        // The nickname is read from the first section of the name, where it is written.
        ProfileReadCase{"SecondSectionOfTheSameName", "[Setting]\r\nzi=0\r\n[Setting]\r\nusername=later\r\n", "guest"},
        ProfileReadCase{"SecondSectionInAnotherCase", "[setting]\r\n[Other]\r\n[SETTING]\r\nusername=x\r\n", "guest"},
        ProfileReadCase{"FirstOfTwoSections", "[Setting]\r\nusername=first\r\n[Setting]\r\nusername=later\r\n",
                        "first"}),
    caseName);

using ProfileTest = SettingsFileTest;

TEST_F(ProfileTest, NoFileGivesTheDefault)
{
    EXPECT_EQ(readUserName(path), QStringLiteral("guest"));
}

// A nickname of more than 1023 bytes is written whole and read back cut to its first
// 1023 bytes, never in the middle of a double-byte character.
TEST_F(ProfileTest, LongNicknameIsCutOnReading)
{
    const QString ascii(1100, u'a');
    ASSERT_TRUE(writeUserName(path, ascii));
    // ReadIni does no length cut, which shows that all 1100 bytes reached the file.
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
    const char *before; // raw bytes; nullptr: no file
    const char *after;  // raw bytes
};

class ProfileWrite : public SettingsFileTest, public testing::WithParamInterface<ProfileWriteCase>
{
};

TEST_P(ProfileWrite, ReplacesOrAddsTheLine)
{
    const ProfileWriteCase &c = GetParam();
    // With no before, the path has no file, and the writer must create it together with the
    // section.
    if (c.before)
        put(QByteArray(c.before));
    EXPECT_TRUE(writeUserName(path, QStringLiteral("ゆうた")));
    EXPECT_EQ(bytes(), QByteArray(c.after));
    // Read back through the profile reader in every case, whatever the case of the header.
    EXPECT_EQ(readUserName(path), QStringLiteral("ゆうた"));
    // The settings reader sees an ordinary line of the section.
    if (QByteArray(c.after).contains("[Setting]")) {
        // Run only for an exact "[Setting]" header, because ReadIni matches section names
        // case-sensitively and would miss "[setting]".
        EXPECT_EQ(ReadIni(path, QStringLiteral("Setting"), QStringLiteral("username"), QString()),
                  QStringLiteral("ゆうた"));
    }
}

// A new line goes after the section's last line, before any blank line and the following header. A
// replaced line is rewritten as "username=" plus the value and CRLF, whatever case and blanks it
// had before. An empty file gets no leading blank line, while a file of one blank line keeps it. A
// last line without a line end gets CRLF before the added line.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileWrite,
    testing::Values(
        ProfileWriteCase{"NoFile", nullptr, "[Setting]\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"EmptyFile", "", "[Setting]\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"ReplacesTheKeysLine", "[Setting]\r\nzi=0\r\n UserName = old\r\nla=0\r\n",
                         "[Setting]\r\nzi=0\r\nusername=" YUTA_SJIS "\r\nla=0\r\n"},
        ProfileWriteCase{"LastLineOfTheSection", "[Setting]\r\nzi=0\r\nla=0\r\n\r\n[Other]\r\nx=1\r\n",
                         "[Setting]\r\nzi=0\r\nla=0\r\nusername=" YUTA_SJIS "\r\n\r\n[Other]\r\nx=1\r\n"},
        ProfileWriteCase{"SectionInAnotherCase", "[setting]\r\nzi=0\r\n", "[setting]\r\nzi=0\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"MissingSection", "[Other]\r\nx=1\r\n", "[Other]\r\nx=1\r\n[Setting]\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"KeyOfAnotherSectionUntouched", "[Other]\r\nusername=x\r\n[Setting]\r\n",
                         "[Other]\r\nusername=x\r\n[Setting]\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"OwnLineOfAnotherEncodingReplaced", "[Setting]\r\nusername=" YUTA_UTF8 "\r\nzi=0\r\n",
                         "[Setting]\r\nusername=" YUTA_SJIS "\r\nzi=0\r\n"},
        ProfileWriteCase{"OtherLinesKeepTheirBytes",
                         YUTA_UTF8 "\r\n[Setting]\nnote=" SECOND_CODES "\nusername=old\nzi=0",
                         YUTA_UTF8 "\r\n[Setting]\nnote=" SECOND_CODES "\nusername=" YUTA_SJIS
                                   "\r\nzi=0"},
        ProfileWriteCase{"AddedAfterALastLineWithoutLineEnd", "[Setting]\r\nzi=" YUTA_UTF8,
                         "[Setting]\r\nzi=" YUTA_UTF8 "\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"BlankFileKeepsItsLine", "\r\n", "\r\n[Setting]\r\nusername=" YUTA_SJIS "\r\n"},
        ProfileWriteCase{"FirstOfTwoSections", "[Setting]\r\nzi=0\r\n[Setting]\r\nusername=later\r\n",
                         "[Setting]\r\nzi=0\r\nusername=" YUTA_SJIS "\r\n[Setting]\r\nusername=later\r\n"}),
    caseName);

TEST_F(ProfileTest, NicknameWithoutAShiftJisFormIsNotWritten)
{
    put("[Setting]\r\nusername=old\r\n");
    // The emoji has no Shift-JIS form, so the writer refuses the nickname and returns false.
    EXPECT_FALSE(writeUserName(path, QStringLiteral("😀")));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nusername=old\r\n"));
}

} // namespace
