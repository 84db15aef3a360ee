#include "common/shiftjis.h"
#include "settings/settings.h"
#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <string_view>

namespace {

using namespace std::literals;

class SettingsTest : public SettingsFileTest
{
protected:
    void SetUp() override { g.strIniPath = path; }

    void putText(const char *text) { put(ShiftJis::encode(QString::fromUtf8(text)).value()); }

    Globals g;
};

TEST_F(SettingsTest, NoFileGivesTheDefaults)
{
    Settings::load(g);
    for (const qint16 choice : {g.intZi, g.intTi, g.intTu, g.intSi, g.intFu, g.intSya, g.intZya, g.intTya, g.intLa})
        EXPECT_EQ(choice, 0);
    EXPECT_EQ(g.intInputView, 1);
    EXPECT_EQ(g.intNetRanking, 1);
    EXPECT_EQ(g.lngNormalHiScore, 0);
    EXPECT_EQ(g.lngManiaHiScore, 0);
    EXPECT_EQ(g.strUserName, QStringLiteral("guest"));
    EXPECT_EQ(Settings::rankingServer(g), QStringLiteral("http://localhost:8765"));
}

// A FIFO in the place of the file is not read (the game would wait for a writer) and
// not written: the load keeps the values it had, the save reports failure.
TEST_F(SettingsTest, FifoIsNeitherReadNorWritten)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    g.intZi = 1;
    Settings::load(g);
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(g.strUserName, QStringLiteral("guest"));
    EXPECT_FALSE(Settings::save(g));
    EXPECT_FALSE(QFileInfo(path).isFile());
}

TEST_F(SettingsTest, LoadsEveryKey)
{
    putText("[Setting]\r\nzi=1\r\nti=1\r\ntu=1\r\nsi=1\r\nfu=1\r\nsya=1\r\nzya=2\r\ntya=2\r\nla=1\r\n"
            "InputView=0\r\nNetRanking=0\r\nusername=そら\r\nNormalHiScore=1200\r\nSpecialHiScore=-5\r\n"
            "ApplyHiScore=32767\r\nManiaHiScore=7\r\nRankingServer=http://rank.example:8080/\r\n");
    Settings::load(g);
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(g.intSya, 1);
    EXPECT_EQ(g.intZya, 2);
    EXPECT_EQ(g.intTya, 2);
    EXPECT_EQ(g.intLa, 1);
    EXPECT_EQ(g.intInputView, 0);
    EXPECT_EQ(g.intNetRanking, 0);
    EXPECT_EQ(g.strUserName, QStringLiteral("そら"));
    EXPECT_EQ(g.lngNormalHiScore, 1200);
    EXPECT_EQ(g.lngSpecialHiScore, -5);
    EXPECT_EQ(g.lngApplyHiScore, 32767);
    EXPECT_EQ(g.lngManiaHiScore, 7);
    EXPECT_EQ(Settings::rankingPageUrl(g), QStringLiteral("http://rank.example:8080/ranking"));
    EXPECT_EQ(Settings::manualRegistrationUrl(g), QStringLiteral("http://rank.example:8080/regist"));
    EXPECT_EQ(Settings::homePageUrl(g), QStringLiteral("http://rank.example:8080/"));
}

// A value that is not a number of its key's width is skipped: the global keeps what it
// had, which is not the key's default.
TEST_F(SettingsTest, ValuesThatAreNoNumberAreSkipped)
{
    putText("[Setting]\r\nNetRanking=abc\r\nzi=2\r\nti=\r\nNormalHiScore=2147483648\r\nInputView=1e3\r\n"
            "username=\r\n");
    g.intTi = 1;
    g.lngNormalHiScore = 900;
    g.strUserName = QStringLiteral("before");
    Settings::load(g);
    EXPECT_EQ(g.intNetRanking, 0);
    EXPECT_EQ(g.intZi, 2);
    EXPECT_EQ(g.intTi, 1);
    EXPECT_EQ(g.lngNormalHiScore, 900);
    EXPECT_EQ(g.intInputView, 0);
    EXPECT_EQ(g.strUserName, QStringLiteral("before"));
}

// The spelling choices and the two switches stay 16-bit, whatever the personal bests take.
TEST_F(SettingsTest, SixteenBitKeysSkipWiderNumbers)
{
    putText("[Setting]\r\nzi=40000\r\nla=-40000\r\nInputView=40000\r\nNetRanking=32768\r\n");
    g.intZi = 1;
    g.intLa = 1;
    g.intInputView = 3;
    g.intNetRanking = 3;
    Settings::load(g);
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(g.intLa, 1);
    EXPECT_EQ(g.intInputView, 3);
    EXPECT_EQ(g.intNetRanking, 3);
}

