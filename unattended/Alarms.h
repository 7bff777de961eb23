/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/Alarms.h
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
AlarmSide SideOf(const SensorLimits& limits, double value);

/// How far back inside its limit a reading must come before its alarm ends, in °C, until
/// the user sets another.
constexpr double DEFAULT_HYSTERESIS = 0.2;

/// A limit as the user types it: empty (no limit) or a number ("," taken for ".").
/// False for anything else.
bool ParseLimitText(const std::string& text, std::optional<double>& limit);
/// The limit as the dialog and the settings show it: "" or the shortest text that reads
/// back as the same number, with at least one decimal ("30.0", "21.125").
std::string LimitText(const std::optional<double>& limit);
/// A hysteresis as typed: a number ("," taken for "."), zero or more. False for anything
/// else, an empty text too.
bool ParseHysteresisText(const std::string& text, double& hysteresis);
/// The hysteresis leaves room between the two limits: smaller than their distance, or
/// either limit absent. An alarm that ends inside both limits can then never be another.
bool HysteresisFits(const SensorLimits& limits, double hysteresis);

/// A cell outside the limits of the thermometer whose key it holds (the first key).
bool CellOutsideLimits(std::string_view text, const ChartLimitSet& limits);

struct AlarmEvent
{
    int sensor = 0;   ///< 0 for T1
    bool start = true; ///< start or end ("koniec")
    double value = 0;
    AlarmSide side = AlarmSide::High;
    double limit = 0; ///< the limit crossed; for an end the one in force then (the last one if gone)
};

/// A record's readings for the alarms; none: unreadable or marked.
using AlarmReadings = std::array<std::optional<double>, SENSOR_COUNT>;

/// The alarm state of the eight thermometers, fed with live readings one record at a time.
///
/// An alarm starts with a reading beyond a limit and ends only with one back inside by at
/// least the hysteresis (exactly that far ends it), so that a reading flickering at a limit
/// makes one alarm, not one per record. A reading beyond the other limit ends it too and
/// starts that one. Each reading is judged against the limits given with it: limits
/// changed while an alarm runs take effect at the next reading (the alarm goes on while the
/// reading is still beyond the new limit or within the hysteresis of it, and ends once it
/// is not, or once its limit is gone).
class AlarmTracker
{
public:
    /// Returns the starts and ends the readings cause, in thermometer order. A reading
    /// that is none changes nothing.
    std::vector<AlarmEvent> Feed(const AlarmReadings& readings, const ChartLimitSet& limits, double hysteresis);
    AlarmSide State(int s) const { return m_state[static_cast<std::size_t>(s)].side; }
    bool Any() const;
    void Reset() { m_state = {}; }

private:
    struct Active
    {
        AlarmSide side = AlarmSide::None;
        double limit = 0;
    };
    std::array<Active, SENSOR_COUNT> m_state{};
};

/// A line of "termowid_alarmy.txt", without its line end:
/// "YYYY-MM-DD hh:mm:ss;T3;start;31.2;>;30.0" (or "koniec").
std::string AlarmEventLine(const std::tm& when, const AlarmEvent& event);
/// The status bar's text of an alarm start: "ALARM T3=31.2C > 30.0, 12:03:04".
std::string AlarmStatusText(const std::tm& when, const AlarmEvent& event);
