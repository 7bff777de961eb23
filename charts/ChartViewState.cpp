/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartViewState.cpp
// Purpose:     What the chart shows of its rows: the axis, the zoom, a drag in progress
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartViewState.h"

#include <algorithm>
#include <cmath>

void ChartViewState::Follow(AxisSpan data)
{
    // Skips FollowData on the first call, when there is nothing to compare against, and when
    // neither the span nor the rows moved.
    if (m_haveDataBefore && (!(data == m_dataBefore) || m_rowsMoved != 0))
        m_view = FollowData(m_view, m_dataBefore, data, m_rowsMoved);
    m_dataBefore = data;
    m_haveDataBefore = true;
    // The move is consumed here, so each RowsMoved is applied exactly once.
    m_rowsMoved = 0;
}

void ChartViewState::SwitchAxis(const ChartAxisRows& times)
{
    const int n = times.count;
    const bool toTime = !m_timeAxis;
    ChartAxisRows rows = times;
    rows.timeAxis = false;
    if (m_view.zoomed && n > 0)
    {
        AxisSpan span = m_view.span;
        if (toTime)
        {
            // Going to time: the whole rows inside the zoom are found with ceil of begin and floor
            // of end, clamped to 0..n-1. The new span runs between their times.
            const int first = std::clamp(static_cast<int>(std::ceil(span.begin)), 0, n - 1);
            const int last = std::clamp(static_cast<int>(std::floor(span.end)), 0, n - 1);
            span = {times.Units(first), times.Units(last)};
        }
        else
        {
            int first = 0, last = -1;
            // Going to rows: if last comes back below first, std::max turns the span into the
            // single point first, which ZoomTo widens to MIN_ZOOM_LENGTH.
            times.RowsWithin(span, first, last);
            span = {static_cast<double>(first), static_cast<double>(std::max(first, last))};
        }
        m_view = ZoomTo(span, toTime ? times.Span() : rows.Span());
    }
    m_timeAxis = toTime;
    // The remembered data span switches to the new axis's units, so the next Follow compares like
    // with like and does not move the view.
    m_dataBefore = toTime ? times.Span() : rows.Span();
    m_haveDataBefore = true;
    m_rowsMoved = 0;
}
