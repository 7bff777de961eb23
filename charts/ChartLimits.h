/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartLimits.h
// Purpose:     The alarm limits the chart draws over its lines
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <optional>

#include "text/ReadingText.h"

/// One thermometer's alarm limits in °C; either may be absent. Doubles: a limit keeps the
/// decimals it was typed with, and the alarms compare readings with it at that precision.
struct SensorLimits
{
    std::optional<double> low;
    std::optional<double> high;
    bool operator==(const SensorLimits& other) const { return low == other.low && high == other.high; }
    bool operator!=(const SensorLimits& other) const { return !(*this == other); }
};

/// Limits of the eight thermometers, index s for thermometer s+1.
using ChartLimitSet = std::array<SensorLimits, SENSOR_COUNT>;

/// The limits the chart draws: all absent until the alarm code sets them. A shown line's
/// limits are drawn as thin dashed lines in its colour where they fall inside the scale;
/// they never widen it.
const ChartLimitSet& ChartLimits();

/// For the alarm code, whenever the limits change: the chart takes them over and, when
/// they differ from the ones it has, draws itself again.
void SetChartLimits(const ChartLimitSet& limits);

/// Counts the changes of the limits, so that a kept picture knows when it is stale.
unsigned ChartLimitsVersion();
