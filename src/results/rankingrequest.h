#pragma once

#include "common/globals.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The request that reports a finished course to the ranking server: one GET of the
// server's registration script with fourteen query fields in a fixed order.
namespace RankingRequest {

inline const QString kScriptPath = QStringLiteral("/cgi-bin/senddata/senddata.cgi");

// An empty comment is sent as a single space, and strComment keeps that space until
// the player enters another comment.
void prepareComment(Globals &g);

// The request address for the course results in g, as text: the ranking server, the
// script path and the fields Name, Cource, AllType, TrueType, DiffType, Parcent, Speed,
// Time, Point, Password, Comment, HiScore, TimeChk and Version. Time and Password are
// those of the result text (the clock the evaluation read), not of the clock running on
// behind the result screen. The values go in as they are, without escaping. std::nullopt when the results form no check code; such
// a result must not be registered.
std::optional<QString> address(const Globals &g, bool newPersonalBest);

// The address as it travels: Shift-JIS bytes, with the bytes that cannot stand in an
// address percent-encoded (control bytes, space, '"', '#', '%', '<', '>', '\', '^',
// '`', '{', '|', '}', every byte from 0x80 up, and every '?' after the first, which
// opens the query), so that the server receives each value's Shift-JIS text whole. A
// character without a Shift-JIS form is sent as "?".
QByteArray transportForm(const QString &address);

} // namespace RankingRequest
