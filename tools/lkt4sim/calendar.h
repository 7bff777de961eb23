// Name:        calendar.h
// Purpose:     Civil date arithmetic and the logger's real-time clock
// ============================================================================

#pragma once

#include <cstdint>
#include <string>

namespace lkt4sim
{

/// Monotonic time of the driver in microseconds; the device logic never reads a clock itself.
using Micros = std::int64_t;

constexpr Micros kMicrosPerSecond = 1000000;

/// A local date and time as the logger's clock holds it (no time zone, no DST).
struct CivilTime
{
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

/// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day);

/// Seconds since 1970-01-01 00:00:00 of a civil time, counted without time zone.
std::int64_t ToSeconds(const CivilTime& t);
CivilTime FromSeconds(std::int64_t seconds);

/// Weekday of a day count, 1 = Monday .. 7 = Sunday.
int WeekdayOfDays(std::int64_t days);

int DaysInMonth(int year, int month);

/// "HH:MM:SS"
std::string FormatClockTime(std::int64_t seconds);
/// "YYYY-MM-DD-W"
std::string FormatClockDate(std::int64_t seconds, int weekday);
/// Card file stamp "YYMMDD-hhmmss" (13 characters).
std::string FormatStamp(std::int64_t seconds);

/// The battery clock: runs on from whatever was last set. The weekday is a register of its
/// own, as on real RTC chips, so a weekday written out of step with the date stays so.
class DeviceClock
{
public:
    DeviceClock(std::int64_t civilSeconds, Micros now);

    std::int64_t Seconds(Micros now) const;
    int Weekday(Micros now) const;

    void SetTime(int hour, int minute, int second, Micros now);
    void SetDate(int year, int month, int day, int weekday, Micros now);

private:
    Micros Civil(Micros now) const { return m_base + (now - m_ref); }

    Micros m_base;          ///< civil time in µs at m_ref
    Micros m_ref;
    int m_weekdayShift = 0; ///< written weekday minus the date's own weekday, mod 7
};

} // namespace lkt4sim
