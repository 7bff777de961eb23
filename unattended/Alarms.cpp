/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/Alarms.cpp
// Purpose:     Temperature alarms: limits per thermometer, their crossings by live
//              readings, and the texts of the events file and the status bar
/////////////////////////////////////////////////////////////////////////////

#include "unattended/Alarms.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/LoggerText.h"
#include "text/ReadingText.h"
#include "unattended/Recording.h"

namespace
{
// Differences finer than this count as none. A limit, the hysteresis and a reading are
// each the double nearest their decimal text, and a difference of two of them can come out
// a hair off the decimal one (0.3 - 0.1 is 0.19999999999999998): a reading exactly the
// hysteresis inside its limit must still end the alarm. Nobody types a billionth of a degree.
constexpr double NEGLIGIBLE = 1e-9;

/// "31.2", "21.37", "30.0": the reading's own decimals (up to two), at least one.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string out = text;
    while (out.size() > 1 && out.back() == '0' && out[out.size() - 2] != '.')
        out.pop_back();
    return out;
}

const char* SideSign(AlarmSide side)
{
    return side == AlarmSide::Low ? "<" : ">";
}

/// A number as typed ("," taken for "."), within what a thermometer can mean.
bool ParseNumberText(const std::string& text, double& value)
{
    std::string number(Trim(text));
    for (char& c : number)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    value = std::strtod(number.c_str(), &end);
    return !number.empty() && end == number.c_str() + number.size() && std::isfinite(value) && value >= -300 &&
           value <= 1000;
}

/// The alarm on `side` has come back inside its limit by the hysteresis, or lost the limit.
bool BackInside(const SensorLimits& limits, AlarmSide side, double value, double hysteresis)
{
    if (side == AlarmSide::High)
        return !limits.high || *limits.high - value >= hysteresis - NEGLIGIBLE;
    return !limits.low || value - *limits.low >= hysteresis - NEGLIGIBLE;
}
} // namespace

AlarmSide SideOf(const SensorLimits& limits, double value)
{
    if (limits.low && value < *limits.low)
        return AlarmSide::Low;
    if (limits.high && value > *limits.high)
        return AlarmSide::High;
    return AlarmSide::None;
}

bool ParseLimitText(const std::string& text, std::optional<double>& limit)
{
    if (Trim(text).empty())
    {
        limit.reset();
        return true;
    }
    double value = 0;
    if (!ParseNumberText(text, value))
        return false;
    limit = value;
    return true;
}

std::string LimitText(const std::optional<double>& limit)
{
    if (!limit)
        return std::string();
    char text[400];
    // Shortest digits that read back as the same double: what was typed, less any
    // trailing zeros. "-0" is 0.
    const double value = *limit == 0 ? 0.0 : *limit;
    const std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string out(text, done.ptr);
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

bool ParseHysteresisText(const std::string& text, double& hysteresis)
{
    double value = 0;
    if (!ParseNumberText(text, value) || value < 0)
        return false;
    hysteresis = value;
    return true;
}

bool HysteresisFits(const SensorLimits& limits, double hysteresis)
{
    return !limits.low || !limits.high || hysteresis < *limits.high - *limits.low - NEGLIGIBLE;
}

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
    const std::optional<double> value = ParseReadingExact(text.substr(keyAt[static_cast<std::size_t>(s)] + 3));
    return value && SideOf(own, *value) != AlarmSide::None;
}

std::vector<AlarmEvent> AlarmTracker::Feed(const AlarmReadings& readings, const ChartLimitSet& limits,
                                           double hysteresis)
{
    std::vector<AlarmEvent> events;
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        const auto i = static_cast<std::size_t>(s);
        if (!readings[i])
            continue;
        const double value = *readings[i];
        const SensorLimits& own = limits[i];
        AlarmSide side = SideOf(own, value);
        Active& active = m_state[i];
        // Inside again, but not yet by the hysteresis: the alarm goes on.
        if (side == AlarmSide::None && active.side != AlarmSide::None &&
            !BackInside(own, active.side, value, hysteresis))
            side = active.side;
        if (side == active.side)
        {
            // The limit may have changed meanwhile; an end names the one in force.
            if (side != AlarmSide::None)
                active.limit = side == AlarmSide::Low ? *own.low : *own.high;
            continue;
        }
        if (active.side != AlarmSide::None)
        {
            const std::optional<double>& limit = active.side == AlarmSide::Low ? own.low : own.high;
            events.push_back({s, false, value, active.side, limit.value_or(active.limit)});
        }
        active.side = side;
        if (side != AlarmSide::None)
        {
            active.limit = side == AlarmSide::Low ? *own.low : *own.high;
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
    char stamp[72]; // room for any int in each field, as GCC's check counts
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return std::string(stamp) + ";T" + std::to_string(event.sensor + 1) + (event.start ? ";start;" : ";koniec;") +
           Number(event.value) + ";" + SideSign(event.side) + ";" + LimitText(event.limit);
}

std::string AlarmStatusText(const std::tm& when, const AlarmEvent& event)
{
    return "ALARM T" + std::to_string(event.sensor + 1) + "=" + Number(event.value) + "C " + SideSign(event.side) +
           " " + LimitText(event.limit) + ", " + ClockText(when);
}
