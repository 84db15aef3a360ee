#pragma once

#include "registration/submission.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// Reading the registration request's query. The game does not escape its values, so a
// nickname or a comment may hold "&", "=" or "+": the fourteen keys come in a fixed
// order, and each value runs up to the first "&Key=" of the key that follows it (a
// nickname "x&HiScore=1" stays whole; a comment holding "&HiScore=" is cut there, and
// what follows is then no HiScore, so the query is refused rather than misread).
// Percent-escapes are decoded to bytes, and the bytes are read as Shift-JIS; "+" is
// a plus sign, never a space. Numbers are plain decimals as the game writes them.
namespace RegistrationQuery {

struct Parsed
{
    std::optional<Submission> submission;
    QString error; // what is wrong, for the player; empty when parsed
};

// The query is the part of the request target after "?", as it arrived.
Parsed parse(QByteArrayView rawQuery);

} // namespace RegistrationQuery
