/*
 * Checks WriteIni and ReadIni byte for byte against Shift-JIS settings files, and also tests
 * CompareHead and the failure paths of WriteIni and Profile::writeString. Each parameterised suite
 * puts starting bytes at the fixture's path, runs one call and compares either the file's bytes or
 * the returned value. The write cases pin where a missing key or section is inserted and which
 * line ends survive. The read cases pin which line a value comes from and when it is unreadable.
 * The failure tests change the process's file size limit and SIGXFSZ handling, and put both back
 * before asserting.
 */
#include "settings/inifile.h"
#include "settings/profile.h"
#include "settingsfile.h"

#include <sys/resource.h>

#include <QDir>

#include <csignal>
#include <string_view>

namespace {

using namespace std::literals;

// Marks a case that starts with no settings file. A null pointer is told apart from "", which puts
// an empty file.
constexpr const char *kNoFile = nullptr;

// The section name every case in this file reads and writes. Its capital S is what the
// case-sensitive section cases below compare against.
QString setting()
{
    return QStringLiteral("Setting");
}

// The file before and after a write, as raw bytes: the lines that a write does not
// change must stay as they were, byte for byte.
struct WriteCase
{
    const char *name;
    const char *before; // kNoFile: no file at all
    const char *key;
    // Given as UTF-8 and turned into a QString, so the after bytes show how WriteIni encodes the
    // value.
    const char *value;
    const char *after;
};

// Joins the fixture, which supplies path, put and bytes, with the case table.
class WriteIniCase : public SettingsFileTest, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(WriteIniCase, FileAfterTheWrite)
{
    const WriteCase &c = GetParam();
    // Only a non-null before puts a file. kNoFile leaves the path absent, so the writer must
    // create the file.
    if (c.before)
        put(QByteArray(c.before));
    // The write must report success in every case here, including those that add a whole section.
    EXPECT_TRUE(WriteIni(path, setting(), QString::fromUtf8(c.key), QString::fromUtf8(c.value)));
    EXPECT_EQ(bytes(), QByteArray(c.after));
}

// Inserted and rewritten lines always end in CRLF. A missing key goes after the section's last
// line, and blank lines at the end of the file stay above it. Before a following header, the key
// takes the place just above the last blank line: "zi=0", two blanks, "[Other]" becomes "zi=0",
// one blank, "ti=1", one blank, "[Other]". A missing section is appended without an extra blank
// line. An empty file counts as one blank line, which is kept. Lines of another encoding are
// carried over untouched unless they are the key's own line.
INSTANTIATE_TEST_SUITE_P(
    Ini, WriteIniCase,
    testing::Values(
        WriteCase{"NewFileOfTwoLines", kNoFile, "zi", "1", "[Setting]\r\nzi=1\r\n"},
        WriteCase{"EmptyFileKeepsItsBlankLine", "", "zi", "1", "\r\n[Setting]\r\nzi=1\r\n"},
        WriteCase{"ReplacesTheKeysLine", "[Setting]\r\nzi=0\r\nti=0\r\n", "zi", "1", "[Setting]\r\nzi=1\r\nti=0\r\n"},
        WriteCase{"MissingKeyAfterTrailingBlankLines", "[Setting]\r\nzi=0\r\n\r\n\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\r\n\r\n\r\nti=1\r\n"},
        WriteCase{"MissingKeyTakesTheBlankLineBeforeTheNextSection", "[Setting]\r\nzi=0\r\n\r\n[Other]\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\r\nti=1\r\n\r\n[Other]\r\n"},
        WriteCase{"MissingKeyBeforeTheNextSection", "[Setting]\r\nzi=0\r\n[Other]\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\r\nti=1\r\n[Other]\r\n"},
        WriteCase{"MissingKeyAfterAllButTheLastBlankLine", "[Setting]\r\nzi=0\r\n\r\n\r\n[Other]\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\r\n\r\nti=1\r\n\r\n[Other]\r\n"},
        WriteCase{"SectionNameIsCaseSensitive", "[setting]\r\nzi=0\r\n", "zi", "1",
                  "[setting]\r\nzi=0\r\n[Setting]\r\nzi=1\r\n"},
        WriteCase{"OnlyTheFirstDuplicateIsReplaced", "[Setting]\r\nzi=0\r\nzi=1\r\n", "zi", "5",
                  "[Setting]\r\nzi=5\r\nzi=1\r\n"},
        WriteCase{"KeyOfAnotherSectionIsNotOurs", "[Setting]\r\nti=0\r\n[Other]\r\nzi=1\r\n", "zi", "2",
                  "[Setting]\r\nti=0\r\nzi=2\r\n[Other]\r\nzi=1\r\n"},
        WriteCase{"BlanksAroundTheKeyMakeAnotherLine", "[Setting]\r\nzi = 1\r\n", "zi", "0",
                  "[Setting]\r\nzi = 1\r\nzi=0\r\n"},
        WriteCase{"KeyIsCaseSensitive", "[Setting]\r\nZi=1\r\n", "zi", "0", "[Setting]\r\nZi=1\r\nzi=0\r\n"},
        WriteCase{"KeyThatPrefixesAnotherKey", "[Setting]\r\nzya=1\r\n", "zy", "0", "[Setting]\r\nzya=1\r\nzy=0\r\n"},
        WriteCase{"OtherLinesCarriedOver", "; mine\r\n[A]\r\nx=1\r\n[Setting]\r\nzi=0\r\n", "zi", "1",
                  "; mine\r\n[A]\r\nx=1\r\n[Setting]\r\nzi=1\r\n"},
        WriteCase{"MissingSectionAppendedWithoutABlankLine", "[A]\r\nx=1\r\n\r\n", "zi", "1",
                  "[A]\r\nx=1\r\n\r\n[Setting]\r\nzi=1\r\n"},
        WriteCase{"LastLineWithoutLineEndGetsOneBeforeANewLine", "[Setting]\r\nzi=0", "ti", "1",
                  "[Setting]\r\nzi=0\r\nti=1\r\n"},
        WriteCase{"JapaneseValueInShiftJis", "[Setting]\r\n", "username", "ゆうた①",
                  "[Setting]\r\nusername=" YUTA_SJIS "\x87\x40\r\n"}, // ① is 87 40
        WriteCase{"LineOfAnotherEncodingBeforeTheKey", "[Setting]\r\nusername=" YUTA_UTF8 "\r\nzi=0\r\n", "zi", "1",
                  "[Setting]\r\nusername=" YUTA_UTF8 "\r\nzi=1\r\n"},
        WriteCase{"LineOfAnotherEncodingBeforeANewKey", "[Setting]\r\nusername=" YUTA_UTF8 "\r\n", "ti", "1",
                  "[Setting]\r\nusername=" YUTA_UTF8 "\r\nti=1\r\n"},
        WriteCase{"LineOfAnotherEncodingInAnotherSection", "[A]\r\n" YUTA_UTF8 "\r\n", "zi", "1",
                  "[A]\r\n" YUTA_UTF8 "\r\n[Setting]\r\nzi=1\r\n"},
        WriteCase{"KeysOwnBadLineIsReplaced", "[Setting]\r\nusername=" YUTA_UTF8 "\r\nzi=0\r\n", "username",
                  "ゆうた", "[Setting]\r\nusername=" YUTA_SJIS "\r\nzi=0\r\n"},
        WriteCase{"SecondCodesOfACharacter", "[Setting]\r\nnote=" SECOND_CODES "\r\nzi=0\r\n", "zi", "1",
                  "[Setting]\r\nnote=" SECOND_CODES "\r\nzi=1\r\n"},
        WriteCase{"UntouchedLfLinesKeepTheirEnds", "[Setting]\nzi=0\nti=0\n", "zi", "1",
                  "[Setting]\nzi=1\r\nti=0\n"},
        WriteCase{"NewKeyBeforeABlankLfLine", "[Setting]\nzi=0\n\n[Other]\n", "ti", "1",
                  "[Setting]\nzi=0\nti=1\r\n\n[Other]\n"},
        WriteCase{"LastLineWithoutLineEndStaysSo", "[Setting]\r\nzi=0\r\nti=0", "zi", "1",
                  "[Setting]\r\nzi=1\r\nti=0"},
        // A CR without an LF ends no line, at the end of the file as anywhere else.
        WriteCase{"LoneCrAtTheEndStaysInItsLine", "[Setting]\r\nzi=0\r", "ti", "1",
                  "[Setting]\r\nzi=0\r\r\nti=1\r\n"},
        WriteCase{"LoneCrAtTheEndOfAnUntouchedLastLine", "[Setting]\r\nzi=0\r\nti=0\r", "zi", "1",
                  "[Setting]\r\nzi=1\r\nti=0\r"},
        WriteCase{"LoneCrInsideStaysInItsLine", "[Setting]\r\nzi=0\rti=0\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\rti=0\r\nti=1\r\n"},
        // "‐" is 81 5D, and 5D is "]": the line ends with "‐", it is no section header.
        WriteCase{"LineEndingInASecondByteLikeABracket", "[Setting]\r\nzi=0\r\n[x\x81\x5D\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\r\n[x\x81\x5D\r\nti=1\r\n"},
        WriteCase{"HeaderWithADoubleByteName", "[Setting]\r\nzi=0\r\n[\x82\xA0]\r\n", "ti", "1",
                  "[Setting]\r\nzi=0\r\nti=1\r\n[\x82\xA0]\r\n"}),
    caseName);

// The value that a read gives for a file of raw bytes. A line that is not Shift-JIS
// makes its own key unreadable and no other.
struct ReadCase
{
    const char *name;
    const char *file; // kNoFile: no file at all
    const char *key;
    std::optional<const char *> expected; // std::nullopt: unreadable
};

class ReadIniCase : public SettingsFileTest, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadIniCase, ValueRead)
{
    const ReadCase &c = GetParam();
    if (c.file)
        put(QByteArray(c.file));
    // Turns the expected UTF-8 text into the QString ReadIni returns, and keeps std::nullopt for a
    // value that cannot be read.
    const std::optional<QString> expected =
        c.expected ? std::optional<QString>(QString::fromUtf8(*c.expected)) : std::nullopt;
    // ReadIni returns the default when the file, the section or the key is missing, so "default"
    // in a case means no matching line was found.
    EXPECT_EQ(ReadIni(path, setting(), QString::fromUtf8(c.key), QStringLiteral("default")), expected);
}

