#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

struct QuestionList;

// How many correct keys a course can be finished with. Every sentence of a course is
// typed to its end, and each kana may be typed in any spelling the game accepts: the
// table's spellings, a two-kana unit kana by kana ("kixya" for きゃ), ん as "n" where it
// may stand or as "nn", "n'" or "xn", っ by doubling the next consonant or on its own
// ("xtsu"). So the correct keys of a finished course lie between the sum of every
// sentence's shortest spelling and the sum of its longest.
struct KeyBounds
{
    qint32 fewest = 0;
    qint32 most = 0;

    bool holds(qint32 keys) const { return keys >= fewest && keys <= most; }
    friend bool operator==(const KeyBounds &, const KeyBounds &) = default;
};

// The bounds of one sentence's romaji; sentence, the Japanese text, tells which ASCII
// words are typed as they stand.
KeyBounds romajiKeyBounds(QStringView romaji, QStringView sentence = {});

// The bounds of a loaded course: its sentences up to the end marker.
KeyBounds courseKeyBounds(const QuestionList &list);

namespace BuiltInCourses {

// The bounds of the built-in course of that name ("normal", "special", "apply",
// "mania"); std::nullopt for any other name. The server carries the four question files
// the game ships, checks each against the CRC-32 the game fixes for it, and works the
// bounds out once, on first use.
std::optional<KeyBounds> keyBounds(const QString &course);

// Whether every built-in course file was found intact and gave its bounds; the server
// refuses to start without them.
bool ready();

} // namespace BuiltInCourses
