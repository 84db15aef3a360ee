/*
 * Turns where the ghost is into what the play screen shows against the player's sentence, and
 * words the hint and the result screen's line. of() checks in a fixed order: a finished ghost
 * first, then a sentence other than the player's, and only then a column in the same sentence.
 */
#include "ghostmark.h"

#include <algorithm>
#include <cstdlib>

GhostMark GhostMark::of(const Ghost::Position &ghost, int playerSentence, int playerGuideLength)
{
    GhostMark mark;
    if (ghost.finished) {
        mark.kind = Kind::Finished;
        return mark;
    }
    if (ghost.sentence != playerSentence) {
        mark.kind = ghost.sentence > playerSentence ? Kind::Ahead : Kind::Behind;
        mark.sentences = std::abs(ghost.sentence - playerSentence);
        return mark;
    }
    mark.kind = Kind::Here;
    // A guide spelt at another length keeps the same share, rounded to the nearest: 3 typed of 6
    // against a guide of 8 gives (24 + 3) / 6 = 4.
    if (ghost.guideLength == playerGuideLength || ghost.guideLength <= 0)
        mark.column = std::min(ghost.typed, playerGuideLength);
    else
        mark.column = int((qint64(ghost.typed) * playerGuideLength + ghost.guideLength / 2) / ghost.guideLength);
    // Holds the column inside the player's guide, even for a negative length.
    mark.column = std::clamp(mark.column, 0, std::max(0, playerGuideLength));
    return mark;
}

QString GhostMark::hint() const
{
    switch (kind) {
    case Kind::Ahead:
        return QStringLiteral("ゴースト %1 文先").arg(sentences);
    case Kind::Behind:
        return QStringLiteral("ゴースト %1 文後ろ").arg(sentences);
    case Kind::Finished:
        return QStringLiteral("ゴーストはゴール済み");
    case Kind::Hidden:
    case Kind::Here:
        break;
    }
    return {};
}

QString ghostFinishLine(qint32 playerTime, qint32 ghostTime)
{
    // Tenths of a second, rounded half away from zero: a finish within 0.05 s is a tie.
    const qint64 difference = qint64(ghostTime) - playerTime;
    // A difference of 154 hundredths gives (154 + 5) / 10 = 15 tenths, shown as 1.5; 4 gives 0, a
    // tie. A positive difference means the ghost's clock is larger, so the player was faster.
    const qint64 tenths = (std::abs(difference) + 5) / 10;
    if (tenths == 0)
        return QStringLiteral("ゴーストと同時にゴール");
    const QString seconds = QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    return difference > 0 ? QStringLiteral("ゴーストより %1 秒速くゴール").arg(seconds)
                          : QStringLiteral("ゴーストより %1 秒遅れてゴール").arg(seconds);
}
