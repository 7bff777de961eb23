/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartLayout.cpp
// Purpose:     Where one drawing of the chart puts its rows, grid, scale and labels
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartLayout.h"

#include <cmath>

void ChartAxisRows::RowsWithin(AxisSpan span, int& first, int& last) const
{
    if (!timeAxis)
    {
        first = std::max(0, static_cast<int>(std::ceil(span.begin)));
        last = std::min(count - 1, static_cast<int>(std::floor(span.end)));
        return;
    }
    const std::vector<double>& places = *positions;
    first = static_cast<int>(std::lower_bound(places.begin(), places.end(), span.begin) - places.begin());
    last = static_cast<int>(std::upper_bound(places.begin(), places.end(), span.end) - places.begin()) - 1;
}

// On the row axis u is rounded. On the time axis, lower_bound finds the first place at or after u,
// then steps back when u lies past last or the earlier place is strictly nearer. For example,
// places 10, 20, 30 with u = 14 give index 0, because 4 < 6; ties go to the later row.
int ChartAxisRows::Nearest(double u, int first, int last) const
{
    int best = first;
    if (!timeAxis)
        best = static_cast<int>(std::lround(u));
    else
    {
        const std::vector<double>& places = *positions;
        const auto at = std::lower_bound(places.begin() + first, places.begin() + last + 1, u);
        best = static_cast<int>(at - places.begin());
        if (best > first && (best > last || u - places[best - 1] < places[best] - u))
            --best;
    }
    return std::clamp(best, first, last);
}

// The layout is returned with valid false when there are no rows or no reading. A zoom with no
// reading in view takes its range from all rows.
ChartLayout ComputeLayout(int width, int height, const ChartAxisRows& rows, const ChartView& view,
                          const ChartRangeOf& rangeOf)
{
    ChartLayout layout;
    layout.grid = ComputeChartGrid(width, height);
    layout.rowCount = rows.count;
    layout.timeAxis = rows.timeAxis;
    layout.view = view;
    layout.rows = rows;
    const int n = layout.rowCount;
    if (n == 0)
        return layout;
    layout.data = rows.Span();

    layout.first = 0;
    layout.last = n - 1;
    if (view.zoomed)
        rows.RowsWithin(view.span, layout.first, layout.last);
    layout.range = rangeOf(layout.first, layout.last);
    if (layout.range.Empty() && view.zoomed)
        layout.range = rangeOf(0, n - 1);
    if (layout.range.Empty())
        return layout;
    layout.valid = true;
    layout.drawFirst = layout.first;
    layout.drawLast = layout.last;
    if (view.zoomed)
    {
        // One neighbour is added on each side so the zoom's lines run out to the clip edges. For
        // example, with n = 10 and a gap giving first = 4, last = 3, the result is draw 3..4, so
        // the line crosses the gap.
        layout.drawFirst = std::max(0, std::min(layout.first, n) - 1);
        layout.drawLast = std::min(n - 1, std::max(layout.last, -1) + 1);
    }

    // Without room for a scale, the layout stays valid but has no grid lines or labels.
    layout.scale = layout.grid.HasRoomForScale();
    if (!layout.scale)
        return layout;
    const int lines = layout.grid.colLines;
    if (rows.timeAxis)
        layout.horizontal = TimeScale(view.zoomed ? view.span : layout.data, lines);
    else if (view.zoomed)
        layout.horizontal = ZoomRowScale(view.span, lines);
    else
        layout.horizontal = FullRowScale(layout.grid.rowLines, lines, n);
    // unitsPerLine is truncated to an int and kept at least 1, so stepN always advances.
    layout.stepN = std::max(1, static_cast<int>(layout.horizontal.unitsPerLine));
    layout.stepT = ComputeStepT(layout.range.low, layout.range.high, layout.grid.rowLines);
    layout.temperatureLabels =
        TemperatureLabels(layout.range.low, layout.range.high, layout.stepT, layout.grid.rowLines);
    return layout;
}
