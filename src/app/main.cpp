#include "common/globals.h"
#include "common/programfolder.h"
#include "integrity/filecheck.h"
#include "play/musiccommands.h"
#include "play/playscreen.h"
#include "platform/fonts.h"
#include "platform/mci.h"
#include "settings/settings.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorakey"));
    Fonts::installSubstitutes();

    Globals g;
    const QString folder = ProgramFolder::path();
    g.strIniPath = folder + QStringLiteral("/setting.ini");
    Settings::load(g);
    Mci::mciSendString(MusicCommands::open(folder));

    // Until the menu is there, the game starts straight into the "normal" course.
    g.strCourse = QStringLiteral("normal");
    const FileCheckResult check = FileCheck(folder, g.strCourse);
    int exitCode = 0;
    if (check.passed) {
        Main play(g, folder);
        play.exec();
    } else {
        QMessageBox::critical(nullptr, check.caption, check.text);
        exitCode = 1;
    }

    Mci::mciSendString(MusicCommands::kClose);
    return exitCode;
}
