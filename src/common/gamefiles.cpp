#include "gamefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

GameFiles::GameFiles(QString programFolder)
    : m_folder(std::move(programFolder))
    , m_writableFolder(m_folder)
{
}

GameFiles::GameFiles(QString programFolder, QString writableFolder)
    : m_folder(std::move(programFolder))
    , m_writableFolder(std::move(writableFolder))
{
}

GameFiles GameFiles::locate(const QString &programFolder)
{
    // An installed copy carries a marker: run by root, its folder is writable too, yet
    // the player's files do not belong there.
    const bool installed = QFileInfo::exists(programFolder + QLatin1Char('/') + kInstalledMarker);
    if (!installed && QFileInfo(programFolder).isWritable())
        return GameFiles(programFolder);
    return locate(programFolder, Layout::Installed, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

GameFiles GameFiles::locate(const QString &programFolder, Layout layout, const QString &userDataFolder)
{
    if (layout == Layout::Portable || userDataFolder.isEmpty())
        return GameFiles(programFolder);
    // A folder that cannot be made shows up later, as settings that cannot be saved.
    QDir().mkpath(userDataFolder);
    return GameFiles(programFolder, userDataFolder);
}

QString GameFiles::settings() const
{
    return m_writableFolder + QStringLiteral("/setting.ini");
}

QString GameFiles::builtInCourse(const QString &strCourse) const
{
    return m_folder + QStringLiteral("/data/") + strCourse + QStringLiteral(".txt");
}

QString GameFiles::questionFile(const QString &strCourse, const QString &strFilePath) const
{
    return strCourse == QLatin1String("file") ? strFilePath : builtInCourse(strCourse);
}

QString GameFiles::music() const
{
    return m_folder + QStringLiteral("/data/5thSunshine.mid");
}

QString GameFiles::acceptSound() const
{
    return m_folder + QStringLiteral("/data/pa.wav");
}

QString GameFiles::missSound() const
{
    return m_folder + QStringLiteral("/data/bu.wav");
}

QString GameFiles::rankingAnswer() const
{
    return m_writableFolder + QStringLiteral("/Score.htm");
}