// One line that is not Shift-JIS costs its own key and no other.
TEST_F(SettingsTest, BadLineSkipsOnlyItsKey)
{
    put("[Setting]\r\nzi=1\r\nusername=" YUTA_UTF8 "\r\nti=1\r\nla=1\x82\r\nNetRanking=0\r\n"
        "NormalHiScore=1200\r\nInputView=0\r\n");
    g.intLa = 2;
    g.intInputView = 1;
    Settings::load(g, [](const QString &) {});
    EXPECT_EQ(g.intZi, 1);
    EXPECT_EQ(g.intTi, 1);
    EXPECT_EQ(g.intLa, 2);
    EXPECT_EQ(g.intNetRanking, 0);
    EXPECT_EQ(g.lngNormalHiScore, 1200);
    EXPECT_EQ(g.intInputView, 0);
    EXPECT_EQ(g.strUserName, QStringLiteral("guest"));
}

struct NicknameCase
{
    const char *name;
    const char *before; // the nickname before the load
    const char *after;
};

class UnreadableNickname : public SettingsTest, public testing::WithParamInterface<NicknameCase>
{
};

TEST_P(UnreadableNickname, KeepsThePreviousOneOrTheDefault)
{
    put("[Setting]\r\nusername=" YUTA_UTF8 "\r\n");
    g.strUserName = QString::fromUtf8(GetParam().before);
    Settings::load(g, [](const QString &) {});
    EXPECT_EQ(g.strUserName, QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Settings, UnreadableNickname,
                         testing::Values(NicknameCase{"NoneYet", "", "guest"},
                                         NicknameCase{"PreviousKept", "そら", "そら"}),
                         caseName);

// The nickname that a load gives for the file, from the one that the player had.
struct LoadedNicknameCase
{
    const char *name;
    std::string_view file; // raw bytes, NULs included
    const char *before;
    const char *after;
};

class LoadedNickname : public SettingsTest, public testing::WithParamInterface<LoadedNicknameCase>
{
};

TEST_P(LoadedNickname, FromTheFile)
{
    const LoadedNicknameCase &c = GetParam();
    put(QByteArray(c.file.data(), qsizetype(c.file.size())));
    g.strUserName = QString::fromUtf8(c.before);
    Settings::load(g, [](const QString &) {});
    EXPECT_EQ(g.strUserName, QString::fromUtf8(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LoadedNickname,
    testing::Values(
        LoadedNicknameCase{"Plain", "[Setting]\r\nusername=sora\r\n", "before", "sora"},
        LoadedNicknameCase{"EmptyKeepsThePrevious", "[Setting]\r\nusername=\r\n", "before", "before"},
        LoadedNicknameCase{"EmptyAtTheFirstLoad", "[Setting]\r\nusername=\r\n", "", ""},
        LoadedNicknameCase{"NulEndsIt", "[Setting]\r\nusername=ab\0cd\r\n"sv, "before", "ab"},
        LoadedNicknameCase{"NothingBeforeTheNulKeepsThePrevious", "[Setting]\r\nusername=\0cd\r\n"sv, "before",
                           "before"},
        LoadedNicknameCase{"WideSpacesAround", "[Setting]\r\nusername=\x81\x40sora\x81\x40\r\n", "", "sora"},
        LoadedNicknameCase{"OnlyWideSpacesKeepThePrevious", "[Setting]\r\nusername=\x81\x40\r\n", "before", "before"},
        LoadedNicknameCase{"SecondSectionIsNotRead", "[Setting]\r\nzi=1\r\n[Setting]\r\nusername=later\r\n", "",
                           "guest"}),
    caseName);

// A nickname saved into a file of two sections of our name is the one the next load reads.
TEST_F(SettingsTest, NicknameIsReadWhereItIsSaved)
{
    put("[Setting]\r\nzi=1\r\n\r\n[Setting]\r\nusername=later\r\n");
    g.strUserName = QStringLiteral("そら");
    ASSERT_TRUE(Settings::save(g));
    Globals reloaded;
    reloaded.strIniPath = path;
    Settings::load(reloaded);
    EXPECT_EQ(reloaded.strUserName, QStringLiteral("そら"));
    EXPECT_TRUE(bytes().contains("\r\n[Setting]\r\nusername=later\r\n")) << bytes().toStdString();
}

// The load reads the file once per key, but names each bad line once, with its number.
TEST_F(SettingsTest, EachBadLineIsNamedOnce)
{
    put(YUTA_UTF8 "\r\n[Setting]\r\nzi=1\r\nusername=" YUTA_UTF8 "\r\nti=0\r\n[Other]\r\nx=\x82");
    QStringList warnings;
    Settings::load(g, [&](const QString &line) { warnings.append(line); });
    const QString end = QStringLiteral(": not Shift-JIS text; this line is ignored");
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Sorakey: ") + path + QStringLiteral(", line 1") + end,
                                     QStringLiteral("Sorakey: ") + path + QStringLiteral(", line 4") + end,
                                     QStringLiteral("Sorakey: ") + path + QStringLiteral(", line 7") + end}));
}

