#pragma once

#include "mcierror.h"

#include <QList>
#include <QString>
#include <QStringView>

class MusicBackend;

// Carries out the command strings of the music device on a MusicBackend.
//
// Understood, with keywords and aliases in any case, words separated by blanks and
// trailing blanks ignored:
//   open <path> alias <alias>     the path is everything up to the last " alias ", so
//                                 it may hold blanks; it may also be in double quotes
//   play <alias>                  from the current position
//   stop <alias>                  keeps the position
//   pause <alias> / resume <alias>
//   seek <alias> to <ms>|start    a negative position leaves the position as it is
//   status <alias> mode|position  answers "playing", "stopped", "paused", "not ready",
//                                 or the position in milliseconds
//   close <alias>
// Every command may end in "notify", which is accepted and ignored: nothing here sends
// notifications. One device can be open at a time, as the program has one music player.
// A command that fails changes nothing and calls nothing on the back end.
class MciInterpreter
{
public:
    explicit MciInterpreter(MusicBackend &backend);

    // Carries out command. Returns 0 or an MciError code. *answer (when not null) gets
    // the answer of a status command, cut to answerCapacity - 1 characters (at most
    // Mci::kAnswerCapacity - 1), and is emptied for every other command and on failure.
    int execute(const QString &command, QString *answer, int answerCapacity);

    // The alias of the open device; empty when none is open.
    QString openAlias() const { return m_alias; }

private:
    MciError run(QStringView command, QString &answer);
    MciError open(QStringView arguments);
    MciError seek(const QList<QStringView> &words);
    MciError status(const QList<QStringView> &words, QString &answer);
    bool isOpenAlias(QStringView alias) const;

    MusicBackend &m_backend;
    QString m_alias;
    // Set by "pause": the back end is stopped, but "status mode" says "paused" until the
    // next command that moves or plays.
    bool m_paused = false;
};
