#pragma once

#include "registration/replay.h"

#include <QByteArray>

// The re-play of POST /api/v2/results over the four built-in courses the server
// carries: the game's own course run, matcher, respelling and evaluation, fed the keys
// of the request's log at their logged moments.
namespace CoreReplay {

// Reads body (its format is the game's, results/verifiedrequest.h), finds the built-in
// course it names with the CRC-32 it names, and re-plays its key log. Refused, with the
// reason for the player, when the body cannot be read, the course is the player's own
// file or another file than the built-in one, the log cannot be read or holds too many
// keys, or the log does not play the course to its end. Safe on any bytes and on
// several threads at once.
ReplayOutcome replay(const QByteArray &body);

} // namespace CoreReplay
