#include "common/atomicfile.h"
#include "common/filesizelimit.h"

#include "casename.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

// A file made read-only is left alone, even by root, whom the system would let replace it.
TEST(AtomicFile, ReadOnlyFileIsNotReplaced)
{
    TempFolder folder;
    const QString path = folder.write(QStringLiteral("setting.ini"), "old\r\n");
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));

    EXPECT_FALSE(writeFileAtomically(path, "new\r\n"));
    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), "old\r\n");
    EXPECT_FALSE(QFileInfo(path).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// A link stays a link; the file it points to gets the new content.
TEST(AtomicFile, LinkIsFollowedAndKept)
{
    TempFolder folder;
    const QString target = folder.write(QStringLiteral("dotfiles/setting.ini"), "old\r\n");
    const QString link = folder.file(QStringLiteral("setting.ini"));
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_TRUE(writeFileAtomically(link, "new\r\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(folder.read(QStringLiteral("dotfiles/setting.ini")), "new\r\n");
    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), "new\r\n");
}

// Under a file-size limit (ulimit -f) a write past it fails as on a full disk: the writer
// says so and the old file stays whole, and the program lives on to show its message
// instead of ending on SIGXFSZ.
TEST(AtomicFile, WritePastAFileSizeLimitFailsAndKeepsTheFile)
{
    TempFolder folder;
    const QString path = folder.write(QStringLiteral("setting.ini"), "[Setting]\r\nzi=0\r\n");
    const QByteArray longer = "[Setting]\r\nzi=1\r\nusername=" + QByteArray(200, 'a') + "\r\n";

    const pid_t child = fork();
    if (child == 0) {
        ignoreFileSizeLimitSignal();
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        _exit(writeFileAtomically(path, longer) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: the write was reported done; 2: the limit could not be set";
    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), "[Setting]\r\nzi=0\r\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("setting.ini")});
}

// Where the program folder may not be written, a settings file in it that may be is
// written in place; everywhere else the file is replaced by a new one.
struct FolderCase
{
    const char *name;
    bool folderWritable;
    std::optional<QFileDevice::Permissions> file; // std::nullopt: no file yet
    bool written;
    bool replaced; // a new file took the old one's place (its inode differs)
};

constexpr QFileDevice::Permissions kReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kReadOnlyFolder = kReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                    | QFileDevice::ExeOther;

ino_t inode(const QString &path)
{
    struct stat status{};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Runs the write in a child process that the folder's and the file's modes bind, as
// they bind a player: without the capabilities that let root pass over them.
bool writeAsAPlayer(const QString &path, const QByteArray &bytes)
{
    const pid_t child = fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(2);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[capability / 32].effective &= ~(1u << (capability % 32));
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(2);
        _exit(writeFileAtomically(path, bytes) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the capabilities could not be dropped";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AtomicFileFolder : public testing::TestWithParam<FolderCase>
{
protected:
    // The folder is removed with the test, which needs it writable again.
    void TearDown() override
    {
        QFile::setPermissions(folder.file(QStringLiteral("program")), kReadOnlyFolder | QFileDevice::WriteOwner);
    }

    TempFolder folder;
};

TEST_P(AtomicFileFolder, WritesInPlaceOnlyWhereNoNewFileCanBeMade)
{
    const FolderCase &c = GetParam();
    const QString program = folder.file(QStringLiteral("program"));
    const QString path = folder.file(QStringLiteral("program/setting.ini"));
    ASSERT_TRUE(QDir().mkpath(program));
    if (c.file) {
        folder.write(QStringLiteral("program/setting.ini"), "old\r\n");
        ASSERT_TRUE(QFile::setPermissions(path, *c.file));
    }
    const ino_t before = inode(path);
    if (!c.folderWritable) {
        ASSERT_TRUE(QFile::setPermissions(program, kReadOnlyFolder));
    }

    EXPECT_EQ(writeAsAPlayer(path, "new\r\n"), c.written);
    EXPECT_EQ(folder.read(QStringLiteral("program/setting.ini")),
              c.written ? QByteArray("new\r\n") : c.file ? QByteArray("old\r\n") : QByteArray("<no file>"));
    if (c.written && c.file) {
        EXPECT_EQ(inode(path) != before, c.replaced);
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(program).entryList(QDir::Files), c.file || c.written ? QStringList{QStringLiteral("setting.ini")}
                                                                       : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFile, AtomicFileFolder,
    testing::Values(FolderCase{"WritableFolder", true, kReadWrite, true, true},
                    FolderCase{"WritableFolderNoFileYet", true, std::nullopt, true, true},
                    FolderCase{"ReadOnlyFolderWritableFile", false, kReadWrite, true, false},
                    FolderCase{"ReadOnlyFolderReadOnlyFile", false, kReadOnly, false, false},
                    FolderCase{"ReadOnlyFolderNoFileYet", false, std::nullopt, false, false}),
    caseName);

// A save by another user keeps the owner, group and mode of the file it replaces, so
// that root saving a player's settings leaves the player able to save them again. Only
// root can give a file to another owner; a player who may write someone else's file (in
// a folder both may write) replaces it and keeps its group.
struct OwnerCase
{
    const char *name;
    uid_t writerUid;
    gid_t writerGid;
    std::vector<gid_t> writerGroups;
    uid_t fileUid;
    gid_t fileGid;
    mode_t fileMode;
    uid_t expectedUid;
    gid_t expectedGid;
};

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr uid_t kPlayer = 1000;
constexpr gid_t kUsers = 100;

// Writes in a child process that runs as the case's writer.
bool writeAs(const OwnerCase &c, const QString &path, const QByteArray &bytes)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(c.writerGroups.size(), c.writerGroups.data()) != 0 || setgid(c.writerGid) != 0
            || setuid(c.writerUid) != 0)
            _exit(2);
        _exit(writeFileAtomically(path, bytes) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the writer's user could not be taken";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AtomicFileOwner : public testing::TestWithParam<OwnerCase>
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "files of other users can be made by root only";
    }

    TempFolder folder;
};

TEST_P(AtomicFileOwner, KeepsOwnerGroupAndModeWherePossible)
{
    const OwnerCase &c = GetParam();
    // A folder that every writer may write.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString path = folder.write(QStringLiteral("setting.ini"), "old\r\n");
    const QByteArray nativePath = QFile::encodeName(path);
    ASSERT_EQ(chown(nativePath.constData(), c.fileUid, c.fileGid), 0);
    ASSERT_EQ(chmod(nativePath.constData(), c.fileMode), 0);
    const ino_t before = inode(path);

    ASSERT_TRUE(writeAs(c, path, "new\r\n"));

    EXPECT_EQ(folder.read(QStringLiteral("setting.ini")), "new\r\n");
    EXPECT_NE(inode(path), before) << "written in place, not replaced";
    struct stat status{};
    ASSERT_EQ(stat(nativePath.constData(), &status), 0);
    EXPECT_EQ(status.st_uid, c.expectedUid);
    EXPECT_EQ(status.st_gid, c.expectedGid);
    EXPECT_EQ(status.st_mode & 07777, c.fileMode);
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFile, AtomicFileOwner,
    testing::Values(
        OwnerCase{"RootKeepsThePlayersOwnerAndGroup", 0, 0, {}, kNobody, kNoGroup, 0644, kNobody, kNoGroup},
        OwnerCase{"RootKeepsAnOwnerOfAnotherGroup", 0, 0, {}, kPlayer, kUsers, 0640, kPlayer, kUsers},
        OwnerCase{"PlayerOfTheGroupKeepsTheGroup", kNobody, kNoGroup, {kUsers}, 0, kUsers, 0664, kNobody, kUsers},
        OwnerCase{"PlayerOutsideTheGroupStillReplaces", kNobody, kNoGroup, {}, 0, 0, 0666, kNobody, kNoGroup},
        OwnerCase{"OwnFileStaysOwn", kNobody, kNoGroup, {}, kNobody, kNoGroup, 0600, kNobody, kNoGroup}),
    caseName);

} // namespace
