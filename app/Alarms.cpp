/////////////////////////////////////////////////////////////////////////////
// Name:        app/Alarms.cpp
// Purpose:     Temperature alarms: limits per thermometer, their crossings by live
//              readings, and the texts of the events file and the status bar
/////////////////////////////////////////////////////////////////////////////

#include "app/Alarms.h"

#include <cmath>
#include <cstdio>

#include "app/LoggerText.h"
#include "measure/Recording.h"

namespace
{
/// "31.2", "21.37", "30.0": the reading's own decimals (up to two), at least one.
std::string Number(float value)
{
    // Prints with two decimals, then drops trailing zeros while the character before is not '.'.
    // For example, "30.00" becomes "30.0", and "31.20" becomes "31.2".
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string out = text;
    while (out.size() > 1 && out.back() == '0' && out[out.size() - 2] != '.')
        out.pop_back();
    return out;
}

const char* SideSign(AlarmSide side)
{
    // Any side other than Low, None included, gives ">".
    return side == AlarmSide::Low ? "<" : ">";
}
} // namespace

// A missing limit never triggers. The low limit is checked first. With low 20, the value 20 gives
// None, and 19.9 gives Low.
AlarmSide SideOf(const SensorLimits& limits, float value)
{
    if (limits.low && value < *limits.low)
        return AlarmSide::Low;
    if (limits.high && value > *limits.high)
        return AlarmSide::High;
    return AlarmSide::None;
}

bool ParseLimitText(const std::string& text, std::optional<float>& limit)
{
    std::string number(Trim(text));
    if (number.empty())
    {
        limit.reset();
        return true;
    }
    // Accepts a decimal comma, so "30,5" reads as 30.5.
    for (char& c : number)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The whole text must be consumed, so "30x" fails. Infinities, NaN and values outside
    // -300..1000 are rejected, while "1e3" passes as 1000.
    if (end != number.c_str() + number.size() || !std::isfinite(value) || value < -300 || value > 1000)
        return false;
    limit = static_cast<float>(value);
    return true;
}

std::string LimitText(const std::optional<float>& limit)
{
    return limit ? Number(*limit) : std::string();
}

// Uses the lowest-numbered thermometer key found in the cell. A cell without keys, without limits
// for that thermometer, or with an unreadable value is not highlighted.
bool CellOutsideLimits(std::string_view text, const ChartLimitSet& limits)
{
    std::array<std::size_t, SENSOR_COUNT> keyAt{};
    const unsigned keys = FindSensorKeys(text, keyAt);
    if (!keys)
        return false;
    const int s = __builtin_ctz(keys);
    const SensorLimits& own = limits[static_cast<std::size_t>(s)];
    if (!own.low && !own.high)
        return false;
    const std::optional<float> value = ParseReadingAfterKey(text.substr(keyAt[static_cast<std::size_t>(s)] + 3));
    return value && SideOf(own, *value) != AlarmSide::None;
}

// For each thermometer with a reading, a change of side first ends the old alarm, then starts the
// new one. For example, with limits 20..30, a High state and a reading of 15 gives end(High, 30),
// then start(Low, 20).
std::vector<AlarmEvent> AlarmTracker::Feed(const std::array<std::optional<float>, SENSOR_COUNT>& readings,
                                           const ChartLimitSet& limits)
{
    std::vector<AlarmEvent> events;
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        const auto i = static_cast<std::size_t>(s);
        if (!readings[i])
            continue;
        const float value = *readings[i];
        const AlarmSide side = SideOf(limits[i], value);
        Active& active = m_state[i];
        if (side == active.side)
            continue;
        if (active.side != AlarmSide::None)
            events.push_back({s, false, value, active.side, active.limit});
        active.side = side;
        if (side != AlarmSide::None)
        {
            // The dereference holds because SideOf returns a side only when that limit exists. The
            // stored limit lets the end event report the limit of the start, even after the limits
            // change.
            active.limit = side == AlarmSide::Low ? *limits[i].low : *limits[i].high;
            events.push_back({s, true, value, side, active.limit});
        }
    }
    return events;
}

bool AlarmTracker::Any() const
{
    for (const Active& active : m_state)
        if (active.side != AlarmSide::None)
            return true;
    return false;
}

std::string AlarmEventLine(const std::tm& when, const AlarmEvent& event)
{
    char stamp[32];
    // tm keeps years from 1900 and months from 0, hence the two offsets.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return std::string(stamp) + ";T" + std::to_string(event.sensor + 1) + (event.start ? ";start;" : ";koniec;") +
           Number(event.value) + ";" + SideSign(event.side) + ";" + Number(event.limit);
}

std::string AlarmStatusText(const std::tm& when, const AlarmEvent& event)
{
    return "ALARM T" + std::to_string(event.sensor + 1) + "=" + Number(event.value) + "C " + SideSign(event.side) +
           " " + Number(event.limit) + ", " + ClockText(when);
}
