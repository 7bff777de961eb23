/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartScale.cpp
// Purpose:     The chart's scale, axes and pixel positions
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

TemperatureRange TemperatureRange::Rounded() const
{
    // For example, 21.3..24.6 becomes 21..25. A NO_VALUE end is left alone, so an empty range
    // stays empty.
    TemperatureRange rounded = *this;
    if (low != NO_VALUE)
        rounded.low = std::floor(low);
    if (high != NO_VALUE)
        rounded.high = std::ceil(high);
    return rounded;
}

ChartGrid ComputeChartGrid(int width, int height)
{
    ChartGrid grid;
    grid.width = width;
    grid.height = height;
    grid.axisRight = width - AXIS_RIGHT_GAP;
    grid.axisBottom = height - AXIS_BOTTOM_GAP;
    // Counts horizontal lines upward from one step above the bottom axis while they stay more than
    // 15 px below AXIS_TOP. For example, height 400 gives axisBottom 360 and lines at y = 310,
    // 260, 210, 160, 110 and 60, so 6 lines.
    for (int y = grid.axisBottom - GRID_STEP; y > AXIS_TOP + 15; y -= GRID_STEP)
        ++grid.rowLines;
    // For example, width 300 gives axisRight 260 and lines at x = 100 and 150 and 200, so 3 lines.
    for (int x = AXIS_LEFT + GRID_STEP; x < grid.axisRight - 15; x += GRID_STEP)
        ++grid.colLines;
    return grid;
}

RowAxis ComputeRowAxis(int rowLines, int colLines, int rowCount)
{
    RowAxis axis;
    if (colLines < 1)
        return axis;
    // One row per line only while the rows fit the lines; more rows would be drawn
    // beyond the right end of the axis.
    if (rowLines > rowCount && rowCount <= colLines)
    {
        axis.stepN = 1;
        if (colLines > 3)
            for (int k = 2; k < colLines - 1; k += 2)
                axis.labels.push_back({k, std::to_string(k)});
    }
    else
    {
        // For example, 120 rows over 5 lines gives stepN 24, with labels at k = 1 and 3 reading
        // "24" and "72".
        axis.stepN = std::max(1, static_cast<int>(std::ceil(static_cast<double>(rowCount) / colLines)));
        if (colLines > 2)
            for (int k = 1; k < colLines - 1; k += 2)
                axis.labels.push_back({k, std::to_string(static_cast<long long>(axis.stepN) * k)});
    }
    return axis;
}

float ComputeStepT(float tMin, float tMax, int rowLines)
{
    const float range = tMax - tMin;
    // For example, 20..25 over 6 lines gives ceil(1.0) = 1, and 20..27 gives ceil(1.4) = 2.
    return std::ceil(range / static_cast<float>(rowLines - 1));
}

std::vector<AxisLabel> TemperatureLabels(float tMin, float tMax, float stepT, int rowLines)
{
    std::vector<AxisLabel> labels;
    for (int k = 0; k < rowLines; k += 2)
    {
        if (k > 0 && tMax == tMin)
            break;
        const float t = tMin + static_cast<float>(k) * stepT;
        char text[64];
        std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(t));
        // Cuts the label to at most 9 characters.
        text[9] = '\0';
        labels.push_back({k, text});
    }
    return labels;
}

int ChartRowAtX(int x, int stepN, int rowCount)
{
    if (rowCount <= 0)
        return 0;
    // The inverse of ChartPointX, rounded to the nearest row. For example, x = 175 with stepN 2
    // gives round(125 * 2 / 50) = 5.
    const double row = std::round(static_cast<double>(x - AXIS_LEFT) * std::max(stepN, 1) / GRID_STEP);
    return static_cast<int>(std::clamp(row, 0.0, static_cast<double>(rowCount - 1)));
}

void ChartPointYsOf(const float* values, int count, float tMin, float stepT, int axisBottom, int* ys)
{
    const int base = axisBottom - GRID_STEP;
    // With no temperature span, every point sits on the lowest grid line.
    if (stepT == 0)
    {
        std::fill(ys, ys + count, base);
        return;
    }
    // ChartPointY's steps, with its branches as selections.
    const double step = stepT;
    for (int i = 0; i < count; ++i)
    {
        const double q = static_cast<double>(values[i] - tMin) / step * GRID_STEP;
        double offset = q > 1e6 ? 1e6 : q;
        offset = offset < -1e6 ? -1e6 : offset;
        // q == q is false only for NaN, which gives offset 0, as in ChartPointY.
        offset = q == q ? offset : 0;
        ys[i] = base - static_cast<int>(offset);
    }
}
