/*
 * Checks where GameFiles::locate puts each file the game writes and each file it only reads. A
 * parameterized test runs each LocateCase row in a fresh temporary folder that holds a program
 * folder and a user folder that does not exist yet, after first making any setting.ini or
 * Score.htm the row asks for. A second fixture calls locate with only the program path, so the
 * choice rests on whether the program folder can be written. It points XDG_DATA_HOME into the
 * temporary folder and sets the application name, then restores both afterwards.
 */
#include "common/gamefiles.h"

#include "casename.h"
#include "tempfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Which of the two test folders a written file is expected to land in.
enum class WrittenTo { ProgramFolder, UserFolder };
// A Score.htm beside the program before the game starts.
enum class AnswerFile { None, Writable, ReadOnly };

// One table row: the layout, the state of the user folder and of any Score.htm before locate runs,
// and where settings and the ranking answer should end up.
struct LocateCase {
    const char *name;
    GameFiles::Layout layout;
    bool userFolderGiven;
    bool userFolderExists;
    AnswerFile answerBesideProgram;
    WrittenTo settingsTo;
    WrittenTo answerTo;
};

using Layout = GameFiles::Layout;
constexpr auto kProgram = WrittenTo::ProgramFolder;
constexpr auto kUser = WrittenTo::UserFolder;

const LocateCase kLocateCases[] = {
    {"PortableKeepsItsFilesBesideTheProgram", Layout::Portable, true, false, AnswerFile::None, kProgram, kProgram},
    {"InstalledMakesTheUserFolder", Layout::Installed, true, false, AnswerFile::None, kUser, kUser},
    {"InstalledUsesAnExistingUserFolder", Layout::Installed, true, true, AnswerFile::None, kUser, kUser},
    {"InstalledWithoutAUserFolder", Layout::Installed, false, false, AnswerFile::None, kProgram, kProgram},
    // A read-only folder with a writable setting.ini: no new Score.htm can be made there.
    {"PortableSettingsWithoutAnAnswerFile", Layout::PortableSettings, true, false, AnswerFile::None, kProgram, kUser},
    {"PortableSettingsWithAWritableAnswerFile", Layout::PortableSettings, true, false, AnswerFile::Writable, kProgram, kProgram},
    {"PortableSettingsWithAReadOnlyAnswerFile", Layout::PortableSettings, true, false, AnswerFile::ReadOnly, kProgram, kUser},
    {"PortableSettingsWithoutAUserFolder", Layout::PortableSettings, false, false, AnswerFile::None, kProgram, kProgram},
};

class LocateTest : public testing::TestWithParam<LocateCase>
{
protected:
    // Declared first, so it is built before program and user, whose initializers call folder.file.
    TempFolder folder;
    const QString program = folder.file(QStringLiteral("program"));
    // Two levels that do not exist yet, as ~/.local/share/Sorakey on a new account.
    const QString user = folder.file(QStringLiteral("home/share/Sorakey"));
};

