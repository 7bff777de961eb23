/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartView.h
// Purpose:     The horizontal axis of the chart: rows or time, all of it or a zoom
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cmath>
#include <vector>

#include "charts/ChartScale.h"

/// A stretch of the horizontal axis in its own units: chart rows (0 = oldest record) on
/// the row axis, seconds from midnight of the first record's day on the time axis.
struct AxisSpan
{
    double begin = 0;
    double end = 0;
    double Length() const { return end - begin; }
    bool operator==(const AxisSpan& other) const { return begin == other.begin && end == other.end; }
};

/// What the horizontal axis shows: everything, or the stretch `span` of it.
struct ChartView
{
    bool zoomed = false;
    AxisSpan span;
};

/// The shortest stretch a zoom shows: two rows, or two seconds.
constexpr double MIN_ZOOM_LENGTH = 2.0;
/// One notch of the wheel shows this share of the stretch (or its inverse, outwards).
constexpr double WHEEL_ZOOM_FACTOR = 0.8;
/// An arrow key moves the stretch by this share of its length.
constexpr double KEY_PAN_SHARE = 0.1;

/// Vertical grid lines, their pixel columns and labels: unit u stands at
/// AXIS_LEFT + floor((u - origin) / unitsPerLine * GRID_STEP).
struct HorizontalScale
{
    double origin = 0;
    double unitsPerLine = 1;
    std::vector<AxisLabel> labels;

    int X(double u) const
    {
        const double q = (u - origin) / unitsPerLine * GRID_STEP;
        // Far off the picture (a neighbour of a zoom): kept within a pixel coordinate.
        if (q > 1e6)
            return AXIS_LEFT + 1000000;
        if (q < -1e6)
            return AXIS_LEFT - 1000000;
        return AXIS_LEFT + static_cast<int>(std::floor(q));
    }
    double UnitsAt(int x) const { return origin + static_cast<double>(x - AXIS_LEFT) / GRID_STEP * unitsPerLine; }
};

/// The row axis of the whole table, as ComputeRowAxis has it (row i at ChartPointX).
HorizontalScale FullRowScale(int rowLines, int colLines, int rowCount);

/// The row axis of a zoom: a round number of rows (1, 2, 5, 10, 20, ..) between grid
/// lines, the first line on a multiple of it, so that the stretch fits the colLines
/// lines; labels on the odd lines but the last, as on the whole table.
HorizontalScale ZoomRowScale(AxisSpan span, int colLines);

/// The time axis: a round time between grid lines (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10,
/// 15, 30 min, 1, 2, 3, 6, 12 h, whole days), the first line on a multiple of it;
/// labels "hh:mm:ss" while the step is below a minute, "hh:mm" from a minute on.
HorizontalScale TimeScale(AxisSpan span, int colLines);

/// A zoom into `wanted` (either order) within `data`: at least MIN_ZOOM_LENGTH long
/// (widened about its middle), moved inside the data. A stretch that covers the data
/// is the full view.
ChartView ZoomTo(AxisSpan wanted, AxisSpan data);

/// The wheel: the stretch shown, `factor` times as long, with `anchor` (the unit under
/// the pointer) where it was.
ChartView ZoomAbout(const ChartView& view, AxisSpan data, double anchor, double factor);

/// The stretch moved by delta units, not beyond the data; the full view stays.
ChartView PanBy(const ChartView& view, AxisSpan data, double delta);

/// The view once the data went from `before` to `after`, the records that stayed having
/// moved by `kept` units meanwhile (the oldest ones left a wrapped table): a zoom that
/// reached the end of the data moves along with it; any other stays on its records, and
/// once they left, shows the oldest ones held; both are kept within the data.
ChartView FollowData(const ChartView& view, AxisSpan before, AxisSpan after, double kept = 0);
