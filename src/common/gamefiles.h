#pragma once

#include <QString>

// The files the game reads and writes, each named in this one place: the settings, the
// question files of the built-in courses, the music, the two key sounds and the ranking
// server's answer.
//
// The files the game only reads always come from data/ in the program folder. The two
// it writes, setting.ini and Score.htm, live beside the program in a portable copy; an
// installed copy cannot write there, so they live in the player's own data folder. A
// portable copy in a folder that cannot be written, with a setting.ini that can, keeps
// that file, and writes Score.htm wherever it can be written.
class GameFiles
{
public:
    enum class Layout {
        // The program folder is writable: the written files live beside the program.
        Portable,
        // The folder is not writable, but its setting.ini is (a shared copy whose owner
        // left the settings file to the player): the settings stay beside the program,
        // and so does Score.htm when that file exists and is writable; otherwise it lives
        // in the user's data folder, as no new file can be made beside the program.
        PortableSettings,
        // Installed, or not writable without a writable setting.ini: the written files
        // live in the user's data folder.
        Installed,
    };

    // Every file in or below programFolder: the portable layout.
    explicit GameFiles(QString programFolder);
    // The data below programFolder, setting.ini in settingsFolder and Score.htm in
    // answerFolder.
    GameFiles(QString programFolder, QString settingsFolder, QString answerFolder);

    // The name of the marker file that an installation puts beside the program.
    static constexpr QLatin1StringView kInstalledMarker{"installed"};

    // The files of the program in programFolder: installed when the folder holds the
    // marker, portable when it can be written, portable settings when only its
    // setting.ini can, installed otherwise. The user's data folder is the application's
    // (QStandardPaths::AppDataLocation, so the application name must be set first).
    static GameFiles locate(const QString &programFolder);
    // The same with the layout and the user's data folder handed in. The data folder is
    // created when a file is to be written there; without a data folder (no home to put
    // it in) the written files stay beside the program.
    static GameFiles locate(const QString &programFolder, Layout layout, const QString &userDataFolder);

    const QString &programFolder() const { return m_folder; }

    // "setting.ini"
    QString settings() const;
    // The question file of a built-in course: "data/<course>.txt".
    QString builtInCourse(const QString &strCourse) const;
    // The question file of a course: the built-in one, or the player's own for "file".
    QString questionFile(const QString &strCourse, const QString &strFilePath) const;
    // "data/practice", the folder of the practice library's question files.
    QString practiceLibrary() const;
    // "data/5thSunshine.mid"
    QString music() const;
    // "data/pa.wav", the sound of an accepted key.
    QString acceptSound() const;
    // "data/bu.wav", the sound of a wrong key.
    QString missSound() const;
    // "Score.htm", where the ranking server's answer is saved.
    QString rankingAnswer() const;
    // "history.db", the record of every course played, beside setting.ini.
    QString history() const;
    // The practice course made from the player's weak kana: "data/practice.txt" with the
    // other courses when setting.ini is beside the program, else "practice.txt" beside
    // setting.ini in the player's data folder.
    QString practiceCourse() const;

private:
    QString m_folder;
    QString m_settingsFolder;
    QString m_answerFolder;
};
