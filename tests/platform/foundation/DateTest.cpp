/*
 * Checks pf::Date's conversion between QDateTime and seconds counted from the start of 2001 in
 * UTC. Each interval converts to a date and back, and values no QDateTime can hold give NaN or an
 * invalid date. A second round trip repeats the first exactly, and the current time agrees with
 * Date::now().
 */
#include <gtest/gtest.h>

#include "platform/foundation/Date.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

using pf::Date;

namespace {

// Builds a UTC date so that expected values need no time zone; msec defaults to 0 for whole
// seconds.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

} // namespace

TEST(DateHelpers, ReferenceDateIsStartOf2001InUtc)
{
    EXPECT_EQ(Date::referenceDate(), utc(2001, 1, 1, 0, 0, 0));
    EXPECT_EQ(Date::referenceDate().timeSpec(), Qt::UTC);
}

TEST(DateHelpers, IntervalsConvertBothWays)
{
    // Worked: 1970 lies 31 years before 2001, 8 of them leap years, so 11323 days × 86400 =
    // 978307200 s earlier. 2100-03-01 noon is 36218 days and 12 hours later, since 2100 has no 29
    // February, giving 3129278400. 02:00 at UTC+2 is the reference instant itself, so it maps to
    // 0.
    const struct {
        QDateTime date;
        double seconds;
    } cases[] = {
        {utc(2001, 1, 1, 0, 0, 0), 0.0},
        {utc(2001, 1, 1, 0, 0, 1, 500), 1.5},
        {utc(2000, 12, 31, 23, 59, 59, 250), -0.75},
        {utc(1970, 1, 1, 0, 0, 0), -978307200.0},
        {utc(2100, 3, 1, 12, 0, 0), 3129278400.0},
        {QDateTime(QDate(2001, 1, 1), QTime(2, 0), QTimeZone(7200)), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.date.toString(Qt::ISODateWithMs)));
        EXPECT_DOUBLE_EQ(Date::timeIntervalSinceReferenceDate(c.date), c.seconds);
        const QDateTime back = Date::fromTimeIntervalSinceReferenceDate(c.seconds);
        // QDateTime compares instants, so the UTC result equals the UTC+2 input; the spec is
        // checked separately on the next line.
        EXPECT_EQ(back, c.date);
        EXPECT_EQ(back.timeSpec(), Qt::UTC);
    }
    // QDateTime keeps milliseconds: finer fractions round to the nearest one.
    EXPECT_EQ(Date::fromTimeIntervalSinceReferenceDate(-0.0004), Date::referenceDate());
    EXPECT_EQ(Date::fromTimeIntervalSinceReferenceDate(0.0006), utc(2001, 1, 1, 0, 0, 0, 1));
}

TEST(DateHelpers, ValuesOutsideTheRangeOfDatesAreInvalid)
{
    EXPECT_TRUE(std::isnan(Date::timeIntervalSinceReferenceDate(QDateTime())));
    // -9007199254741.0 lies just past the magnitude of -9007199254740.991, which the next test
    // keeps as valid.
    for (double seconds :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e300, 123456789012345.678, -9007199254741.0}) {
        SCOPED_TRACE(seconds);
        EXPECT_FALSE(Date::fromTimeIntervalSinceReferenceDate(seconds).isValid());
    }
}

// Every date kept comes back as the same number of seconds, so that a file read and written
// again keeps its dates to the bit.
TEST(DateHelpers, DatesKeptConvertBackToTheSameSeconds)
{
    // The first conversion may round the input to whole milliseconds, so the check compares the
    // second round trip with the first rather than with the input.
    for (double seconds : {9007199254740.991, -9007199254740.991, 123456789012.345, 1.0e12 + 0.125}) {
        SCOPED_TRACE(seconds);
        const QDateTime date = Date::fromTimeIntervalSinceReferenceDate(seconds);
        ASSERT_TRUE(date.isValid());
        const double back = Date::timeIntervalSinceReferenceDate(date);
        EXPECT_EQ(Date::timeIntervalSinceReferenceDate(Date::fromTimeIntervalSinceReferenceDate(back)), back);
    }
}

TEST(DateHelpers, NowCountsFromTheReferenceDateToo)
{
    const double before = Date::timeIntervalSinceReferenceDate(Date::now());
    const double now = Date::timeIntervalSinceReferenceDateNow();
    const double after = Date::timeIntervalSinceReferenceDate(Date::now());
    // The three readings are taken in order, so the clock value must lie between the two
    // Date::now() readings.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // Some time after 2026, counted in seconds (not milliseconds, not from 1970).
    EXPECT_GT(now, 7.8e8);
    EXPECT_LT(now, 3e9);
}
