/*
 * Keeps each course's best points per nickname in a hash and all of those bests in an ascending
 * list. A place is then one plus the number of bests above the points. placeCommitted() places a
 * batch in order, each result against the bests before it.
 */
#include "store/bestpoints.h"

#include <algorithm>
#include <iterator>

void BestPoints::set(const QString &course, const QString &name, double point)
{
    Course &c = m_courses[course];
    const auto existing = c.best.find(name);
    if (existing != c.best.end()) {
        // The list holds one entry per nickname, so the old best is found by binary search and
        // removed before the new value is inserted.
        const auto old = std::lower_bound(c.points.begin(), c.points.end(), existing.value());
        if (old != c.points.end() && *old == existing.value())
            c.points.erase(old);
        existing.value() = point;
    } else {
        c.best.insert(name, point);
    }
    c.points.insert(std::upper_bound(c.points.begin(), c.points.end(), point), point);
}

void BestPoints::offer(const QString &course, const QString &name, double point)
{
    const auto c = m_courses.constFind(course);
    if (c != m_courses.constEnd()) {
        const auto existing = c->best.constFind(name);
        if (existing != c->best.constEnd() && existing.value() >= point)
            return;
    }
    set(course, name, point);
}

int BestPoints::place(const QString &course, const QString &name, double point) const
{
    const auto c = m_courses.constFind(course);
    if (c == m_courses.constEnd())
        return 1;
    // Only bests strictly above the points count as ahead, so ties share a place. With bests 50,
    // 70, 90, the points 70 give 1 + 1, which is place 2.
    const auto higher = std::distance(std::upper_bound(c->points.begin(), c->points.end(), point), c->points.end());
    const auto own = c->best.constFind(name);
    // The nickname's own better best is not counted against it. If that 90 is its own best, the
    // place is 1.
    const bool ownIsHigher = own != c->best.constEnd() && own.value() > point;
    return 1 + int(higher) - (ownIsHigher ? 1 : 0);
}

std::vector<int> BestPoints::placeCommitted(std::span<const ReceivedResult *const> batch)
{
    std::vector<int> places;
    places.reserve(batch.size());
    for (const ReceivedResult *registration : batch) {
        const Submission &s = registration->submission;
        // A held result takes place 0 and leaves the bests unchanged.
        if (registration->verdict == Verdict::Held) {
            places.push_back(0);
            continue;
        }
        // The result is placed before its points are offered, so it is never counted against
        // itself.
        places.push_back(place(s.course, s.name, s.point));
        offer(s.course, s.name, s.point);
    }
    return places;
}