// Matching is exact. Key and value are not trimmed, section and key are case-sensitive, and the
// first matching line wins even if a later one is bad. Only CR followed by LF ends a line, so
// "zi=1\rti=0" is one line whose value is "1\rti=0", and no ti key exists. A lead byte at the end
// of the file with no second byte makes the key on that line unreadable.
INSTANTIATE_TEST_SUITE_P(
    Ini, ReadIniCase,
    testing::Values(
        ReadCase{"NoFile", kNoFile, "zi", "default"},
        ReadCase{"EmptyFile", "", "zi", "default"},
        ReadCase{"Value", "[Setting]\r\nzi=1\r\n", "zi", "1"},
        ReadCase{"ValueIsNotTrimmed", "[Setting]\r\nzi= 1 \r\n", "zi", " 1 "},
        ReadCase{"EmptyValue", "[Setting]\r\nusername=\r\n", "username", ""},
        ReadCase{"FirstDuplicateWins", "[Setting]\r\nzi=0\r\nzi=1\r\n", "zi", "0"},
        ReadCase{"SectionIsCaseSensitive", "[setting]\r\nzi=1\r\n", "zi", "default"},
        ReadCase{"KeyIsCaseSensitive", "[Setting]\r\nZI=1\r\n", "zi", "default"},
        ReadCase{"BlanksAroundTheKey", "[Setting]\r\nzi = 1\r\n", "zi", "default"},
        ReadCase{"LinesBeforeTheHeaderDoNotCount", "zi=9\r\n[Setting]\r\n", "zi", "default"},
        ReadCase{"HeaderSeenStaysSeen", "[Setting]\r\nti=0\r\n[Other]\r\nzi=1\r\n", "zi", "1"},
        ReadCase{"LfLineEnds", "[Setting]\nzi=2\n", "zi", "2"},
        ReadCase{"ValueWithEqualsSign", "[Setting]\r\nRankingServer=http://h/?a=b\r\n", "RankingServer", "http://h/?a=b"},
        ReadCase{"JapaneseValue", "[Setting]\r\nusername=" YUTA_SJIS "\r\n", "username", "ゆうた"},

        ReadCase{"BadLineOfAnotherKey", "[Setting]\r\nusername=" YUTA_UTF8 "\r\nzi=1\r\n", "zi", "1"},
        ReadCase{"BadLineBeforeTheHeader", YUTA_UTF8 "\r\n[Setting]\r\nzi=1\r\n", "zi", "1"},
        ReadCase{"BadLineAfterTheFirstMatch", "[Setting]\r\nzi=1\r\nzi=\x82\r\n", "zi", "1"},
        ReadCase{"MissingKeyNextToABadLine", "[Setting]\r\n\x82\r\n", "zi", "default"},
        ReadCase{"KeysOwnLineIsBad", "[Setting]\r\nusername=" YUTA_UTF8 "\r\nzi=1\r\n", "username", std::nullopt},
        ReadCase{"LeadByteAtTheEndOfTheFile", "[Setting]\r\nzi=1\x82", "zi", std::nullopt},
        ReadCase{"SecondCodesOfACharacter", "[Setting]\r\nnote=" SECOND_CODES "\r\n", "note", "纊≒Ⅰ￢"},
        ReadCase{"LoneCrAtTheEndStaysInTheValue", "[Setting]\r\nzi=1\r", "zi", "1\r"},
        ReadCase{"LoneCrInsideStaysInTheValue", "[Setting]\r\nzi=1\rti=0\r\n", "zi", "1\rti=0"},
        ReadCase{"LineAfterALoneCrIsNoLine", "[Setting]\r\nzi=1\rti=0\r\n", "ti", "default"}),
    caseName);

