#pragma once

#include "registration/keytiming.h"
#include "registration/submission.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <variant>

// The boundary between the verified registration and the re-play of a key log. The
// request of POST /api/v2/results carries the fourteen values of a result, the course
// and its file's CRC-32, the spelling settings, the version and the compressed key log;
// reading it and running the core library's matcher and course over the log is the
// re-play's work. The server only needs what the re-play yields.

// A request whose key log could be re-played over its course.
struct ReplayedRun
{
    // The fourteen values as the request sends them.
    Submission sent;
    // The values the re-play works out from the key log: course, the three key counts,
    // accuracy, speed, time, points and check code. The others (nickname, comment,
    // new-best flag, time checks, version) are the sent ones.
    Submission recomputed;
    // When each key reached the matcher and each sentence appeared.
    KeyTiming::Timeline timeline;
    // The key log as sent (still compressed), to be kept with the result.
    QByteArray keyLog;
    // The spelling settings the guides were shaped by, kept beside the log so that the
    // run can be played again for its replay (CoreReplay::spellingText).
    QString spelling;
};

// A request that could not be re-played, and why, for the player: the body cannot be
// read, the log has more keys than a result may (32,767), the course or its CRC-32 is
// not a built-in one, the log does not reach the course's end...
struct ReplayRefusal
{
    QString reason;
};

using ReplayOutcome = std::variant<ReplayedRun, ReplayRefusal>;

// Reads a request body and re-plays its key log. Called on the server's database
// threads, several at once.
using Replay = std::function<ReplayOutcome(const QByteArray &body)>;

namespace ReplayCheck {

// The name of the first value that the re-play did not reproduce (as the game writes
// it: the figures compared in their number texts), or an empty text when all agree.
QString firstDifference(const Submission &sent, const Submission &recomputed);

} // namespace ReplayCheck
