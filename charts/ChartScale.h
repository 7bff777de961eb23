/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartScale.h
// Purpose:     The chart's scale, axes and pixel positions
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/ReadingText.h"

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
inline int ChartPointX(int i, int stepN)
{
    const double q = static_cast<double>(i) / (stepN > 1 ? stepN : 1) * GRID_STEP;
    return AXIS_LEFT + static_cast<int>(q); // q >= 0: the cast truncates
}

/// Pixel line of reading v: (axisBottom - GRID_STEP) - trunc((v - tMin) / stepT * GRID_STEP);
/// on the lowest grid line when stepT is 0. Kept within +-1e6 for absurd readings.
inline int ChartPointY(float v, float tMin, float stepT, int axisBottom)
{
    int offset = 0;
    if (stepT != 0)
    {
        const float difference = v - tMin;
        const double q = static_cast<double>(difference) / static_cast<double>(stepT) * GRID_STEP;
        // Readings far off the scale would overflow a pixel coordinate; NaN counts as 0.
        if (q > 1e6)
            offset = 1000000;
        else if (q < -1e6)
            offset = -1000000;
        else if (q == q)
            offset = static_cast<int>(q); // truncates towards zero
    }
    return (axisBottom - GRID_STEP) - offset;
}

/// ChartPointY of values[0..count) on one scale, into ys: the same pixel lines, worked
/// out in one plain loop that the compiler turns into a few readings at a time.
void ChartPointYsOf(const float* values, int count, float tMin, float stepT, int axisBottom, int* ys);

/// The chart row drawn nearest to pixel column x, within 0..rowCount-1.
int ChartRowAtX(int x, int stepN, int rowCount);
