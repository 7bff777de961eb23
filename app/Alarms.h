/////////////////////////////////////////////////////////////////////////////
// Name:        app/Alarms.h
// Purpose:     Temperature alarms: limits per thermometer, their crossings by live
//              readings, and the texts of the events file and the status bar
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/ChartLimits.h"

/// Which limit a reading is beyond.
enum class AlarmSide
{
    None,
    Low,
    High,
};

/// The side of its limits that value is on; None inside them (a limit itself is inside).
AlarmSide SideOf(const SensorLimits& limits, float value);

/// A limit as the user types it: empty (no limit) or a number ("," taken for ".").
/// False for anything else.
bool ParseLimitText(const std::string& text, std::optional<float>& limit);
/// The limit as the dialog and the settings show it: "" or "30.0".
std::string LimitText(const std::optional<float>& limit);

/// A cell outside the limits of the thermometer whose key it holds (the first key).
bool CellOutsideLimits(std::string_view text, const ChartLimitSet& limits);

struct AlarmEvent
{
    int sensor = 0;   ///< 0 for T1
    bool start = true; ///< start or end ("koniec")
    float value = 0;
    AlarmSide side = AlarmSide::High;
    float limit = 0;  ///< the limit crossed (for an end: the one of the alarm's start)
};

/// The alarm state of the eight thermometers, fed with live readings one record at a time.
class AlarmTracker
{
public:
    /// A record's readings (none: unreadable or marked: changes nothing); returns the
    /// starts and ends they cause, in thermometer order.
    std::vector<AlarmEvent> Feed(const std::array<std::optional<float>, SENSOR_COUNT>& readings,
                                 const ChartLimitSet& limits);
    AlarmSide State(int s) const { return m_state[static_cast<std::size_t>(s)].side; }
    bool Any() const;
    void Reset() { m_state = {}; }

private:
    struct Active
    {
        AlarmSide side = AlarmSide::None;
        float limit = 0;
    };
    std::array<Active, SENSOR_COUNT> m_state{};
};

/// A line of "termowid_alarmy.txt", without its line end:
/// "YYYY-MM-DD hh:mm:ss;T3;start;31.2;>;30.0" (or "koniec").
std::string AlarmEventLine(const std::tm& when, const AlarmEvent& event);
/// The status bar's text of an alarm start: "ALARM T3=31.2C > 30.0, 12:03:04".
std::string AlarmStatusText(const std::tm& when, const AlarmEvent& event);
