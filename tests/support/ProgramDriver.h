/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/ProgramDriver.h
// Purpose:     Driving the program as its user does, for tests, benches and tools:
//              clicks sent through each control's own event, and the link's idle state.
//              Free of any test framework; tests/support/GuiTestSupport.h adds the checks.
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <vector>

#include <wx/event.h>
#include <wx/window.h>

class wxButton;
class wxCheckBox;
class wxGrid;
class wxToolBar;

/// The toolbars under root, in creation order (in a main frame: its own, then the chart
/// page's).
std::vector<wxToolBar*> ToolBarsIn(wxWindow* root);

/// The toolbar of a main frame (its own or the chart page's) that holds tool `id`; null
/// when there is none.
wxToolBar* ToolBarHolding(int id);

/// A tool's click as its toolbar sends it. False, with nothing sent, when no toolbar holds
/// the tool or the tool is disabled (a user's click on it would do nothing).
bool SendToolClick(int id);
/// A button's click; false, with nothing sent, for a missing or disabled button.
bool SendClick(wxButton* button);
/// Flips the box, then sends its click; false, with nothing done, for a missing or
/// disabled box.
bool SendClick(wxCheckBox* box);
/// A left click on a cell: the grid's click event and, when no handler took it for
/// itself, the move of the grid cursor that follows it.
void SendCellClick(wxGrid& grid, int row, int col);
/// The notebook's tab of page `page`: the page changes, then the notebook's button-up.
/// False when there is no notebook.
bool SendTabClick(int page);

/// On line with the port open and no conversation under way: the moment a user's next
/// command can start.
bool LinkIdle();

/// Counts a window's paints; the program's own handler paints it all the same.
class PaintCount
{
public:
    explicit PaintCount(wxWindow* window) : m_window(window) { m_window->Bind(wxEVT_PAINT, &PaintCount::OnPaint, this); }
    ~PaintCount() { m_window->Unbind(wxEVT_PAINT, &PaintCount::OnPaint, this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;
    int Count() const { return m_count; }

private:
    void OnPaint(wxPaintEvent& event)
    {
        ++m_count;
        event.Skip();
    }
    wxWindow* m_window;
    int m_count = 0;
};