TEST_F(SettingsTest, GoodFileGivesNoWarning)
{
    putText("[Setting]\r\nzi=1\r\nusername=ゆうた①\r\nNormalHiScore=abc\r\n");
    QStringList warnings;
    Settings::load(g, [&](const QString &line) { warnings.append(line); });
    EXPECT_EQ(warnings, QStringList());
}

TEST_F(SettingsTest, WarningGoesToStandardError)
{
    put("[Setting]\r\nusername=" YUTA_UTF8 "\r\n");
    testing::internal::CaptureStderr();
    Settings::load(g);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sorakey: " + path.toStdString() + ", line 2: not Shift-JIS text; this line is ignored\n");
}

struct PersonalBestCase
{
    const char *name;
    const char *text;
    qint32 expected; // kKept: the best before the load stays
};

constexpr qint32 kKept = 900;

class PersonalBestRead : public SettingsTest, public testing::WithParamInterface<PersonalBestCase>
{
};

TEST_P(PersonalBestRead, ThirtyTwoBitNumber)
{
    putText((std::string("[Setting]\r\nNormalHiScore=") + GetParam().text + "\r\n").c_str());
    g.lngNormalHiScore = kKept;
    Settings::load(g);
    EXPECT_EQ(g.lngNormalHiScore, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PersonalBestRead,
    testing::Values(PersonalBestCase{"AboveSixteenBits", "40000", 40000},
                    PersonalBestCase{"BelowSixteenBits", "-40000", -40000},
                    PersonalBestCase{"Largest", "2147483647", 2147483647},
                    PersonalBestCase{"Smallest", "-2147483648", -2147483647 - 1},
                    PersonalBestCase{"BlanksAround", " 70000 ", 70000},
                    PersonalBestCase{"HalfToEvenDown", "40000.5", 40000},
                    PersonalBestCase{"HalfToEvenUp", "40001.5", 40002},
                    PersonalBestCase{"JustTooLarge", "2147483648", kKept},
                    PersonalBestCase{"HalfThatRoundsTooLarge", "2147483647.5", kKept},
                    PersonalBestCase{"JustTooSmall", "-2147483649", kKept},
                    PersonalBestCase{"Exponent", "4e4", kKept},
                    PersonalBestCase{"NotANumber", "abc", kKept},
                    PersonalBestCase{"TabsAround", "\t70000\t", kKept},
                    // Rounded on the decimal digits, not on the nearest double.
                    PersonalBestCase{"JustBelowAHalfBelowTheLargest", "2147483647.4999999999999", 2147483647},
                    PersonalBestCase{"JustAboveAHalf", "40000.50000000000000000001", 40001},
                    PersonalBestCase{"ManyDigits", "00000000000000000000000000000040001.49999999999999999999", 40001}),
    caseName);

// A best that the result screen writes is the best that the next load reads.
TEST_F(SettingsTest, WrittenPersonalBestsReadBack)
{
    const std::pair<const char *, qint32> bests[] = {
        {"normal", 40000}, {"special", 32768}, {"apply", 1000000}, {"mania", -40000}};
    for (const auto &[course, points] : bests)
        ASSERT_TRUE(Settings::writePersonalBest(path, QString::fromLatin1(course), points));
    Settings::load(g);
    EXPECT_EQ(g.lngNormalHiScore, 40000);
    EXPECT_EQ(g.lngSpecialHiScore, 32768);
    EXPECT_EQ(g.lngApplyHiScore, 1000000);
    EXPECT_EQ(g.lngManiaHiScore, -40000);
}

TEST(SettingsNumber, Conversion)
{
    const std::pair<const char *, std::optional<qint16>> cases[] = {
        {"0", 0},          {"2", 2},           {" 1 ", 1},         {"-3", -3},          {"+4", 4},
        {"1.5", 2},        {"2.5", 2},         {"-2.5", -2},       {"0.4", 0},          {".5", 0},
        {"32767", 32767},  {"-32768", -32768}, {"32767.4", 32767}, {"32767.5", std::nullopt},
        {"40000", std::nullopt}, {"-32769", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"1e3", std::nullopt},   {"1 2", std::nullopt},    {"１", std::nullopt},  {"0x10", std::nullopt},
        // Spaces around the number and nothing else.
        {"  7  ", 7},            {"\t1", std::nullopt},    {"1\t", std::nullopt}, {"\v1", std::nullopt},
        {"1\r", std::nullopt},   {"\u30001", std::nullopt}, {"1\u3000", std::nullopt},
        // The decimal text itself is rounded, half to even, whatever its length.
        {"0.50000000000000001", 1},    {"0.49999999999999999", 0},       {"32767.49999999999999", 32767},
        {"32766.5000", 32766},         {"-0.5", 0},                      {"-0.50000000000000001", -1},
        {"-32768.5", -32768},          {"-32768.50000000000001", std::nullopt},
        {"1.", 1},                     {"+.5", 0},                       {"-.6", -1},
        {"000000000000000000000000000000012", 12},   {"100000000000000000000", std::nullopt},
        {".", std::nullopt},           {"-", std::nullopt},              {"1.2.3", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Settings::parseNumber(QString::fromUtf8(text)), expected) << text;
}

TEST_F(SettingsTest, SaveWritesTheDialogsKeysInOrder)
{
    g.intZya = 2;
    g.intTya = 1;
    g.intInputView = 1;
    g.intNetRanking = 1;
    g.strUserName = QStringLiteral("guest");
    ASSERT_TRUE(Settings::save(g));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=2\r\ntya=1\r\n"
                                  "la=0\r\nInputView=1\r\nNetRanking=1\r\nusername=guest\r\n"));
}