TEST_P(LocateTest, WrittenFilesAndDataFiles)
{
    const LocateCase &c = GetParam();
    // This file must come through locate unchanged, as checked further down.
    if (c.userFolderExists)
        folder.write(QStringLiteral("home/share/Sorakey/setting.ini"), QByteArrayLiteral("[Setting]\r\n"));
    if (c.answerBesideProgram != AnswerFile::None) {
        folder.write(QStringLiteral("program/Score.htm"), QByteArrayLiteral("<html></html>"));
        // Read-only for owner, group and others, so the row tests an answer file that exists but
        // cannot be written.
        if (c.answerBesideProgram == AnswerFile::ReadOnly) {
            ASSERT_TRUE(QFile::setPermissions(program + QStringLiteral("/Score.htm"),
                                              QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
    }

    // When the row gives no user folder, an empty QString is passed.
    const GameFiles files = GameFiles::locate(program, c.layout, c.userFolderGiven ? user : QString());

    const auto folderOf = [&](WrittenTo to) { return to == WrittenTo::UserFolder ? user : program; };
    EXPECT_EQ(files.settings(), folderOf(c.settingsTo) + QStringLiteral("/setting.ini"));
    EXPECT_EQ(files.rankingAnswer(), folderOf(c.answerTo) + QStringLiteral("/Score.htm"));
    // The history goes with the settings; so does the practice course, which a portable
    // copy keeps with its other courses.
    EXPECT_EQ(files.history(), folderOf(c.settingsTo) + QStringLiteral("/history.db"));
    // For example, PortableSettings keeps program/data/practice.txt, while Installed uses
    // user/practice.txt, not under data.
    EXPECT_EQ(files.practiceCourse(), c.settingsTo == kProgram ? program + QStringLiteral("/data/practice.txt")
                                                               : user + QStringLiteral("/practice.txt"));
    // The user folder must exist exactly when something is written there or it was made
    // beforehand, so the Portable row must leave it uncreated.
    EXPECT_EQ(QFileInfo(user).isDir(), c.settingsTo == kUser || c.answerTo == kUser || c.userFolderExists);
    if (c.userFolderExists) {
        EXPECT_EQ(folder.read(QStringLiteral("home/share/Sorakey/setting.ini")), QByteArrayLiteral("[Setting]\r\n"));
    }

    // What the game only reads never moves.
    EXPECT_EQ(files.programFolder(), program);
    EXPECT_EQ(files.builtInCourse(QStringLiteral("normal")), program + QStringLiteral("/data/normal.txt"));
    EXPECT_EQ(files.music(), program + QStringLiteral("/data/5thSunshine.mid"));
    EXPECT_EQ(files.practiceLibrary(), program + QStringLiteral("/data/practice"));
    EXPECT_EQ(files.acceptSound(), program + QStringLiteral("/data/pa.wav"));
    EXPECT_EQ(files.missSound(), program + QStringLiteral("/data/bu.wav"));
}

// caseName is the name generator, so each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(Table, LocateTest, testing::ValuesIn(kLocateCases), caseName);

// locate() on a real folder: the writability check and the application's data folder
// below XDG_DATA_HOME, with the environment and the application name restored after.
class LocateOnDiskTest : public testing::Test
{
protected:
    // The members save XDG_DATA_HOME, whether it was set at all, and the application name, before
    // the body changes them.
    LocateOnDiskTest()
        : m_savedDataHome(qgetenv("XDG_DATA_HOME"))
        , m_hadDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , m_savedName(QCoreApplication::applicationName())
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.file(QStringLiteral("share"))));
        // With this name, the data folder the test expects is share/Sorakey in the temporary
        // folder.
        QCoreApplication::setApplicationName(QStringLiteral("Sorakey"));
    }
    ~LocateOnDiskTest() override
    {
        // The variable is unset rather than set to empty when it had no value, so later tests see
        // the same environment as before.
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        QCoreApplication::setApplicationName(m_savedName);
    }

    TempFolder folder;

private:
    QByteArray m_savedDataHome;
    bool m_hadDataHome;
    QString m_savedName;
};

TEST_F(LocateOnDiskTest, AWritableProgramFolderIsPortable)
{
    // Writing this file creates program and program/data, so the program folder exists and can be
    // written.
    folder.write(QStringLiteral("program/data/normal.txt"), QByteArrayLiteral("x"));
    const QString program = folder.file(QStringLiteral("program"));

    const GameFiles files = GameFiles::locate(program);

    EXPECT_EQ(files.settings(), program + QStringLiteral("/setting.ini"));
    // The portable branch must not create the data home.
    EXPECT_FALSE(folder.exists(QStringLiteral("share")));
}

// Even root cannot write into a folder that is not there, so this drives the installed
// branch whoever runs the test.
TEST_F(LocateOnDiskTest, AnUnwritableProgramFolderWritesToTheApplicationsDataFolder)
{
    // Neither missing nor program is created, so the folder cannot be written.
    const QString program = folder.file(QStringLiteral("missing/program"));

    const GameFiles files = GameFiles::locate(program);

    const QString expected = folder.file(QStringLiteral("share/Sorakey"));
    EXPECT_EQ(files.settings(), expected + QStringLiteral("/setting.ini"));
    EXPECT_EQ(files.rankingAnswer(), expected + QStringLiteral("/Score.htm"));
    // locate itself creates the data folder.
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // Files the game only reads still come from the program folder.
    EXPECT_EQ(files.music(), program + QStringLiteral("/data/5thSunshine.mid"));
}

} // namespace
