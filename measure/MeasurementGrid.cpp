/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementGrid.cpp
// Purpose:     The measurement grid: rows appended at its end cost no repaint of the rest
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementGrid.h"

#include <wx/utils.h>

MeasurementGrid::MeasurementGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxGrid(parent, id, pos, size, style), m_rangeTimer(this)
{
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { ApplyScrollRange(); }, m_rangeTimer.GetId());
    // Whoever is about to scroll gets the whole range first.
    const auto apply = [this](wxEvent& event)
    {
        ApplyScrollRange();
        event.Skip();
    };
    for (wxWindow* window : {static_cast<wxWindow*>(this), GetGridWindow(), GetGridRowLabelWindow(),
                             GetGridColLabelWindow(), GetGridCornerLabelWindow()})
        window->Bind(wxEVT_ENTER_WINDOW, apply);
    for (const auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, apply);
}

void MeasurementGrid::AppendRowsAtEnd(int count)
{
    const int first = GetNumberRows();
    // Appended as in a batch, so that the grid neither lays itself out nor refreshes all
    // of itself and its row labels: the rows above stay as they were.
    ++m_batchCount;
    AppendRows(count);
    --m_batchCount;
    if (GetNumberRows() <= first)
        return;
    m_appendedFrom = first;
    CalcDimensions();
    m_appendedFrom = -1;
    if (GetBatchCount() > 0 || !IsShownOnScreen())
        return;
    // The new rows and their labels take the place of background.
    const int last = GetNumberRows() - 1;
    if (GetNumberCols() > 0)
        RefreshBlock(first, 0, last, GetNumberCols() - 1);
    int top = 0, bottom = 0;
    CalcScrolledPosition(0, GetRowTop(first), nullptr, &top);
    CalcScrolledPosition(0, GetRowBottom(last), nullptr, &bottom);
    GetGridRowLabelWindow()->RefreshRect(wxRect(0, top, GetRowLabelSize(), bottom - top));
}

bool MeasurementGrid::PointerOver() const
{
    return IsShownOnScreen() && GetScreenRect().Contains(wxGetMousePosition());
}

void MeasurementGrid::AdjustScrollbars()
{
    int width = 0, height = 0;
    GetGridWindow()->GetVirtualSize(&width, &height);
    const int shown = GetGridWindow()->GetClientSize().y;
    // The stock adjustment gives the toolkit the virtual size as the size the grid asks
    // for, and the toolkit needs it only to tell whether the rows overflow the window:
    // when they did before the append (the grid has scroll lines; a resize adjusts anew)
    // and still do, its answer stays the same.
    const bool overflowKept = m_appendedFrom >= 0 && m_yScrollPixelsPerLine > 0 && m_yScrollLines > 0 &&
                              width == m_adjustedWidth && height > shown && shown > 0 && !PointerOver();
    if (!overflowKept)
    {
        m_rangeTimer.Stop();
        m_heldLines = -1;
        wxGrid::AdjustScrollbars();
        m_adjustedWidth = width;
        return;
    }
    m_heldLines = (height + m_yScrollPixelsPerLine - 1) / m_yScrollPixelsPerLine;
    m_heldLinesPerPage = shown / m_yScrollPixelsPerLine;
    if (!m_rangeTimer.IsRunning())
        m_rangeTimer.StartOnce(m_holdMs);
}

void MeasurementGrid::ApplyScrollRange()
{
    m_rangeTimer.Stop();
    if (m_heldLines < 0)
        return;
    m_yScrollLines = m_heldLines;
    m_yScrollLinesPerPage = m_heldLinesPerPage;
    m_heldLines = -1;
    if (m_yScrollPosition > m_yScrollLines)
        m_yScrollPosition = m_yScrollLines;
    SetScrollbar(wxVERTICAL, m_yScrollPosition, m_yScrollLinesPerPage, m_yScrollLines);
}

void MeasurementGrid::DoScroll(int x, int y)
{
    // The grid scrolls to where it is at every change of its size; that needs no range.
    if ((x != -1 && x != m_xScrollPosition) || (y != -1 && y != m_yScrollPosition))
        ApplyScrollRange();
    wxGrid::DoScroll(x, y);
}

void EnsureGridRow(wxGrid* grid, int row)
{
    const int rows = grid->GetNumberRows();
    if (rows > row)
        return;
    if (auto* own = dynamic_cast<MeasurementGrid*>(grid))
        own->AppendRowsAtEnd(row - rows + 1);
    else
        grid->AppendRows(row - rows + 1);
}