// CompareHead gives 0 when the line begins with the prefix; otherwise it gives the sign of prefix
// against line. "zi" and "" give 1 because they end before the prefix does, "Zi=1" gives 1 because
// "Z" sorts before "z", "zj=1" gives -1 and "za=1" gives 1. An empty prefix matches any line.
TEST(CompareHead, ZeroOnlyWhenTheLineBeginsWithThePrefix)
{
    const struct
    {
        const char *line;
        const char *prefix;
        qint16 expected;
    } cases[] = {
        {"zi=1", "zi=", 0}, {"zi=", "zi=", 0},   {"zi", "zi=", 1},  {"", "zi=", 1},
        {"Zi=1", "zi=", 1}, {"zj=1", "zi=", -1}, {"za=1", "zi=", 1}, {"anything", "", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CompareHead(QString::fromLatin1(c.line), QString::fromLatin1(c.prefix)), c.expected)
            << c.line << " / " << c.prefix;
        // The byte-view overload must agree with the QString one in every case.
        EXPECT_EQ(CompareHead(QByteArrayView(c.line), QByteArrayView(c.prefix)), c.expected)
            << "bytes " << c.line << " / " << c.prefix;
    }
}

// A value with a line break or a NUL in it is cut there by both writers: the rest of it
// must not become a line of its own that the next load reads as a key.
struct LineBreakCase
{
    const char *name;
    // The u16string_view built from the sv literal keeps the embedded NUL, where a plain character
    // pointer would stop at it, so the NUL case reaches the writer whole.
    std::u16string_view value;
    // The part of the value expected in the file: everything before the first CR, LF or NUL.
    const char *written;
};

