#include "atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>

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
