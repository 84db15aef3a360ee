#pragma once

#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <vector>

// Times as the pages show them, in a time zone. The zone's offset from UTC holds between
// two of its transitions (for ever in a zone without summer time): it is looked up once
// per such stretch and then added, so that a page of many rows costs no zone look-up per
// row, only arithmetic.
class LocalTime
{
public:
    explicit LocalTime(QTimeZone zone);

    struct Parts
    {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
    };
    Parts parts(qint64 msSinceEpoch);

    // "2025/04/01 21:05"
    QString dateTime(qint64 msSinceEpoch);
    // "2025/04/01"
    QString date(qint64 msSinceEpoch);
    // The same as a table cell's HTML, whose year and time small screens leave out.
    QString dateCell(qint64 msSinceEpoch);

    // Zone look-ups made so far, one per stretch met.
    int lookups() const { return m_lookups; }

    // The server's own zone, for the calling thread: made anew each minute, so that a
    // change of the system's zone shows within a minute.
    static LocalTime &ofServer();

private:
    struct Stretch
    {
        qint64 from;  // the first millisecond the offset holds
        qint64 until; // the first millisecond it no longer holds
        int offsetSeconds;
    };
    int offsetAt(qint64 msSinceEpoch);

    QTimeZone m_zone;
    std::vector<Stretch> m_stretches;
    int m_lookups = 0;
};
