#pragma once

#include "registration/submission.h"

#include <QByteArray>
#include <QString>

// The answers to the game's registration request: short HTML pages in Shift-JIS, the
// game's own encoding, since the game saves the answer as its Score.htm.
namespace GameAnswer {

inline constexpr char kContentType[] = "text/html; charset=Shift_JIS";

// The result was stored at place in its course's ranking. The head marks the place for
// the game (RankingAnswer::kPlaceMeta), which shows it after its own message.
QByteArray registered(const Submission &submission, int place);
// The result was not stored: reason says why. The head marks the reason for the game
// (RankingAnswer::kRefusalMeta), which shows it under its failure message.
QByteArray refused(const QString &reason);
// The client sent too many registrations in the last minute.
QByteArray tooMany();
// The result could not be stored just now.
QByteArray unavailable();

// html in Shift-JIS; a character that has no Shift-JIS form becomes its numeric
// character reference.
QByteArray encode(const QString &html);

} // namespace GameAnswer