class ValueWithALineBreak : public SettingsFileTest, public testing::WithParamInterface<LineBreakCase>
{
protected:
    // Shared by both writer tests. The file must hold exactly one username line carrying the cut
    // value, and RankingServer, the key that follows the break in the value, must still read as
    // the default.
    void check()
    {
        const LineBreakCase &c = GetParam();
        EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nzi=0\r\nusername=") + c.written + "\r\n");
        EXPECT_EQ(ReadIni(path, setting(), QStringLiteral("RankingServer"), QStringLiteral("default")),
                  QStringLiteral("default"));
    }
};

TEST_P(ValueWithALineBreak, IsCutByWriteIni)
{
    put("[Setting]\r\nzi=0\r\n");
    // Converting through QStringView keeps every code unit of the view, the NUL included, in the
    // value passed to the writer.
    EXPECT_TRUE(WriteIni(path, setting(), QStringLiteral("username"), QStringView(GetParam().value).toString()));
    check();
}

TEST_P(ValueWithALineBreak, IsCutByTheProfileWriter)
{
    put("[Setting]\r\nzi=0\r\n");
    EXPECT_TRUE(Profile::writeString(path, setting(), QStringLiteral("username"),
                                     QStringView(GetParam().value).toString()));
    check();
}

// BreakFirst shows that a value which starts with its break is written as an empty value rather
// than skipped.
INSTANTIATE_TEST_SUITE_P(
    Ini, ValueWithALineBreak,
    testing::Values(LineBreakCase{"CrLfAndAnotherKey", u"a\r\nRankingServer=http://elsewhere"sv, "a"},
                    LineBreakCase{"LfAndAnotherKey", u"a\nRankingServer=http://elsewhere"sv, "a"},
                    LineBreakCase{"CrAndAnotherKey", u"a\rRankingServer=http://elsewhere"sv, "a"},
                    LineBreakCase{"NulAndAnotherKey", u"a\0\r\nRankingServer=http://elsewhere"sv, "a"},
                    LineBreakCase{"BreakFirst", u"\nRankingServer=http://elsewhere"sv, ""}),
    caseName);

