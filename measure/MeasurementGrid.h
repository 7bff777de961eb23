/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementGrid.h
// Purpose:     The measurement grid: rows appended at its end cost no repaint of the rest
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/grid.h>
#include <wx/timer.h>

/// The longest time the scroll bar's range may lag behind the appended rows while nobody
/// points at the grid.
constexpr int SCROLL_RANGE_HOLD_MS = 30000;

/// The grid of the measurement table. An appended row leaves the rows above as they
/// were, yet the stock grid redraws every visible cell for it, and on GTK 3 a new scroll
/// range re-lays out the whole window and redraws it. With a row appended per record
/// that was nearly all of the program's CPU while it streams for days.
///
/// Rows appended through AppendRowsAtEnd repaint only where they are shown (nowhere,
/// once the table has outgrown the window). While the rows overflow the window before
/// and after the append and the pointer is not over the grid, the new scroll range is
/// held: it reaches the scroll bar when the pointer enters the grid, when the grid is
/// scrolled, and at the latest SCROLL_RANGE_HOLD_MS later.
class MeasurementGrid : public wxGrid
{
public:
    MeasurementGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS);

    /// Appends `count` rows after the last one.
    void AppendRowsAtEnd(int count);

    /// True while the scroll bar's range lags behind the rows.
    bool ScrollRangeHeld() const { return m_heldLines >= 0; }
    /// Hands a held scroll range to the scroll bar.
    void ApplyScrollRange();
    /// The longest a range is held (SCROLL_RANGE_HOLD_MS unless set).
    void SetScrollRangeHold(int milliseconds) { m_holdMs = milliseconds; }

    void AdjustScrollbars() override;

protected:
    void DoScroll(int x, int y) override;

private:
    /// True when the pointer is over the grid, its labels or its scroll bar, shown.
    bool PointerOver() const;

    wxTimer m_rangeTimer;
    int m_holdMs = SCROLL_RANGE_HOLD_MS;
    int m_appendedFrom = -1;  ///< the first new row while AppendRowsAtEnd runs
    int m_adjustedWidth = -1; ///< the virtual width the toolkit was last given
    int m_heldLines = -1;     ///< the held scroll range in lines, or -1
    int m_heldLinesPerPage = 0;
};

/// Appends rows to `grid` until it has row `row`, through AppendRowsAtEnd when the grid
/// is a MeasurementGrid.
void EnsureGridRow(wxGrid* grid, int row);