TEST_F(SettingsTest, SaveKeepsPersonalBestsAndOurOwnKeys)
{
    putText("[Setting]\r\nzi=1\r\nNormalHiScore=500\r\nRankingServer=http://rank.example\r\nusername=old\r\n");
    Settings::load(g);
    g.intZi = 0;
    g.strUserName = QStringLiteral("そら");
    ASSERT_TRUE(Settings::save(g));

    Globals reloaded;
    reloaded.strIniPath = path;
    Settings::load(reloaded);
    EXPECT_EQ(reloaded.intZi, 0);
    EXPECT_EQ(reloaded.lngNormalHiScore, 500);
    EXPECT_EQ(reloaded.strUserName, QStringLiteral("そら"));
    EXPECT_EQ(Settings::rankingServer(reloaded), QStringLiteral("http://rank.example"));
}

struct RankingServerSaveCase
{
    const char *name;
    const char *before;      // the [Setting] lines of the file before the save, after the dialog's keys
    const char *address;     // what the dialog puts in the globals
    const char *after;       // the same lines after the save
    const char *readBack;    // the address the game then uses
};

class RankingServerSave : public SettingsTest, public testing::WithParamInterface<RankingServerSaveCase>
{
};

// The save writes the address when it is not the file's: an empty one as an empty value,
// which reads back as the default. A file without the key that keeps the default stays
// without it, and an unchanged line keeps its bytes.
TEST_P(RankingServerSave, WritesTheAddressWhenItChanged)
{
    const RankingServerSaveCase &c = GetParam();
    const QByteArray keys = "[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\n"
                            "la=0\r\nInputView=1\r\nNetRanking=1\r\nusername=guest\r\n";
    put(keys + c.before);
    Settings::load(g);
    g.rankingServer = QString::fromUtf8(c.address);
    ASSERT_TRUE(Settings::save(g));
    EXPECT_EQ(bytes(), keys + c.after);

    Globals reloaded;
    reloaded.strIniPath = path;
    Settings::load(reloaded);
    EXPECT_EQ(Settings::rankingServer(reloaded), QString::fromUtf8(c.readBack));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RankingServerSave,
    testing::Values(
        RankingServerSaveCase{"DefaultKeptWithoutTheKey", "", "", "", "http://localhost:8765"},
        RankingServerSaveCase{"NewAddressAdded", "", "http://rank.example:8080", "RankingServer=http://rank.example:8080\r\n",
                              "http://rank.example:8080"},
        RankingServerSaveCase{"ChangedAddressReplaced", "RankingServer=http://old.example\r\nNormalHiScore=5\r\n",
                              "https://new.example", "RankingServer=https://new.example\r\nNormalHiScore=5\r\n",
                              "https://new.example"},
        RankingServerSaveCase{"ClearedAddressWrittenEmpty", "RankingServer=http://old.example\r\n", "",
                              "RankingServer=\r\n", "http://localhost:8765"},
        RankingServerSaveCase{"UnchangedLineKeepsItsBytes", "RankingServer=  http://rank.example/  \r\n",
                              "http://rank.example/", "RankingServer=  http://rank.example/  \r\n",
                              "http://rank.example"},
        RankingServerSaveCase{"EmptyKeyStaysEmpty", "RankingServer=\r\n", "", "RankingServer=\r\n",
                              "http://localhost:8765"}),
    caseName);

