#include "common/gamefiles.h"
#include "common/globals.h"
#include "common/programfolder.h"
#include "menuscreen.h"
#include "platform/audiosession.h"
#include "platform/fonts.h"
#include "platform/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorakey"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/icon.svg")));
    Fonts::installSubstitutes();
    Translations::installJapanese(app);

    // Lives until main returns: the music and the effects end before the application.
    AudioSession audio;
    Globals g;
    const GameFiles files(ProgramFolder::path());

    MenuScreen menu(g, files, audio);
    menu.startUp();
    menu.show();
    menu.activateWindow();
    return app.exec();
}
