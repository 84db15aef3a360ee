#pragma once

#include "common/globals.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// The settings of setting.ini and the globals they fill.
namespace Settings {

inline const QString kSection = QStringLiteral("Setting");
inline const QString kDefaultUserName = QStringLiteral("guest");
inline const QString kDefaultRankingServer = QStringLiteral("http://localhost:8765");

// The number of a settings value: decimal text with optional spaces around it, a
// fraction rounded to the nearest integer with halves to even, on its decimal digits
// however many there are. std::nullopt for text that is not a number or lies outside
// the 16-bit range.
std::optional<qint16> parseNumber(const QString &text);

// The same for a personal best, with the 32-bit range in which it is kept and written.
std::optional<qint32> parseLongNumber(const QString &text);

// Receives one line of warning text, without a line end.
using Warn = std::function<void(const QString &)>;

// Writes line and a line end to standard error.
void printWarning(const QString &line);

// Fills the settings globals of g from the file at g.strIniPath. Keys that are
// missing take their defaults; a value that is not a number or does not fit, a line
// that is not Shift-JIS text and a file that cannot be read leave that global as it
// was. An empty nickname keeps the previous one; one that cannot be read keeps it too,
// or becomes "guest" when there is none yet. Every line that is not Shift-JIS text is
// named once to warn, with the file and its line number.
void load(Globals &g, const Warn &warn = printWarning);

// Writes the spelling choices, the two switches and the nickname of g into the file
// at g.strIniPath; the input-method spellings switch when the file does not read as it
// (a file without the key, which reads as off, keeps without it while it is off), and
// likewise the status strip's and the kana line's switches, which read as on; and
// the ranking server's address when it differs from the file's (an empty address, the
// default, is then written empty; a file without the key keeps without it), and the
// random order's source and count as saveRandomOrder writes them. False when any of them
// could not be written.
bool save(const Globals &g);

// Writes the random order's source and count of g when the file does not read as them
// (a missing count reads as 15, a missing source as empty). False when one could not be
// written. save writes them too.
bool saveRandomOrder(const Globals &g);

// Whether text, without the blanks around it, can be the ranking server's base address:
// an http:// or https:// address with a host, and with neither a query nor a fragment,
// since the game's paths are added at its end. An empty text is not: it means the
// default.
bool isRankingServerAddress(const QString &text);

// The key of a built-in course's personal best ("NormalHiScore" ...); std::nullopt for
// other courses.
std::optional<QString> personalBestKey(const QString &strCourse);

// The global that holds a built-in course's personal best; nullptr for other courses.
qint32 *personalBest(Globals &g, const QString &strCourse);

// Writes points as the personal best of strCourse into the file at path. False when
// the course keeps no personal best or the file could not be written.
bool writePersonalBest(const QString &path, const QString &strCourse, qint32 points);

// Addresses on the ranking server of g (the default base address when g has none).
QString rankingServer(const Globals &g);
QString rankingPageUrl(const Globals &g);
QString manualRegistrationUrl(const Globals &g);
QString homePageUrl(const Globals &g);

} // namespace Settings
