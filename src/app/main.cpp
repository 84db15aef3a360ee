#include "commandline.h"
#include "common/filesizelimit.h"
#include "common/gamefiles.h"
#include "common/globals.h"
#include "common/programfolder.h"
#include "history/historystore.h"
#include "history/runwriter.h"
#include "menuscreen.h"
#include "platform/audiosession.h"
#include "platform/download.h"
#include "platform/fonts.h"
#include "platform/translations.h"
#include "results/rankingrequest.h"
#include "results/verifiedrequest.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    // A settings file or ranking answer that cannot be written past a file-size limit
    // is reported like one on a full disk.
    ignoreFileSizeLimitSignal();

    // A report or a practice course from the command line: no window, no sound.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (CommandLine::isCommand(arguments)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Sorakey"));
        return CommandLine::run(arguments, GameFiles::locate(ProgramFolder::path()));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorakey"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/icon.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorakey"));
    Fonts::installSubstitutes();
    Translations::installJapanese(app);
    // Without a Japanese font every text of the game is boxes: the player is told once.
    const std::optional<QString> fontWarning = Fonts::checkJapaneseFont();
    if (fontWarning)
        std::fprintf(stderr, "%s\n", qPrintable(Fonts::kMissingJapaneseFontLine));

    // Lives until main returns: the music and the effects end before the application.
    AudioSession audio;
    Globals g;
    // A copy that cannot write into its own folder (an installed one) keeps its
    // settings and the ranking answer in the player's data folder.
    const GameFiles files = GameFiles::locate(ProgramFolder::path());

    // Opened with the first run it writes, not here: the menu starts without it. The
    // writer writes what is queued before the game ends.
    History::HistoryStore history(files.history());
    History::RunWriter historyWriter(history);
    PlayScreen::Services playServices;
    playServices.keepRun = [&historyWriter](History::RunRecord run) { historyWriter.keep(std::move(run)); };
    // Asked as a course ends, before its own record is handed in: the runs handed in
    // before it are written first, so that the best is that of every earlier run.
    playServices.previousBest = [&history, &historyWriter](const History::RunRecord &run) {
        historyWriter.flush();
        return history.bestPoint(run.course, run.fileCrc);
    };
    // The ghost to race: the best run handed in so far, asked during the count-down.
    playServices.bestRun = [&history, &historyWriter](const QString &course, quint32 fileCrc) {
        historyWriter.flush();
        return history.bestRun(course, fileCrc).value_or(std::nullopt);
    };

    // After each registration the key log of the course follows it; what the server
    // cannot take is kept in the history, the best run of each course.
    auto verified = std::make_shared<VerifiedRequest::Services>();
    verified->post = [](const QString &address, const QByteArray &body) {
        return Download::post(RankingRequest::transportForm(address), body, VerifiedRequest::kContentType).status;
    };
    verified->keepLocally = [&history](const VerifiedRequest::LocalCopy &copy) {
        history.keepBestKeyLog({copy.course, copy.fileCrc, copy.points, QDateTime::currentDateTimeUtc(), copy.body});
    };
    g.verifiedServices = std::move(verified);

    MenuScreen menu(g, files, audio, std::move(playServices));
    menu.startUp(fontWarning.value_or(QString()));
    menu.show();
    menu.activateWindow();
    return app.exec();
}
