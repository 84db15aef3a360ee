#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the game reads from the ranking server's answer to its request: the place the
// result took in its course's ranking. The server marks it in the page's head with
// <meta name="sorakey-place" content="3">; the page's own text is for the player who
// opens the saved answer. A server without the mark answers no place.
namespace RankingAnswer {

inline constexpr char kPlaceMeta[] = "sorakey-place";

// The place that answer marks, a whole number from 1 up; std::nullopt when it marks
// none or something else.
std::optional<int> place(const QByteArray &answer);

// "ノーマルコースで 1 位です": the place in the ranking of the course of that name.
QString placeText(const QString &course, int place);

} // namespace RankingAnswer
