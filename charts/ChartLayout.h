/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartLayout.h
// Purpose:     Where one drawing of the chart puts its rows, grid, scale and labels
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <limits>
#include <vector>

#include "charts/ChartScale.h"
#include "charts/ChartView.h"

/// The rows along the horizontal axis: how many, and where each stands in the axis's
/// units (row i itself on the row axis, its place in time on the time axis).
struct ChartAxisRows
{
    int count = 0;
    bool timeAxis = false;
    const std::vector<double>* positions = nullptr; ///< the time axis's places, ascending

    double Units(int i) const { return timeAxis ? (*positions)[static_cast<std::size_t>(i)] : i; }
    AxisSpan Span() const { return count == 0 ? AxisSpan{} : AxisSpan{Units(0), Units(count - 1)}; }
    /// The rows whose units lie within span: first..last, last < first when none.
    void RowsWithin(AxisSpan span, int& first, int& last) const;
    /// The row of first..last whose units lie nearest u.
    int Nearest(double u, int first, int last) const;
};

/// The readings per thermometer, and the rows in the order they are drawn: at most two
/// stretches of the rows the readings are kept by (a ring that wrapped).
struct ChartLineSource
{
    /// A row whose reading is absent: the line goes on across it. NaN cuts the line.
    static constexpr float ABSENT = std::numeric_limits<float>::infinity();

    std::array<const float*, SENSOR_COUNT> series{}; ///< each thermometer's reading per row
    int count = 0;
    int firstBegin = 0, firstCount = 0, secondBegin = 0;

    int Row(int i) const { return i < firstCount ? firstBegin + i : secondBegin + (i - firstCount); }
    /// How many rows from i on lie one after another.
    int RunFrom(int i) const { return i < firstCount ? firstCount - i : count - i; }
};

/// One drawing: the rows in view, the scale and the grid.
struct ChartLayout
{
    bool valid = false; ///< a reading to draw
    ChartGrid grid;
    bool scale = false; ///< room for grid and labels
    int rowCount = 0;
    int first = 0, last = -1;         ///< chart rows in view
    int drawFirst = 0, drawLast = -1; ///< with the neighbours a zoom's lines run to
    TemperatureRange range;           ///< whole degrees
    float stepT = 0;
    int stepN = 1;
    HorizontalScale horizontal;
    std::vector<AxisLabel> temperatureLabels;
    bool timeAxis = false;
    ChartView view;
    AxisSpan data;
    ChartAxisRows rows;

    int AxisBottom() const { return grid.axisBottom; }
    /// The pixel columns the lines may take.
    int ClipLeft() const { return view.zoomed ? std::max(AXIS_LEFT, horizontal.X(view.span.begin)) : INT_MIN; }
    int ClipRight() const { return view.zoomed ? std::min(grid.axisRight, horizontal.X(view.span.end)) : INT_MAX; }
    bool InPlot(int x, int y) const
    {
        return valid && scale && x >= AXIS_LEFT && x <= grid.axisRight && y >= AXIS_TOP && y <= grid.axisBottom;
    }
};

/// The whole-degree range of the readings of rows first..last; empty when none.
using ChartRangeOf = std::function<TemperatureRange(int first, int last)>;

/// Lays out a drawing of width x height pixels of `rows` as `view` shows them. A zoom
/// into a gap of the records keeps the scale of all rows.
ChartLayout ComputeLayout(int width, int height, const ChartAxisRows& rows, const ChartView& view,
                          const ChartRangeOf& rangeOf);