// The result screen's writer changes only its personal best: the address stays.
TEST_F(SettingsTest, PersonalBestKeepsTheRankingServer)
{
    putText("[Setting]\r\nRankingServer=http://rank.example:8080\r\nusername=そら\r\n");
    ASSERT_TRUE(Settings::writePersonalBest(path, QStringLiteral("normal"), 900));
    Settings::load(g);
    EXPECT_EQ(Settings::rankingServer(g), QStringLiteral("http://rank.example:8080"));
    EXPECT_EQ(g.lngNormalHiScore, 900);
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nRankingServer=http://rank.example:8080\r\nusername=\x82\xbb\x82\xe7\r\n"
                                  "NormalHiScore=900\r\n"));
}

struct ImeSpellingsLoadCase
{
    const char *name;
    const char *file; // the file's bytes; nullptr for no file
    qint16 before;    // the switch before the load
    qint16 after;
};

class ImeSpellingsLoad : public SettingsTest, public testing::WithParamInterface<ImeSpellingsLoadCase>
{
};

// Read as the other switches are: a missing key is off, a value that is no 16-bit
// number keeps what the switch was, and a line of another case is another key.
TEST_P(ImeSpellingsLoad, ReadsLikeTheOtherSwitches)
{
    const ImeSpellingsLoadCase &c = GetParam();
    if (c.file)
        put(c.file);
    g.imeSpellings = c.before;
    Settings::load(g, [](const QString &) {});
    EXPECT_EQ(g.imeSpellings, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ImeSpellingsLoad,
    testing::Values(ImeSpellingsLoadCase{"NoFileIsOff", nullptr, 1, 0},
                    ImeSpellingsLoadCase{"MissingKeyIsOff", "[Setting]\r\nzi=1\r\nInputView=1\r\n", 1, 0},
                    ImeSpellingsLoadCase{"On", "[Setting]\r\nImeSpellings=1\r\n", 0, 1},
                    ImeSpellingsLoadCase{"Off", "[Setting]\r\nImeSpellings=0\r\n", 1, 0},
                    ImeSpellingsLoadCase{"SpacesAround", "[Setting]\r\nImeSpellings= 1 \r\n", 0, 1},
                    ImeSpellingsLoadCase{"HalfRoundsToEven", "[Setting]\r\nImeSpellings=0.5\r\n", 1, 0},
                    ImeSpellingsLoadCase{"OtherNumberIsStored", "[Setting]\r\nImeSpellings=2\r\n", 0, 2},
                    ImeSpellingsLoadCase{"NotANumberKeeps", "[Setting]\r\nImeSpellings=on\r\n", 1, 1},
                    ImeSpellingsLoadCase{"EmptyKeeps", "[Setting]\r\nImeSpellings=\r\n", 1, 1},
                    ImeSpellingsLoadCase{"TooWideKeeps", "[Setting]\r\nImeSpellings=32768\r\n", 1, 1},
                    ImeSpellingsLoadCase{"NotShiftJisKeeps", "[Setting]\r\nImeSpellings=0\x82\r\n", 1, 1},
                    ImeSpellingsLoadCase{"OtherCaseIsAnotherKey", "[Setting]\r\nimespellings=1\r\n", 1, 0},
                    ImeSpellingsLoadCase{"BlankBeforeEqualsIsAnotherKey", "[Setting]\r\nImeSpellings =1\r\n", 1, 0},
                    ImeSpellingsLoadCase{"FirstLineCounts", "[Setting]\r\nImeSpellings=1\r\nImeSpellings=0\r\n", 0, 1}),
    caseName);

struct ImeSpellingsSaveCase
{
    const char *name;
    const char *before; // the [Setting] lines of the file before the load, after the dialog's keys
    qint16 value;       // what the dialog puts in the switch
    const char *after;  // the same lines after the save
};

class ImeSpellingsSave : public SettingsTest, public testing::WithParamInterface<ImeSpellingsSaveCase>
{
};

// The save writes the switch unless the file reads as it already: the file of a player
// who leaves it off stays without the key, and what the next load reads is what was saved.
TEST_P(ImeSpellingsSave, WritesTheSwitchUnlessTheFileReadsAsIt)
{
    const ImeSpellingsSaveCase &c = GetParam();
    const QByteArray keys = "[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\n"
                            "la=0\r\nInputView=1\r\nNetRanking=1\r\nusername=guest\r\n";
    put(keys + c.before);
    Settings::load(g);
    g.imeSpellings = c.value;
    ASSERT_TRUE(Settings::save(g));
    EXPECT_EQ(bytes(), keys + c.after);

    Globals reloaded;
    reloaded.strIniPath = path;
    Settings::load(reloaded);
    EXPECT_EQ(reloaded.imeSpellings, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ImeSpellingsSave,
    testing::Values(ImeSpellingsSaveCase{"OffKeptWithoutTheKey", "", 0, ""},
                    ImeSpellingsSaveCase{"OnAdded", "NormalHiScore=5\r\n", 1, "NormalHiScore=5\r\nImeSpellings=1\r\n"},
                    ImeSpellingsSaveCase{"OffReplacesOn", "ImeSpellings=1\r\nNormalHiScore=5\r\n", 0,
                                         "ImeSpellings=0\r\nNormalHiScore=5\r\n"},
                    ImeSpellingsSaveCase{"OnReplacesOff", "ImeSpellings=0\r\n", 1, "ImeSpellings=1\r\n"},
                    ImeSpellingsSaveCase{"UnchangedOnStays", "ImeSpellings=1\r\n", 1, "ImeSpellings=1\r\n"},
                    ImeSpellingsSaveCase{"UnchangedOffStays", "ImeSpellings=0\r\n", 0, "ImeSpellings=0\r\n"},
                    // The load kept the switch off; the save writes what is in force.
                    ImeSpellingsSaveCase{"InvalidWrittenBack", "ImeSpellings=on\r\n", 0, "ImeSpellings=0\r\n"},
                    ImeSpellingsSaveCase{"SpacedValueWrittenPlain", "ImeSpellings= 1 \r\n", 1, "ImeSpellings=1\r\n"},
                    ImeSpellingsSaveCase{"OnlyTheFirstLineReplaced", "ImeSpellings=1\r\nImeSpellings=1\r\n", 0,
                                         "ImeSpellings=0\r\nImeSpellings=1\r\n"}),
    caseName);

// The switches that are on unless the file turns them off: the status strip, the kana
// line and the ghost.
struct DefaultOnSwitch
{
    const char *key;
    qint16 Globals::*field;
};

const DefaultOnSwitch kDefaultOnSwitches[] = {
    {"PlayInfo", &Globals::playInfo}, {"KanaLine", &Globals::kanaLine}, {"Ghost", &Globals::ghost}};

struct DefaultOnLoadCase
{
    const char *name;
    const char *file; // the file's bytes, "%1" standing for the key; nullptr for no file
    qint16 before;    // the switch before the load
    qint16 after;
};

class DefaultOnSwitchLoad : public SettingsTest,
                            public testing::WithParamInterface<std::tuple<DefaultOnSwitch, DefaultOnLoadCase>>
{
};

// Read as the other switches are, but on when the key is missing. Each key sets its own
// switch only: the others, missing from the file, read as on.
TEST_P(DefaultOnSwitchLoad, IsOnUnlessTheFileTurnsItOff)
{
    const auto &[item, c] = GetParam();
    if (c.file)
        put(QString::fromLatin1(c.file).arg(QLatin1String(item.key)).toLatin1());
    for (const DefaultOnSwitch &other : kDefaultOnSwitches)
        g.*other.field = c.before;
    Settings::load(g, [](const QString &) {});
    for (const DefaultOnSwitch &other : kDefaultOnSwitches)
        EXPECT_EQ(g.*other.field, other.field == item.field ? c.after : 1) << other.key;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DefaultOnSwitchLoad,
    testing::Combine(testing::ValuesIn(kDefaultOnSwitches),
                     testing::Values(DefaultOnLoadCase{"NoFileIsOn", nullptr, 0, 1},
                                     DefaultOnLoadCase{"MissingKeyIsOn", "[Setting]\r\nImeSpellings=0\r\n", 0, 1},
                                     DefaultOnLoadCase{"Off", "[Setting]\r\n%1=0\r\n", 1, 0},
                                     DefaultOnLoadCase{"On", "[Setting]\r\n%1=1\r\n", 0, 1},
                                     DefaultOnLoadCase{"NotANumberKeeps", "[Setting]\r\n%1=off\r\n", 0, 0})),
    [](const auto &info) { return std::string(std::get<0>(info.param).key) + '_' + std::get<1>(info.param).name; });

// A file the dialog creates with the switch on: the key stands with the other switches,
// before the nickname.
TEST_F(SettingsTest, NewFileWithImeSpellingsOn)
{
    g.intInputView = 1;
    g.intNetRanking = 1;
    g.imeSpellings = 1;
    g.strUserName = QStringLiteral("guest");
    ASSERT_TRUE(Settings::save(g));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nzi=0\r\nti=0\r\ntu=0\r\nsi=0\r\nfu=0\r\nsya=0\r\nzya=0\r\ntya=0\r\n"
                                  "la=0\r\nInputView=1\r\nNetRanking=1\r\nImeSpellings=1\r\nusername=guest\r\n"));
}

