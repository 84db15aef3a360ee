#pragma once

#include "ghost.h"

#include <QString>

// What the play screen shows of the ghost at a moment: a pace mark under the guide's
// character that the ghost has reached when it types the player's sentence too, or a
// short hint of how many sentences it is ahead or behind.
struct GhostMark
{
    enum class Kind {
        Hidden,   // no ghost, or the course has not reached "GO!!"
        Here,     // in the player's sentence, at column
        Ahead,    // sentences further on
        Behind,   // sentences back
        Finished, // at the end marker while the player still types
    };
    Kind kind = Kind::Hidden;
    int column = 0;    // 0-based in the player's guide: the ghost's next character
    int sentences = 0; // for Ahead and Behind, how many sentences

    friend bool operator==(const GhostMark &, const GhostMark &) = default;

    // Where the ghost stands for a player in playerSentence (0-based) whose guide has
    // playerGuideLength characters. The ghost's guide may be spelt otherwise than the
    // player's: its progress is carried over as the same share of the guide.
    static GhostMark of(const Ghost::Position &ghost, int playerSentence, int playerGuideLength);

    // The hint for Ahead, Behind and Finished: 「ゴースト 2 文先」; empty for the others.
    QString hint() const;
};

// The line that the result screen adds when a ghost ran: how many seconds the player
// finished ahead of it or behind it, from the two play clocks in hundredths of a second.
QString ghostFinishLine(qint32 playerTime, qint32 ghostTime);
