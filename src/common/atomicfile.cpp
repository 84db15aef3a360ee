#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

std::optional<struct stat> statusOf(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// Gives the new file at fd the owner and group of the file it replaces. A new file
// belongs to whoever writes it: root saving a player's settings would otherwise leave
// the player a file they may no longer replace in a folder they may not write.
//
// Only root may give a file away. Another writer keeps the group, being one of its
// members, and replaces the file all the same: it is let do so only when it may write
// the old file itself (by its group's or everyone's write permission), and the new file
// keeps the mode, so whoever could write through that permission still can. Refusing
// would leave every player of a shared folder but the first without their settings and
// their ranking answer.
void keepOwnership(int fd, const struct stat &old)
{
    struct stat now{};
    if (fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid))
        return;
    if (fchown(fd, old.st_uid, old.st_gid) == 0 || now.st_gid == old.st_gid)
        return;
    [[maybe_unused]] const int groupKept = fchown(fd, uid_t(-1), old.st_gid);
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo existing(path);
    if (isKeptReadOnly(existing))
        return false;
    // A link (a dotfile manager's, say) stays a link: the file it points to is replaced.
    const QString target = !existing.isSymLink()                      ? path
                           : existing.canonicalFilePath().isEmpty() ? existing.symLinkTarget()
                                                                     : existing.canonicalFilePath();

    // Unbuffered, so that a write the file system refuses (a full disk, a size limit)
    // shows here: a buffered QSaveFile would flush inside commit() and put the cut-off
    // file in place all the same.
    QSaveFile file(target);
    // In a folder that may not be written, a file that may be is written in place: no
    // temporary file can be made beside it. Only then is the write not whole or nothing.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The mode is the old file's already; a file written in place keeps all three.
    if (const std::optional<struct stat> old = statusOf(target))
        keepOwnership(file.handle(), *old);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isKeptReadOnly(const QFileInfo &file)
{
    return file.exists() && !(file.permissions() & QFileDevice::WriteOwner);
}
