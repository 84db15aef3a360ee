#pragma once

#include <QString>

// The files the game reads and writes, each named in this one place: the settings, the
// question files of the built-in courses, the music, the two key sounds and the ranking
// server's answer.
//
// The files the game only reads always come from data/ in the program folder. The two
// it writes, setting.ini and Score.htm, live beside the program in a portable copy; an
// installed copy cannot write there, so they live in the player's own data folder.
class GameFiles
{
public:
    enum class Layout {
        // The program folder is writable: the written files live beside the program.
        Portable,
        // It is not: the written files live in the user's data folder.
        Installed,
    };

    // Every file in or below programFolder: the portable layout.
    explicit GameFiles(QString programFolder);
    // The data below programFolder, setting.ini and Score.htm in writableFolder.
    GameFiles(QString programFolder, QString writableFolder);

    // The name of the marker file that an installation puts beside the program.
    static constexpr QLatin1StringView kInstalledMarker{"installed"};

    // The files of the program in programFolder: installed when the folder holds the
    // marker or cannot be written, portable otherwise; an installed copy keeps the
    // written files in the application's data folder
    // (QStandardPaths::AppDataLocation, so the application name must be set first),
    // which is created when it does not exist yet.
    static GameFiles locate(const QString &programFolder);
    // The same with the layout and the user's data folder handed in. For the installed
    // layout the data folder is created when needed; without a data folder (no home to
    // put it in) the written files stay beside the program.
    static GameFiles locate(const QString &programFolder, Layout layout, const QString &userDataFolder);

    const QString &programFolder() const { return m_folder; }
    // The folder of setting.ini and Score.htm.
    const QString &writableFolder() const { return m_writableFolder; }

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
    QString m_writableFolder;
};
