#include "gamefiles.h"

GameFiles::GameFiles(QString programFolder)
    : m_folder(std::move(programFolder))
{
}

QString GameFiles::settings() const
{
    return m_folder + QStringLiteral("/setting.ini");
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
    return m_folder + QStringLiteral("/Score.htm");
}
