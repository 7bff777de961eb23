// Name:        calendar.cpp
// Purpose:     Civil date arithmetic and the logger's real-time clock
// ============================================================================

#include "tools/lkt4sim/calendar.h"

#include <cstdio>

namespace lkt4sim
{

namespace
{

// Division that rounds toward minus infinity, where C++ truncates toward zero: FloorDiv(-1, 86400)
// gives 0 less 1, so -1, since the remainder is nonzero and the signs differ.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

// Howard Hinnant's days_from_civil: exact for every Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    // The year is taken to start in March so that a leap day falls at its end; January and
    // February count in the year before. Example: 2000-03-01 gives era 5, yoe 0, doy 0, so 730485
    // - 719468 = 11017, which is 10957 for 2000-01-01 plus 60.
    const std::int64_t y = year - (month <= 2);
    // FloorDiv keeps years before year 0 in the right 400-year era, each of 146097 days.
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0.
    return era * 146097 + doe - 719468;
}

std::int64_t ToSeconds(const CivilTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime FromSeconds(std::int64_t seconds)
{
    // Floor division keeps rest within 0..86399 before 1970: seconds -1 gives day -1 and rest
    // 86399, that is 1969-12-31 23:59:59.
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t rest = seconds - days * 86400;

    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;

    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp 10 and 11 are January and February, which belong to the
    // following year; the next line adds that year.
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

// Adding 7 keeps the remainder non-negative for days before 1970, and adding 3 maps day 0 to 4,
// Thursday; day -1 gives 3, Wednesday.
int WeekdayOfDays(std::int64_t days)
{
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Adds one day for February in a leap year; a month outside 1..12 has already returned 0.
    return kDays[month - 1] + (month == 2 && leap);
}

std::string FormatClockTime(std::int64_t seconds)
{
    const CivilTime t = FromSeconds(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string FormatClockDate(std::int64_t seconds, int weekday)
{
    const CivilTime t = FromSeconds(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%d", t.year, t.month, t.day, weekday);
    return buf;
}

std::string FormatStamp(std::int64_t seconds)
{
    const CivilTime t = FromSeconds(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d-%02d%02d%02d",
                  t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// ----------------------------------------------------------------------------
// DeviceClock
// ----------------------------------------------------------------------------

DeviceClock::DeviceClock(std::int64_t civilSeconds, Micros now)
    : m_base(civilSeconds * kMicrosPerSecond), m_ref(now)
{
}

std::int64_t DeviceClock::Seconds(Micros now) const
{
    // Rounds down, so a clock set before 1970 still falls on whole past seconds.
    return FloorDiv(Civil(now), kMicrosPerSecond);
}

int DeviceClock::Weekday(Micros now) const
{
    const int own = WeekdayOfDays(FloorDiv(Seconds(now), 86400));
    // Adds the stored shift to the date's own weekday: own 7 with shift 2 gives (6 + 2) % 7 + 1 =
    // 2.
    return (own - 1 + m_weekdayShift) % 7 + 1;
}

void DeviceClock::SetTime(int hour, int minute, int second, Micros now)
{
    // Keeps the current day and replaces only the time of day; m_ref moves to now so that the
    // clock runs on from the value just set.
    const std::int64_t day = FloorDiv(Seconds(now), 86400);
    m_base = (day * 86400 + hour * 3600 + minute * 60 + second) * kMicrosPerSecond;
    m_ref = now;
}

void DeviceClock::SetDate(int year, int month, int day, int weekday, Micros now)
{
    const Micros civil = Civil(now);
    // The running time of day, microseconds included, is kept across the date change.
    const Micros timeOfDay = civil - FloorDiv(civil, 86400 * kMicrosPerSecond) * 86400 * kMicrosPerSecond;
    const std::int64_t days = DaysFromCivil(year, month, day);
    m_base = days * 86400 * kMicrosPerSecond + timeOfDay;
    m_ref = now;
    // The double modulo keeps the shift in 0..6: weekday 1 written on a Thursday gives (-3 % 7 +
    // 7) % 7 = 4, and Weekday then returns 1 again.
    m_weekdayShift = ((weekday - WeekdayOfDays(days)) % 7 + 7) % 7;
}

} // namespace lkt4sim
