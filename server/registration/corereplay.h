#pragma once

#include "play/coursereplay.h"
#include "registration/replay.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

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

// The spelling settings as they are kept beside a key log: the eleven choices by their
// names in setting.ini, as a query ("zi=0&ti=1&...&ImeSpellings=0").
QString spellingText(const CourseReplay::Settings &settings);
// The settings of course from such a text; std::nullopt when a name is missing or a
// value is no small whole number.
std::optional<CourseReplay::Settings> settingsOf(const QString &course, const QString &spelling);

// One key of a run played back.
struct PlayedKey
{
    qint64 atMs = 0;     // since "GO!!"; below 0 for a key typed during the count-down
    int sentence = 0;    // 0-based; a key of the count-down counts in the first sentence
    char16_t code = 0;   // the character typed
    bool missed = false; // a wrong key
    int position = 0;    // characters of the sentence's guide typed after the key
};

// One sentence of a run played back.
struct PlayedSentence
{
    QString text;         // the sentence as shown
    QString guide;        // its romaji as typed, in the spellings the player chose
    qint64 shownAtMs = 0; // since "GO!!"
    qint64 doneAtMs = 0;  // when its last key was typed, since "GO!!"
    int keys = 0;         // keys typed in it, the wrong ones included
};

struct PlayedRun
{
    QString course;
    std::vector<PlayedSentence> sentences;
    std::vector<PlayedKey> keys; // in the order typed
    qint64 totalMs = 0;          // from "GO!!" to the last key
};

// The run of a key log kept with a result, played again over the built-in course with
// the spelling settings kept beside it: each key with its moment, sentence and verdict,
// and each sentence as it was typed. std::nullopt when the course is no built-in one,
// the settings or the log cannot be read, or the log does not play the course to its end.
std::optional<PlayedRun> playBack(const QString &course, const QString &spelling, const QByteArray &keyLog);

} // namespace CoreReplay
