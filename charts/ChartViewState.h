/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartViewState.h
// Purpose:     What the chart shows of its rows: the axis, the zoom, a drag in progress
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <vector>

#include "charts/ChartLayout.h"
#include "charts/ChartView.h"

/// A drag on the chart in progress: a zoom's two edges, or a pan.
struct ChartDrag
{
    enum Kind
    {
        NONE,
        ZOOM,
        PAN
    } kind = NONE;
    int startX = 0;
    int lastX = 0;
};

/// The horizontal axis (rows or time), the stretch of it shown, and how that stretch
/// follows the rows as records come and go.
class ChartViewState
{
public:
    bool TimeAxis() const { return m_timeAxis; }
    const ChartView& View() const { return m_view; }
    void SetView(const ChartView& view) { m_view = view; }

    /// The rows that stayed moved by `units` on the axis shown: the oldest records left
    /// a wrapped table. Taken into account at the next Follow.
    void RowsMoved(double units) { m_rowsMoved += units; }
    /// The rows now span `data`: a zoom at the newest row moves along, any other stays on
    /// its rows while they are held.
    void Follow(AxisSpan data);

    /// Switches between the row and the time axis; a zoom keeps its rows. `times` holds
    /// the rows on the time axis.
    void SwitchAxis(const ChartAxisRows& times);

    ChartDrag& Drag() { return m_drag; }
    const ChartDrag& Drag() const { return m_drag; }

private:
    bool m_timeAxis = false;
    ChartView m_view;
    AxisSpan m_dataBefore; // the rows' span when the view last followed them
    bool m_haveDataBefore = false;
    double m_rowsMoved = 0;
    ChartDrag m_drag;
};
