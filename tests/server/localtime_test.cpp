#include "pages/localtime.h"

#include "casename.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// What a zone look-up per time gives: the reference the offsets must agree with.
QString lookedUp(const QTimeZone &zone, qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toTimeZone(zone).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

qint64 utcMs(const char *isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

struct ZoneCase
{
    const char *name;
    const char *zone;
    const char *utc; // ISO 8601 in UTC
    const char *shown;
};

class LocalTimeOf : public testing::TestWithParam<ZoneCase>
{
};

TEST_P(LocalTimeOf, ShowsTheZonesTime)
{
    const ZoneCase &c = GetParam();
    const QTimeZone zone(QByteArray(c.zone));
    ASSERT_TRUE(zone.isValid()) << c.zone;
    LocalTime local(zone);
    const qint64 ms = utcMs(c.utc);
    EXPECT_EQ(local.dateTime(ms), QString::fromLatin1(c.shown));
    EXPECT_EQ(local.dateTime(ms), lookedUp(zone, ms));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalTimeOf,
    testing::Values(ZoneCase{"Utc", "UTC", "2025-04-01T12:05:00Z", "2025/04/01 12:05"},
                    ZoneCase{"TokyoNextDay", "Asia/Tokyo", "2025-04-01T15:30:59.999Z", "2025/04/02 00:30"},
                    ZoneCase{"NewYorkDayBefore", "America/New_York", "2025-01-01T03:00:00Z", "2024/12/31 22:00"},
                    // The last minute of winter time and the first of summer time.
                    ZoneCase{"BerlinBeforeSummerTime", "Europe/Berlin", "2025-03-30T00:59:59.999Z", "2025/03/30 01:59"},
                    ZoneCase{"BerlinSummerTime", "Europe/Berlin", "2025-03-30T01:00:00Z", "2025/03/30 03:00"},
                    ZoneCase{"BerlinBackToWinter", "Europe/Berlin", "2025-10-26T01:00:00Z", "2025/10/26 02:00"},
                    ZoneCase{"HalfHourZone", "Asia/Kolkata", "2025-06-01T00:00:00Z", "2025/06/01 05:30"},
                    ZoneCase{"LeapDay", "UTC", "2024-02-29T23:59:00Z", "2024/02/29 23:59"},
                    ZoneCase{"Before1970", "UTC", "1969-12-31T23:59:00Z", "1969/12/31 23:59"}),
    caseName);

TEST(LocalTime, FormatsDateAndCell)
{
    LocalTime local{QTimeZone(QByteArray("Asia/Tokyo"))};
    const qint64 ms = utcMs("2025-04-01T12:05:00Z");
    EXPECT_EQ(local.date(ms), QStringLiteral("2025/04/01"));
    EXPECT_EQ(local.dateCell(ms),
              QStringLiteral("<span class=\"year\">2025/</span>04/01<span class=\"time\"> 21:05</span>"));
}

// A year of times in a zone with summer time, in no order: the same as a look-up per
// time, from one look-up per stretch between transitions.
TEST(LocalTime, LooksTheZoneUpOncePerStretch)
{
    const QTimeZone zone(QByteArray("Europe/Berlin"));
    LocalTime local(zone);
    const qint64 start = utcMs("2025-01-01T00:00:00Z");
    constexpr qint64 kStep = 7 * 3600 * 1000 + 13 * 60 * 1000; // 7 h 13 min
    for (int i = 0; i < 1200; ++i) {
        const qint64 ms = start + ((i * 577) % 1200) * kStep;
        ASSERT_EQ(local.dateTime(ms), lookedUp(zone, ms)) << i;
    }
    EXPECT_EQ(local.lookups(), 3); // winter, summer, winter again

    LocalTime tokyo{QTimeZone(QByteArray("Asia/Tokyo"))};
    for (int i = 0; i < 100; ++i)
        tokyo.dateTime(start + i * kStep * 50);
    EXPECT_EQ(tokyo.lookups(), 1);
}

} // namespace
