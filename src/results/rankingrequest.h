#pragma once

#include "common/globals.h"
#include "evaluation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The request that reports a finished course to the ranking server: one GET of the
// server's registration script with fourteen query fields in a fixed order.
namespace RankingRequest {

inline const QString kScriptPath = QStringLiteral("/cgi-bin/senddata/senddata.cgi");

// An empty comment is sent as a single space, and strComment keeps that space until
// the player enters another comment.
void prepareComment(Globals &g);

// One field of the request: its key and its value as text.
using Field = std::pair<QString, QString>;

// The fields of the result itself, AllType, TrueType, DiffType, Parcent, Speed, Time,
// Point and Password, as the request writes them, for the counters the evaluation read
// and the figures it gave; std::nullopt when they form no check code.
std::optional<QList<Field>> resultFields(const CourseCounters &evaluated, const CourseFigures &figures);

// The fourteen fields of the course results in g, in the request's order, with the
// values of address(); std::nullopt when the results form no check code.
std::optional<QList<Field>> fields(const Globals &g, bool newPersonalBest);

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
