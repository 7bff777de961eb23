/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartScale.h
// Purpose:     Reading thermometer values from cell texts, and the chart's scale
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Marker for "no reading" in tMin and tMax.
constexpr float NO_VALUE = -300.0f;

/// x of the vertical axis and y of its upper end.
constexpr int AXIS_LEFT = 50;
constexpr int AXIS_TOP = 30;
/// Pixels between grid lines, in both directions.
constexpr int GRID_STEP = 50;
/// axisRight = width - AXIS_RIGHT_GAP, axisBottom = height - AXIS_BOTTOM_GAP.
constexpr int AXIS_RIGHT_GAP = 40;
constexpr int AXIS_BOTTOM_GAP = 40;

/// Thermometers of the logger, keys "T1=".."T8=".
constexpr int SENSOR_COUNT = 8;

/// The key of thermometer s+1: "T1=" for s = 0.
std::string SensorKey(int s);

/// The number written after key in text: the text after the first key, white space
/// skipped; a sign moved up to the first digit after it (none: no value); the longest
/// decimal number at the start (a fraction and an exponent included, "." as the point;
/// none: 0). A 0 counts only when the text (after the sign step) begins with the digit 0.
/// Numbers that a 32-bit float cannot hold are no value. No key: no value.
std::optional<float> ParseReading(std::string_view text, std::string_view key);

/// The same for the text just after a key.
std::optional<float> ParseReadingAfterKey(std::string_view rest);

/// Positions of the first "T1=".."T8=" in text; returns a bit per key found (bit s for
/// thermometer s+1). Positions of keys not found are left alone.
unsigned FindSensorKeys(std::string_view text, std::array<std::size_t, SENSOR_COUNT>& positions);

/// Running lowest and highest reading, then rounded out to whole degrees.
struct TemperatureRange
{
    float low = NO_VALUE;
    float high = NO_VALUE;

    void Add(float v)
    {
        if (high == NO_VALUE)
            low = high = v;
        else
        {
            if (v > high)
                high = v;
            if (v < low)
                low = v;
        }
    }
    bool Empty() const { return low == NO_VALUE || high == NO_VALUE; }
    /// floor(low), ceil(high); NO_VALUE stays.
    TemperatureRange Rounded() const;
};

/// Axes and grid of a panel of the given size.
struct ChartGrid
{
    int width = 0;
    int height = 0;
    int axisRight = 0;
    int axisBottom = 0;
    int rowLines = 0; ///< horizontal grid lines
    int colLines = 0; ///< vertical grid lines

    /// Room for the scale: two horizontal lines and one vertical one at least.
    bool HasRoomForScale() const { return rowLines >= 2 && colLines >= 1; }
};
ChartGrid ComputeChartGrid(int width, int height);

/// A label of an axis: the grid line k it stands at, and its text.
struct AxisLabel
{
    int k;
    std::string text;
};

/// Rows between two vertical grid lines, and the row axis's labels.
struct RowAxis
{
    int stepN = 1;
    std::vector<AxisLabel> labels;
};
/// A short table (fewer rows than horizontal lines, and no more rows than vertical lines)
/// gets one row per vertical line with even labels; otherwise stepN = ceil(rows / colLines)
/// with odd labels. Needs colLines >= 1.
RowAxis ComputeRowAxis(int rowLines, int colLines, int rowCount);

/// Degrees between two horizontal grid lines: ceil((tMax - tMin) / (rowLines - 1)).
/// Needs rowLines >= 2.
float ComputeStepT(float tMin, float tMax, int rowLines);

/// Labels of the temperature axis: tMin + k*stepT as "%1.1f" (at most 9 characters) for
/// k = 0, 2, 4, .. below rowLines; only k = 0 when tMin == tMax.
std::vector<AxisLabel> TemperatureLabels(float tMin, float tMax, float stepT, int rowLines);

/// Pixel column of chart row i: AXIS_LEFT + trunc(i / stepN * GRID_STEP).
int ChartPointX(int i, int stepN);
/// Pixel line of reading v: (axisBottom - GRID_STEP) - trunc((v - tMin) / stepT * GRID_STEP);
/// on the lowest grid line when stepT is 0. Kept within +-1e6 for absurd readings.
int ChartPointY(float v, float tMin, float stepT, int axisBottom);
/// The chart row drawn nearest to pixel column x, within 0..rowCount-1.
int ChartRowAtX(int x, int stepN, int rowCount);
