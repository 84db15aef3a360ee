/*
 * Turns epoch milliseconds into local wall-clock parts and date texts. offsetAt() first looks for
 * a cached stretch that holds the moment. Otherwise it asks QTimeZone once and stores the offset
 * together with the transitions around the moment. parts() adds that offset and splits the local
 * milliseconds into a Julian day and minutes of the day, which the three text functions format.
 * ofServer() keeps one instance per thread and replaces it after a minute.
 */
#include "pages/localtime.h"

#include <QDate>
#include <QDateTime>

#include <chrono>
#include <limits>
#include <memory>

namespace {

constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;
// Julian day number of 1970-01-01.
constexpr qint64 kUnixEpochJulianDay = 2440588;

// The millisecond a transition takes effect, or the given end when there is none.
qint64 transitionMs(const QTimeZone::OffsetData &transition, qint64 none)
{
    // An invalid atUtc means there is no transition in that direction, so the stretch stays open
    // to the given end.
    return transition.atUtc.isValid() ? transition.atUtc.toMSecsSinceEpoch() : none;
}

} // namespace

LocalTime::LocalTime(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

int LocalTime::offsetAt(qint64 ms)
{
    // A linear scan; the list grows by one entry only for each stretch a lookup meets.
    for (const Stretch &stretch : m_stretches) {
        if (ms >= stretch.from && ms < stretch.until)
            return stretch.offsetSeconds;
    }
    ++m_lookups;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    // An invalid zone counts as offset 0 for all time; the stretch keeps its full range.
    Stretch stretch{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                    m_zone.isValid() ? m_zone.offsetFromUtc(at) : 0};
    if (m_zone.isValid() && m_zone.hasTransitions()) {
        // previousTransition() is strictly before its argument: one millisecond later
        // finds a transition at ms itself.
        stretch.from = transitionMs(m_zone.previousTransition(at.addMSecs(1)), stretch.from);
        // nextTransition() looks after at, matching until as the first millisecond that no longer
        // holds.
        stretch.until = transitionMs(m_zone.nextTransition(at), stretch.until);
    }
    m_stretches.push_back(stretch);
    return stretch.offsetSeconds;
}

LocalTime::Parts LocalTime::parts(qint64 ms)
{
    const qint64 local = ms + qint64(offsetAt(ms)) * 1000;
    // Floor division: times before 1970 fall on the day before.
    qint64 days = local / kMsPerDay;
    qint64 inDay = local % kMsPerDay;
    if (inDay < 0) {
        inDay += kMsPerDay;
        --days;
    }
    const QDate date = QDate::fromJulianDay(kUnixEpochJulianDay + days);
    // Seconds and milliseconds are dropped, not rounded.
    const int minutes = int(inDay / 60000);
    return {date.year(), date.month(), date.day(), minutes / 60, minutes % 60};
}

QString LocalTime::date(qint64 ms)
{
    const Parts p = parts(ms);
    return QString::asprintf("%04d/%02d/%02d", p.year, p.month, p.day);
}

QString LocalTime::dateTime(qint64 ms)
{
    const Parts p = parts(ms);
    return QString::asprintf("%04d/%02d/%02d %02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
}

QString LocalTime::dateCell(qint64 ms)
{
    const Parts p = parts(ms);
    return QString::asprintf("<span class=\"year\">%04d/</span>%02d/%02d<span class=\"time\"> %02d:%02d</span>",
                             p.year, p.month, p.day, p.hour, p.minute);
}

LocalTime &LocalTime::ofServer()
{
    using Clock = std::chrono::steady_clock;
    // thread_local gives each thread its own instance without locking. A later call on the same
    // thread after a minute replaces the object, so the returned reference must not be kept across
    // calls.
    thread_local std::unique_ptr<LocalTime> zone;
    thread_local Clock::time_point madeAt;
    const Clock::time_point now = Clock::now();
    // steady_clock measures the minute, so changes to the wall clock do not affect the renewal.
    if (!zone || now - madeAt >= std::chrono::minutes(1)) {
        zone = std::make_unique<LocalTime>(QTimeZone::systemTimeZone());
        madeAt = now;
    }
    return *zone;
}