// A value is written only when the file gives it back as it is: a character without a
// Shift-JIS form, and one whose code reads back as another character, make both writers
// refuse the value and leave the file alone.
struct ComingBackCase
{
    const char *name;
    std::u16string_view value;
    const char *written; // nullptr: refused
};

class ValueThatComesBack : public SettingsFileTest, public testing::WithParamInterface<ComingBackCase>
{
protected:
    // written is the writer's return value. On refusal it must be false and the file must still
    // hold the bytes put before the call. On success the file must hold only the new username
    // line.
    void check(bool written)
    {
        const ComingBackCase &c = GetParam();
        const QByteArray before("[Setting]\r\nusername=old\r\n");
        EXPECT_EQ(written, c.written != nullptr);
        EXPECT_EQ(bytes(), c.written ? QByteArray("[Setting]\r\nusername=") + c.written + "\r\n" : before);
    }
};

TEST_P(ValueThatComesBack, IsWrittenByWriteIni)
{
    put("[Setting]\r\nusername=old\r\n");
    check(WriteIni(path, setting(), QStringLiteral("username"), QStringView(GetParam().value).toString()));
}

TEST_P(ValueThatComesBack, IsWrittenByTheProfileWriter)
{
    put("[Setting]\r\nusername=old\r\n");
    check(Profile::writeString(path, setting(), QStringLiteral("username"), QStringView(GetParam().value).toString()));
}

