#pragma once

#include "common/globals.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A finished course as the game plays and reports it, for tests that feed the server
// the game's own requests.
struct GameCourse
{
    QString nickname = QStringLiteral("guest");
    QString course = QStringLiteral("normal");
    qint16 allType = 100;
    qint16 diffType = 4;
    qint32 evaluatedAt = 2000; // the clock when the last sentence was done
    qint32 sentAt = 2000;      // the clock when the request was built, run on behind the result
    QString comment = QStringLiteral("よろしく");
    bool newBest = true;
    qint16 timeChk = 0;
};

// The game's state when it builds the request: evaluated at evaluatedAt, the clock
// run on to sentAt and the comment prepared.
Globals gameState(const GameCourse &course);

// The query of the game's request for that state, as it travels: the part of the
// address after "?" in its transport form.
QByteArray travellingQuery(const Globals &g, bool newBest);
