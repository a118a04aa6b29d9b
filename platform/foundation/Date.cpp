#include "platform/foundation/Date.h"

#include <cmath>
#include <limits>

namespace pf {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecsSinceEpoch = 978307200000LL;

// The dates kept, about ±285,000 years, in milliseconds since the reference date: up to 2^53
// a double holds every millisecond, so that a date read from a file and written again is the
// same number. (Past it, reading and writing drifted by milliseconds at every save.)
constexpr double kLargestMSecs = 9007199254740992.0;

} // namespace

QDateTime Date::referenceDate()
{
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecsSinceEpoch, Qt::UTC);
}

double Date::timeIntervalSinceReferenceDate(const QDateTime& date)
{
    if (!date.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return double(date.toMSecsSinceEpoch() - kReferenceDateMSecsSinceEpoch) / 1000.0;
}

QDateTime Date::fromTimeIntervalSinceReferenceDate(double seconds)
{
    const double msecs = std::round(seconds * 1000.0);
    if (!std::isfinite(msecs) || std::fabs(msecs) > kLargestMSecs)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs) + kReferenceDateMSecsSinceEpoch, Qt::UTC);
}

QDateTime Date::now()
{
    return QDateTime::currentDateTimeUtc();
}

double Date::timeIntervalSinceReferenceDateNow()
{
    return double(QDateTime::currentMSecsSinceEpoch() - kReferenceDateMSecsSinceEpoch) / 1000.0;
}

} // namespace pf
