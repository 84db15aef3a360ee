#pragma once

#include "store/store.h"

#include <QChar>
#include <QList>
#include <QString>

#include <chrono>
#include <cmath>

// What the SQLite and the PostgreSQL store have in common beyond their SQL.

// How long a store waits for its database. A stalled database must not hold the
// server's threads: a read or a commit that takes longer fails, and the page or the
// registration is answered as unavailable.
namespace StoreWaits {
// Opening a connection (PostgreSQL's connect_timeout, in whole seconds).
constexpr std::chrono::seconds kConnect{3};
// One statement on the server (PostgreSQL's statement_timeout), and SQLite's wait for
// another process's lock.
constexpr std::chrono::milliseconds kStatement{3000};
// A read, from its start to its last row; and a writer's wait for the answer to its
// transaction.
constexpr std::chrono::milliseconds kRead{4000};
} // namespace StoreWaits

// Whether both kinds of store can keep a registration exactly as it is: PostgreSQL's
// texts cannot hold the character U+0000, SQLite turns a NaN into NULL, an infinite
// figure would sit above every real result, and a key log is kept up to
// kMaxKeyLogBytes. The stores refuse such a
// registration rather than keep something else.
inline bool isStorable(const ReceivedResult &registration)
{
    const Submission &s = registration.submission;
    if (registration.keyLog.size() > kMaxKeyLogBytes)
        return false;
    for (const QString *text : {&s.name, &s.course, &s.password, &s.comment, &s.version, &registration.clientAddress,
                                &registration.heldReason}) {
        if (text->contains(QChar(u'\0')))
            return false;
    }
    for (const double number : {s.parcent, s.speed, s.time, s.point}) {
        if (!std::isfinite(number))
            return false;
    }
    return true;
}

// Numbers the rows of a ranking that starts at its top, best first. A row's place is
// 1 + the number of nicknames with higher points, the same rule as the place that
// add() answers: equal points share a place, and the place after them is skipped
// (1, 2, 2, 4).
inline void numberPlaces(QList<RankingRow> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool tied = i > 0 && rows[i].best.submission.point == rows[i - 1].best.submission.point;
        rows[i].place = tied ? rows[i - 1].place : int(i + 1);
    }
}
