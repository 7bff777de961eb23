/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartTime.cpp
// Purpose:     Times of day of the "Time:" cells, and the rows' places on a time axis
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartTime.h"

#include <cmath>
#include <cstdio>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Two digits at text[at], or none.
std::optional<int> TwoDigits(std::string_view text, std::size_t at)
{
    // at + 2 > size is tested first, so text[at + 1] is never read past the end.
    if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1]))
        return std::nullopt;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

} // namespace

std::optional<int> ParseTimeOfDayAfterKey(std::string_view rest)
{
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
        ++i;
    int hours = 0;
    const std::size_t hoursStart = i;
    // Reads one or two hour digits, so "7:05:09" and "07:05:09" both parse. A third digit stops
    // the loop and then fails the ':' test.
    while (i < rest.size() && IsDigit(rest[i]) && i - hoursStart < 2)
        hours = hours * 10 + (rest[i++] - '0');
    if (i == hoursStart || i >= rest.size() || rest[i] != ':')
        return std::nullopt;
    const std::optional<int> minutes = TwoDigits(rest, i + 1);
    // i is the first ':', so the second ':' must sit at i + 3, after the two minute digits.
    if (!minutes || i + 3 >= rest.size() || rest[i + 3] != ':')
        return std::nullopt;
    const std::optional<int> seconds = TwoDigits(rest, i + 4);
    // A third digit would make it some other number.
    if (!seconds || (i + 6 < rest.size() && IsDigit(rest[i + 6])))
        return std::nullopt;
    // Range check: "24:00:00" and "12:60:00" both give no time.
    if (hours > 23 || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    // "7:05:09" gives 7*3600 + 5*60 + 9 = 25509 seconds.
    return hours * 3600 + *minutes * 60 + *seconds;
}

std::optional<int> ParseTimeOfDay(std::string_view text)
{
    constexpr std::string_view KEY = "Time:";
    // Only the first "Time:" counts: if the text after it is malformed, there is no time even when
    // a later "Time:" would parse.
    const std::size_t at = text.find(KEY);
    if (at == std::string_view::npos)
        return std::nullopt;
    return ParseTimeOfDayAfterKey(text.substr(at + KEY.size()));
}

std::string FormatTimeOfDay(double seconds, bool withSeconds)
{
    // Rounds to the nearest second, then wraps into one day. 90061.4 becomes 90061, which is 3661
    // after the modulo and shows as 01:01:01. A negative -1 becomes 86399, shown as 23:59:59.
    long long whole = static_cast<long long>(std::floor(seconds + 0.5));
    whole %= DAY_SECONDS;
    if (whole < 0)
        whole += DAY_SECONDS;
    // whole stays within 0..86399, so "hh:mm:ss" and its terminator always fit in 16 chars.
    char text[16];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 3600, whole / 60 % 60);
    return text;
}

std::vector<double> TimeAxisPositions(const std::vector<int>& timesOfDay)
{
    const std::size_t n = timesOfDay.size();
    std::vector<double> positions(n, 0.0);
    long long day = 0;
    int previous = -1;
    std::size_t lastTimed = n; // none yet
    for (std::size_t i = 0; i < n; ++i)
    {
        const int t = timesOfDay[i];
        // Rows without a readable time keep 0 here and are filled in from their timed neighbours
        // below.
        if (t < 0)
            continue;
        // Each backward step counts as exactly one midnight. 86000 followed by 100 puts the second
        // row at 86400 + 100 = 86500.
        if (previous >= 0 && t < previous)
            ++day; // the clock went back: midnight passed
        previous = t;
        positions[i] = static_cast<double>(day) * DAY_SECONDS + t;
        // At the first timed row, every row before it is placed at that row's position.
        if (lastTimed == n)
        {
            for (std::size_t j = 0; j < i; ++j)
                positions[j] = positions[i];
        }
        else if (i - lastTimed > 1)
        {
            // Rows between two timed ones get equal steps. Timed rows at 100 and 400 with two rows
            // between give those rows 200 and 300.
            const double from = positions[lastTimed];
            const double step = (positions[i] - from) / static_cast<double>(i - lastTimed);
            for (std::size_t j = lastTimed + 1; j < i; ++j)
                positions[j] = from + step * static_cast<double>(j - lastTimed);
        }
        lastTimed = i;
    }
    // Rows after the last timed one stand at it. With no timed row at all, every position stays 0.
    if (lastTimed != n)
        for (std::size_t j = lastTimed + 1; j < n; ++j)
            positions[j] = positions[lastTimed];
    return positions;
}
