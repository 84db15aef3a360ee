#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the game reads from the ranking server's answer to its request: the place the
// result took in its course's ranking, or why the server refused the result. The server
// marks them in the page's head with <meta name="sorakey-place" content="3"> and
// <meta name="sorakey-refusal" content="...">; the page's own text is for the player
// who opens the answer in a browser. A server without the marks answers neither.
namespace RankingAnswer {

inline constexpr char kPlaceMeta[] = "sorakey-place";
inline constexpr char kRefusalMeta[] = "sorakey-refusal";
// The most characters of a reason the game shows: a longer one is cut and ends in "…".
inline constexpr qsizetype kLongestRefusal = 120;

// The place that answer marks, a whole number from 1 up; std::nullopt when it marks
// none or something else.
std::optional<int> place(const QByteArray &answer);

// The reason that answer (a Shift-JIS page) marks, as plain text on one line: character
// references resolved, control characters and runs of white space made single spaces,
// at most kLongestRefusal characters. std::nullopt when it marks none or an empty one.
std::optional<QString> refusal(const QByteArray &answer);

// "ノーマルコースで 1 位です": the place in the ranking of the course of that name.
QString placeText(const QString &course, int place);

} // namespace RankingAnswer