// The result screen's writer changes only its personal best, and the save of the other
// settings, the nickname among them, keeps the switch as the run has it.
TEST_F(SettingsTest, OtherWritesKeepImeSpellings)
{
    const QByteArray file = "[Setting]\r\nImeSpellings=1\r\n\r\n[Other]\r\nImeSpellings=0\r\n";
    put(file);
    for (const char *course : {"normal", "special", "apply", "mania"})
        ASSERT_TRUE(Settings::writePersonalBest(path, QString::fromLatin1(course), 700));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nImeSpellings=1\r\nNormalHiScore=700\r\nSpecialHiScore=700\r\n"
                                  "ApplyHiScore=700\r\nManiaHiScore=700\r\n\r\n[Other]\r\nImeSpellings=0\r\n"));

    Settings::load(g);
    ASSERT_EQ(g.imeSpellings, 1);
    g.intZi = 1;
    g.strUserName = QStringLiteral("そら");
    ASSERT_TRUE(Settings::save(g));
    Globals reloaded;
    reloaded.strIniPath = path;
    Settings::load(reloaded);
    EXPECT_EQ(reloaded.imeSpellings, 1);
    EXPECT_EQ(reloaded.intZi, 1);
    EXPECT_EQ(reloaded.strUserName, QStringLiteral("そら"));
    EXPECT_EQ(reloaded.lngManiaHiScore, 700);
    EXPECT_TRUE(bytes().startsWith("[Setting]\r\nImeSpellings=1\r\n")) << bytes().toStdString();
    EXPECT_TRUE(bytes().endsWith("\r\n\r\n[Other]\r\nImeSpellings=0\r\n")) << bytes().toStdString();
}

