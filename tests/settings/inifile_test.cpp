#include "common/shiftjis.h"
#include "settings/inifile.h"
#include "settings/profile.h"
#include "settingsfile.h"

#include <sys/resource.h>

#include <QDir>

#include <csignal>

namespace {

constexpr const char *kNoFile = nullptr;

struct WriteCase
{
    const char *name;
    const char *before; // kNoFile: no file at all
    const char *key;
    const char *value;
    const char *after;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteIniCase : public SettingsFileTest, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(WriteIniCase, FileAfterTheWrite)
{
    const WriteCase &c = GetParam();
    if (c.before)
        put(QByteArray(c.before));
    EXPECT_TRUE(WriteIni(path, QStringLiteral("Setting"), QString::fromUtf8(c.key), QString::fromUtf8(c.value)));
    EXPECT_EQ(bytes(), ShiftJis::encode(QString::fromUtf8(c.after)).value());
}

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
        WriteCase{"LfLineEndsBecomeCrLf", "[Setting]\nzi=0\n", "ti", "1", "[Setting]\r\nzi=0\r\nti=1\r\n"},
        WriteCase{"LastLineWithoutLineEnd", "[Setting]\r\nzi=0", "ti", "1", "[Setting]\r\nzi=0\r\nti=1\r\n"},
        WriteCase{"JapaneseValueInShiftJis", "[Setting]\r\n", "username", "ゆうた①",
                  "[Setting]\r\nusername=ゆうた①\r\n"}),
    caseName);

struct ReadCase
{
    const char *name;
    const char *file; // kNoFile: no file at all
    const char *key;
    const char *expected;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadIniCase : public SettingsFileTest, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadIniCase, ValueRead)
{
    const ReadCase &c = GetParam();
    if (c.file)
        put(ShiftJis::encode(QString::fromUtf8(c.file)).value());
    EXPECT_EQ(ReadIni(path, QStringLiteral("Setting"), QString::fromUtf8(c.key), QStringLiteral("default")),
              std::optional<QString>(QString::fromUtf8(c.expected)));
}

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
        ReadCase{"JapaneseValue", "[Setting]\r\nusername=ゆうた\r\n", "username", "ゆうた"}),
    caseName);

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
    }
}

using IniFailures = SettingsFileTest;

TEST_F(IniFailures, FileThatIsNotShiftJisIsNeitherReadNorRewritten)
{
    const QByteArray broken("[Setting]\r\nzi=\x82\x20\r\n", 16);
    put(broken);
    EXPECT_EQ(ReadIni(path, QStringLiteral("Setting"), QStringLiteral("ti"), QStringLiteral("0")), std::nullopt);
    EXPECT_FALSE(WriteIni(path, QStringLiteral("Setting"), QStringLiteral("ti"), QStringLiteral("1")));
    EXPECT_EQ(bytes(), broken);
}

TEST_F(IniFailures, ValueWithoutAShiftJisFormIsNotWritten)
{
    put("[Setting]\r\nzi=0\r\n");
    EXPECT_FALSE(WriteIni(path, QStringLiteral("Setting"), QStringLiteral("username"), QStringLiteral("😀")));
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
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool written = WriteIni(path, QStringLiteral("Setting"), QStringLiteral("username"), QString(500, u'x'));

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(bytes(), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{kName});
}

// The settings path lies under a regular file, so no file can be made there, whoever
// runs the test: both writers report it and leave the file in the way alone.
TEST_F(IniFailures, WriteWhereNoFileCanBeMadeIsReported)
{
    const QByteArray blocker("not a folder");
    folder.write(QStringLiteral("program"), blocker);
    const QString blocked = folder.file(QStringLiteral("program/setting.ini"));

    EXPECT_FALSE(WriteIni(blocked, QStringLiteral("Setting"), QStringLiteral("zi"), QStringLiteral("1")));
    EXPECT_FALSE(Profile::writeString(blocked, QStringLiteral("Setting"), QStringLiteral("username"),
                                      QStringLiteral("sora")));
    EXPECT_EQ(folder.read(QStringLiteral("program")), blocker);
}

} // namespace
