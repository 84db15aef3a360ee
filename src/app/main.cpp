#include "common/gamefiles.h"
#include "common/globals.h"
#include "common/programfolder.h"
#include "integrity/filecheck.h"
#include "play/musiccommands.h"
#include "play/playscreen.h"
#include "platform/audiosession.h"
#include "platform/fonts.h"
#include "platform/translations.h"
#include "settings/settings.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorakey"));
    Fonts::installSubstitutes();
    Translations::installJapanese(app);

    // Lives until main returns: the music and the effects end before the application.
    AudioSession audio;
    Globals g;
    const GameFiles files(ProgramFolder::path());
    g.strIniPath = files.settings();
    Settings::load(g);
    audio.sendMusicCommand(MusicCommands::open(files.music()));

    // Until the menu is there, the game starts straight into the "normal" course.
    g.strCourse = QStringLiteral("normal");
    const FileCheckResult check = FileCheck(files, g.strCourse);
    int exitCode = 0;
    if (check.passed) {
        PlayScreen play(g, files, audio);
        play.exec();
    } else {
        QMessageBox::critical(nullptr, check.caption, check.text);
        exitCode = 1;
    }

    audio.sendMusicCommand(MusicCommands::kClose);
    return exitCode;
}
