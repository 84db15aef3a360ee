#include "gamefiles.h"

#include "atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QLatin1StringView kSettingsName{"setting.ini"};
constexpr QLatin1StringView kAnswerName{"Score.htm"};
constexpr QLatin1StringView kHistoryName{"history.db"};
constexpr QLatin1StringView kPracticeName{"practice.txt"};
constexpr QLatin1StringView kPracticeInData{"data/practice.txt"};

QString inFolder(const QString &folder, QLatin1StringView name)
{
    return folder + QLatin1Char('/') + name;
}

// Whether the game may write the existing file at path in place.
bool isWritableFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isWritable() && !isKeptReadOnly(file);
}

} // namespace

GameFiles::GameFiles(QString programFolder)
    : m_folder(std::move(programFolder))
    , m_settingsFolder(m_folder)
    , m_answerFolder(m_folder)
{
}

GameFiles::GameFiles(QString programFolder, QString settingsFolder, QString answerFolder)
    : m_folder(std::move(programFolder))
    , m_settingsFolder(std::move(settingsFolder))
    , m_answerFolder(std::move(answerFolder))
{
}

GameFiles GameFiles::locate(const QString &programFolder)
{
    // An installed copy carries a marker: run by root, its folder is writable too, yet
    // the player's files do not belong there.
    const bool installed = QFileInfo::exists(inFolder(programFolder, kInstalledMarker));
    const Layout layout = installed                                                 ? Layout::Installed
                          : QFileInfo(programFolder).isWritable()                   ? Layout::Portable
                          : isWritableFile(inFolder(programFolder, kSettingsName)) ? Layout::PortableSettings
                                                                                    : Layout::Installed;
    if (layout == Layout::Portable)
        return GameFiles(programFolder);
    return locate(programFolder, layout, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

GameFiles GameFiles::locate(const QString &programFolder, Layout layout, const QString &userDataFolder)
{
    if (layout == Layout::Portable || userDataFolder.isEmpty())
        return GameFiles(programFolder);
    // The settings file is written in place; a new Score.htm cannot be made beside it.
    if (layout == Layout::PortableSettings && isWritableFile(inFolder(programFolder, kAnswerName)))
        return GameFiles(programFolder);
    // A folder that cannot be made shows up later, as settings that cannot be saved or
    // an answer that cannot be kept.
    QDir().mkpath(userDataFolder);
    if (layout == Layout::PortableSettings)
        return GameFiles(programFolder, programFolder, userDataFolder);
    return GameFiles(programFolder, userDataFolder, userDataFolder);
}

QString GameFiles::settings() const
{
    return inFolder(m_settingsFolder, kSettingsName);
}

QString GameFiles::builtInCourse(const QString &strCourse) const
{
    return m_folder + QStringLiteral("/data/") + strCourse + QStringLiteral(".txt");
}

QString GameFiles::questionFile(const QString &strCourse, const QString &strFilePath) const
{
    return strCourse == QLatin1String("file") ? strFilePath : builtInCourse(strCourse);
}

QString GameFiles::practiceLibrary() const
{
    return m_folder + QStringLiteral("/data/practice");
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
    return inFolder(m_answerFolder, kAnswerName);
}

QString GameFiles::history() const
{
    return inFolder(m_settingsFolder, kHistoryName);
}

QString GameFiles::practiceCourse() const
{
    if (m_settingsFolder == m_folder)
        return inFolder(m_folder, kPracticeInData);
    return inFolder(m_settingsFolder, kPracticeName);
}
