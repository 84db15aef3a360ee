#pragma once

#include <QString>

// The files the game reads and writes, each named in this one place: the settings, the
// question files of the built-in courses, the music, the two key sounds and the ranking
// server's answer. Today they all live in the program folder.
class GameFiles
{
public:
    explicit GameFiles(QString programFolder);

    const QString &programFolder() const { return m_folder; }

    // "setting.ini"
    QString settings() const;
    // The question file of a built-in course: "data/<course>.txt".
    QString builtInCourse(const QString &strCourse) const;
    // The question file of a course: the built-in one, or the player's own for "file".
    QString questionFile(const QString &strCourse, const QString &strFilePath) const;
    // "data/5thSunshine.mid"
    QString music() const;
    // "data/pa.wav", the sound of an accepted key.
    QString acceptSound() const;
    // "data/bu.wav", the sound of a wrong key.
    QString missSound() const;
    // "Score.htm", where the ranking server's answer is saved.
    QString rankingAnswer() const;

private:
    QString m_folder;
};
