#pragma once

#include "registration/submission.h"

#include <QHash>
#include <QString>

#include <span>
#include <vector>

// The writer's copy of best_results: each nickname's best points per course, with the
// points of each course also kept sorted, so that the number of nicknames above some
// points takes a binary search instead of a walk over every nickname above. The writer
// brings it up to date from the database at the start of each transaction (the rows
// that other servers changed since) and adds its own registrations once they have
// committed. Used by the writer thread only.
class BestPoints
{
public:
    // Takes the nickname's best as the database has it.
    void set(const QString &course, const QString &name, double point);
    // Counts a result that has been stored: it becomes the nickname's best when higher.
    void offer(const QString &course, const QString &name, double point);
    // The place of a result: 1 + the number of other nicknames of the course whose best
    // is higher.
    int place(const QString &course, const QString &name, double point) const;
    // The places of a batch that has just committed, in the order stored (each counts
    // the batch's earlier registrations), which it then offers; 0 for a held one,
    // which is neither ranked nor offered.
    std::vector<int> placeCommitted(std::span<const ReceivedResult *const> batch);

private:
    struct Course
    {
        QHash<QString, double> best;
        std::vector<double> points; // the bests, ascending
    };

    QHash<QString, Course> m_courses;
};