struct AddressCase
{
    const char *name;
    const char *text;
    bool accepted;
};

class RankingServerAddress : public testing::TestWithParam<AddressCase>
{
};

TEST_P(RankingServerAddress, IsHttpOrHttpsWithAHost)
{
    EXPECT_EQ(Settings::isRankingServerAddress(QString::fromUtf8(GetParam().text)), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RankingServerAddress,
    testing::Values(AddressCase{"Http", "http://ranking.example.org:8765", true},
                    AddressCase{"HttpsWithPathAndSlash", "https://example.org/sorakey/", true},
                    AddressCase{"BlanksAround", "  http://localhost:8765 ", true},
                    AddressCase{"CapitalScheme", "HTTP://example.org", true},
                    AddressCase{"Ipv6", "http://[::1]:8765", true},
                    AddressCase{"Empty", "", false},
                    AddressCase{"NoScheme", "ranking.example.org:8765", false},
                    AddressCase{"HostOnly", "ranking.example.org", false},
                    AddressCase{"OtherScheme", "ftp://ranking.example.org", false},
                    AddressCase{"NoHost", "http://", false},
                    AddressCase{"OneSlash", "http:/ranking.example.org", false},
                    AddressCase{"SpaceInside", "http://rank ing.example.org", false},
                    AddressCase{"PortOutOfRange", "http://example.org:99999", false},
                    AddressCase{"Query", "http://example.org/?a=b", false},
                    AddressCase{"Fragment", "http://example.org/#top", false}),
    caseName);

TEST_F(SettingsTest, PersonalBestGoesToItsCoursesKey)
{
    putText("[Setting]\r\nzi=0\r\nusername=guest\r\n");
    EXPECT_TRUE(Settings::writePersonalBest(path, QStringLiteral("special"), 1234));
    EXPECT_TRUE(Settings::writePersonalBest(path, QStringLiteral("special"), 1500));
    EXPECT_TRUE(Settings::writePersonalBest(path, QStringLiteral("mania"), -20));
    EXPECT_FALSE(Settings::writePersonalBest(path, QStringLiteral("file"), 99));
    EXPECT_EQ(bytes(), QByteArray("[Setting]\r\nzi=0\r\nusername=guest\r\nSpecialHiScore=1500\r\nManiaHiScore=-20\r\n"));
    EXPECT_EQ(Settings::personalBestKey(QStringLiteral("normal")), QStringLiteral("NormalHiScore"));
    EXPECT_EQ(Settings::personalBestKey(QStringLiteral("Normal")), std::nullopt);
}


// The random order of the daily-play dialog: its source and count are read with their
// defaults, and written only when the file does not already read as them.
struct RandomOrderCase
{
    const char *name;
    const char *file;   // UTF-8, stored as Shift-JIS
    const char *source; // what the player chose
    qint16 count;
    const char *after;  // the file after the save, UTF-8
};

class RandomOrderSave : public SettingsTest, public testing::WithParamInterface<RandomOrderCase>
{
};

TEST_P(RandomOrderSave, WritesOnlyWhatDiffersAndReadsItBack)
{
    const RandomOrderCase &c = GetParam();
    putText(c.file);
    g.randomSource = QString::fromUtf8(c.source);
    g.randomCount = c.count;
    ASSERT_TRUE(Settings::saveRandomOrder(g));
    EXPECT_EQ(bytes(), ShiftJis::encode(QString::fromUtf8(c.after)).value());
    Globals read;
    read.strIniPath = path;
    Settings::load(read, [](const QString &) {});
    EXPECT_EQ(read.randomSource, g.randomSource);
    EXPECT_EQ(read.randomCount, g.randomCount);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RandomOrderSave,
    testing::Values(
        RandomOrderCase{"DefaultsKeepAFileWithoutTheKeys", "[Setting]\r\nzi=1\r\n", "", 15, "[Setting]\r\nzi=1\r\n"},
        RandomOrderCase{"CountAdded", "[Setting]\r\nzi=1\r\n", "", 30, "[Setting]\r\nzi=1\r\nRandomCount=30\r\n"},
        RandomOrderCase{"LibraryFileAdded", "[Setting]\r\n", "かな行.txt", 15,
                        "[Setting]\r\nRandomSource=かな行.txt\r\n"},
        RandomOrderCase{"BothReplaced", "[Setting]\r\nRandomSource=apply\r\nRandomCount=5\r\n", "mania", 40,
                        "[Setting]\r\nRandomSource=mania\r\nRandomCount=40\r\n"},
        RandomOrderCase{"BackToTheDefaultsWritten", "[Setting]\r\nRandomSource=apply\r\nRandomCount=5\r\n", "", 15,
                        "[Setting]\r\nRandomSource=\r\nRandomCount=15\r\n"},
        RandomOrderCase{"SameValuesKeepTheirBytes", "[Setting]\r\nRandomSource= apply \r\nRandomCount=30\r\n",
                        "apply", 30, "[Setting]\r\nRandomSource= apply \r\nRandomCount=30\r\n"},
        // As the switches: a number is kept only as the text the save would write.
        RandomOrderCase{"SpacedCountWrittenPlain", "[Setting]\r\nRandomCount= 30\r\n", "", 30,
                        "[Setting]\r\nRandomCount=30\r\n"}),
    caseName);

TEST_F(SettingsTest, RandomOrderDefaultsAndAnUnreadableCountKeepsTheLast)
{
    Settings::load(g);
    EXPECT_EQ(g.randomSource, QString());
    EXPECT_EQ(g.randomCount, 15);
    putText("[Setting]\r\nRandomCount=many\r\nRandomSource=short.txt\r\n");
    g.randomCount = 20;
    Settings::load(g, [](const QString &) {});
    EXPECT_EQ(g.randomCount, 20);
    EXPECT_EQ(g.randomSource, QStringLiteral("short.txt"));
}

} // namespace
