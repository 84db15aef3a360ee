#include "common/atomicfile.h"

#include "tempfolder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

} // namespace
