#pragma once

#include "common/globals.h"
#include "play/coursereplay.h"
#include "rankingrequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// The second report of a finished course, sent after the fourteen-field request while the
// net ranking is on: POST /api/v2/results with the fourteen values, the course, its
// question file's CRC-32, the spelling settings, the version and the key log, so that
// the ranking server can re-play the course and take the result as verified.
//
// The body is one JSON object (UTF-8, Content-Type application/json):
//   "format"   1, the layout of this body
//   "values"   the fourteen fields by their request keys, each value the text the
//              fourteen-field request sends ("Parcent": "95.24", "Comment": " ")
//   "course"   the course, as "values"."Cource"
//   "fileCrc"  the question file's CRC-32, 8 upper-case hexadecimal digits
//   "spelling" zi ti tu si fu sya zya tya la InputView ImeSpellings: numbers, as
//              setting.ini holds them
//   "version"  the program version, as "values"."Version"
//   "keyLog"   the key log (integrity/replaylog.h), as sent: base64 of the version
//              byte and the zlib stream
namespace VerifiedRequest {

inline const QString kPath = QStringLiteral("/api/v2/results");
inline const QByteArray kContentType = QByteArrayLiteral("application/json");
inline constexpr int kFormat = 1;
// The largest body a server need read: a key log at its limit in base64, and the rest.
inline constexpr qsizetype kMaxBodyBytes = 128 * 1024;

// The ranking server's address with kPath.
QString address(const Globals &g);

// The body for the course last finished in g, with the values the fourteen-field request
// of newPersonalBest sends; std::nullopt without a key log or without a check code.
std::optional<QByteArray> body(const Globals &g, bool newPersonalBest);

// A body as the server reads it.
struct Parsed
{
    QList<RankingRequest::Field> values; // in the fourteen-field request's order
    CourseReplay::Settings settings;     // the course and the spelling settings
    quint32 fileCrc = 0;
    QString version;
    QByteArray keyLog; // as sent, still encoded

    // The value of a field of "values"; empty when there is none.
    QString value(const QString &key) const;
};

// Reads a body: every member present with its type, the fourteen values and no other,
// "course" and "version" equal to theirs. Otherwise a short English reason.
std::variant<Parsed, QString> parse(QByteArrayView body);

// Whether the server could not take the body, so that the game keeps the log itself:
// anything but a result taken (2xx) or refused by its re-play (400). So no answer
// (status 0), a server of before the key logs (404, 405, or 413 for a body it takes on
// no path), a server busy or at fault (429, 5xx).
bool serverCouldNotTake(int status);

// What the game keeps of a course whose body the server could not take: its best run
// per course and file, by points.
struct LocalCopy
{
    QString course;
    quint32 fileCrc = 0;
    double points = 0;
    QByteArray body;
};

// How a finished course's body goes out and is kept: set by the program (Globals::
// verifiedServices); nothing is sent or kept without them.
struct Services
{
    // POSTs body to the address and returns the HTTP status of the answer; 0 when no
    // whole answer came.
    std::function<int(const QString &address, const QByteArray &body)> post;
    // Keeps the copy when it is the best of its course; must not block for long.
    std::function<void(const LocalCopy &copy)> keepLocally;
};

} // namespace VerifiedRequest
