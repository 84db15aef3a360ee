/*
 * Finds the program's folder and strips any trailing slashes.
 */
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramFolder {

QString path()
{
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QDir::currentPath();
    // The size() > 1 test keeps a bare root whole: "/opt/game//" becomes "/opt/game", and "/"
    // stays "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace ProgramFolder