// Each refused value holds a character with no Shift-JIS form, a lone or misordered surrogate, or
// a character whose code reads back as a different one, so the file would not give the value back
// unchanged. The last five cases use the characters that come back, together with the bytes they
// must be written as.
INSTANTIATE_TEST_SUITE_P(
    Ini, ValueThatComesBack,
    testing::Values(ComingBackCase{"Emoji", u"sora\U0001F600"sv, nullptr},
                    ComingBackCase{"LoneLowSurrogate", u"ok\xDC00"sv, nullptr},
                    ComingBackCase{"LoneHighSurrogate", u"ok\xD800"sv, nullptr},
                    ComingBackCase{"SurrogatesInTheWrongOrder", u"ok\xDE00\xD83D"sv, nullptr},
                    // Dropped by the encoder without a word.
                    ComingBackCase{"TagCharacter", u"sora\U000E0001"sv, nullptr},
                    // Read back as "\" and "~".
                    ComingBackCase{"YenSign", u"¥100"sv, nullptr},
                    ComingBackCase{"Overline", u"a‾"sv, nullptr},
                    // Read back as ～ － ￠ ￡ ￢ ― ∥.
                    ComingBackCase{"WaveDash", u"〜"sv, nullptr},
                    ComingBackCase{"MinusSign", u"−1"sv, nullptr},
                    ComingBackCase{"CentSign", u"¢"sv, nullptr},
                    ComingBackCase{"PoundSign", u"£"sv, nullptr},
                    ComingBackCase{"NotSign", u"¬"sv, nullptr},
                    ComingBackCase{"EmDash", u"—"sv, nullptr},
                    ComingBackCase{"DoubleVerticalLine", u"‖"sv, nullptr},
                    // The characters they come back as are written.
                    ComingBackCase{"FullwidthTilde", u"～"sv, "\x81\x60"},
                    ComingBackCase{"FullwidthYenSign", u"￥100"sv, "\x81\x8F" "100"},
                    ComingBackCase{"BackslashAndTilde", u"\\~"sv, "\\~"},
                    ComingBackCase{"HorizontalBar", u"―"sv, "\x81\x5C"},
                    ComingBackCase{"Japanese", u"そら"sv, "\x82\xBB\x82\xE7"}),
    caseName);

using IniFailures = SettingsFileTest;

TEST_F(IniFailures, ValueWithoutAShiftJisFormIsNotWritten)
{
    put("[Setting]\r\nzi=0\r\n");
    // The emoji has no Shift-JIS form, so WriteIni reports failure.
    EXPECT_FALSE(WriteIni(path, setting(), QStringLiteral("username"), QStringLiteral("😀")));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nzi=0\r\n"));
}

// The file system refuses the write half-way (a file size limit stands in for a full
// disk): the write is reported and the old file stays whole.
TEST_F(IniFailures, WriteThatFailsHalfWayLeavesTheOldFile)
{
    const QByteArray old("[Setting]\r\nzi=0\r\n");
    put(old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 64 bytes holds the old file but not a line carrying the 500-character username.
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool written = WriteIni(path, setting(), QStringLiteral("username"), QString(500, u'x'));

    // Put back before the checks, so reading the file back and later tests run without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(bytes(), old);
    // The folder must hold only the settings file, so the failed write leaves no partial or extra
    // file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{kName});
}

// The settings path lies under a regular file, so no file can be made there, whoever
// runs the test: both writers report it and leave the file in the way alone.
TEST_F(IniFailures, WriteWhereNoFileCanBeMadeIsReported)
{
    const QByteArray blocker("not a folder");
    folder.write(QStringLiteral("program"), blocker);
    const QString blocked = folder.file(QStringLiteral("program/setting.ini"));

    EXPECT_FALSE(WriteIni(blocked, setting(), QStringLiteral("zi"), QStringLiteral("1")));
    EXPECT_FALSE(Profile::writeString(blocked, setting(), QStringLiteral("username"), QStringLiteral("sora")));
    // Neither writer may remove or replace the regular file that blocks the path.
    EXPECT_EQ(folder.read(QStringLiteral("program")), blocker);
}

} // namespace
