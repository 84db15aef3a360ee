#pragma once

#include "registration/submission.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The manual-registration form: the values of a result screen typed in by hand, read
// into the same submission the game would send.
namespace ManualForm {

enum class Kind { Text, Course, Integer, Decimal, Code, Flag };

struct Field
{
    QString key;   // the form field's name, the request key of the same value
    QString label; // as the game's result text names the value
    QString unit;  // as the result text writes it after the value; also accepted typed in
    Kind kind;
};

// The form's fields in the order it shows them.
const QList<Field> &fields();

struct Read
{
    std::optional<Submission> submission;
    QString problem; // which field is wrong and how, for the player; empty when read
};

// The submission of the form's values: the numbers may be typed in full-width digits and
// followed by their unit, the check code in full-width or lower-case letters. The
// version is this release's and the time-check count 0, as the game would send them.
Read read(const QHash<QString, QString> &values);

} // namespace ManualForm
