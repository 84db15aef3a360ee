#pragma once

#include "registration/submission.h"

#include <QtGlobal>

// The eighteen columns that hold a registration, the same in the SQLite and the
// PostgreSQL store, and the one order in which both write them; they read them back
// with the registration's id after them. The key log is kept in a table of its own.

// As macros, so that the stores can join them into their statements at compile time.
#define SORAKEY_REGISTRATION_COLUMNS(prefix)                                                                   \
    prefix "received_at_ms, " prefix "client_address, " prefix "name, " prefix "course, " prefix "all_type, " \
    prefix "true_type, " prefix "diff_type, " prefix "parcent, " prefix "speed, " prefix "time, " prefix       \
    "point, " prefix "password, " prefix "comment, " prefix "hi_score, " prefix "time_chk, " prefix "version, " \
    prefix "verdict, " prefix "held_reason"
#define SORAKEY_REGISTRATION_READ_COLUMNS(prefix) SORAKEY_REGISTRATION_COLUMNS(prefix) ", " prefix "id"

constexpr int kRegistrationColumns = 18;


// Hands the fields of a registration to out, column by column in the order above. Out
// has integer(qint64), number(double), text(QString) and flag(bool).
template<typename Out>
void writeRegistration(const ReceivedResult &registration, Out &out)
{
    const Submission &s = registration.submission;
    out.integer(registration.receivedAtMs);
    out.text(registration.clientAddress);
    out.text(s.name);
    out.text(s.course);
    out.integer(s.allType);
    out.integer(s.trueType);
    out.integer(s.diffType);
    out.number(s.parcent);
    out.number(s.speed);
    out.number(s.time);
    out.number(s.point);
    out.text(s.password);
    out.text(s.comment);
    out.flag(s.hiScore);
    out.integer(s.timeChk);
    out.text(s.version);
    out.text(verdictText(registration.verdict));
    out.text(registration.heldReason);
}

// A registration from a row whose first columns are those above, then the id. Row has
// integer(column), number(column), text(column) and flag(column).
template<typename Row>
ReceivedResult readRegistration(const Row &row)
{
    ReceivedResult registration;
    Submission &s = registration.submission;
    registration.receivedAtMs = row.integer(0);
    registration.clientAddress = row.text(1);
    s.name = row.text(2);
    s.course = row.text(3);
    s.allType = int(row.integer(4));
    s.trueType = int(row.integer(5));
    s.diffType = int(row.integer(6));
    s.parcent = row.number(7);
    s.speed = row.number(8);
    s.time = row.number(9);
    s.point = row.number(10);
    s.password = row.text(11);
    s.comment = row.text(12);
    s.hiScore = row.flag(13);
    s.timeChk = int(row.integer(14));
    s.version = row.text(15);
    registration.verdict = verdictOf(row.text(16));
    registration.heldReason = row.text(17);
    registration.id = row.integer(18);
    return registration;
}
