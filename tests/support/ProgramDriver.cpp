/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/ProgramDriver.cpp
// Purpose:     Driving the program as its user does, without a test framework
/////////////////////////////////////////////////////////////////////////////

#include "tests/support/ProgramDriver.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ReceiveBuffers.h"

// Depth-first walk: a window comes before its children, and children come in GetChildren order,
// which yields creation order.
std::vector<wxToolBar*> ToolBarsIn(wxWindow* root)
{
    std::vector<wxToolBar*> found;
    if (auto* bar = dynamic_cast<wxToolBar*>(root))
        found.push_back(bar);
    for (wxWindow* child : root->GetChildren())
        for (wxToolBar* bar : ToolBarsIn(child))
            found.push_back(bar);
    return found;
}

wxToolBar* ToolBarHolding(int id)
{
    // Only main frames among the top-level windows are searched. The first bar that holds the id
    // wins, so with two main frames the one earlier in wxTopLevelWindows is used.
    for (wxWindow* top : wxTopLevelWindows)
        if (dynamic_cast<TRM4810Frame*>(top))
            for (wxToolBar* bar : ToolBarsIn(top))
                if (bar->FindById(id))
                    return bar;
    return nullptr;
}

bool SendToolClick(int id)
{
    wxToolBar* bar = ToolBarHolding(id);
    if (!bar || !bar->GetToolEnabled(id))
        return false;
    // What wxToolBarBase::OnLeftClick sends for a plain tool.
    wxCommandEvent click(wxEVT_TOOL, id);
    click.SetEventObject(bar);
    // This runs the bar's own handlers, and the command event then travels up the parent chain as
    // a real click's would.
    bar->ProcessWindowEvent(click);
    return true;
}

bool SendClick(wxButton* button)
{
    if (!button || !button->IsEnabled())
        return false;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    return true;
}

bool SendClick(wxCheckBox* box)
{
    if (!box || !box->IsEnabled())
        return false;
    // The value is flipped before sending, so handlers that read GetValue or the event's int see
    // the new state, as after a real click.
    box->SetValue(!box->GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(box->GetValue());
    box->ProcessWindowEvent(click);
    return true;
}

void SendCellClick(wxGrid& grid, int row, int col)
{
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, col);
    // The grid moves its cursor only when no handler took the click for itself.
    if (!grid.ProcessWindowEvent(click) || click.GetSkipped())
        grid.SetGridCursor(row, col);
}

bool SendTabClick(int page)
{
    if (!notebook)
        return false;
    // SetSelection, unlike ChangeSelection, sends the page-changing events. The button-up that
    // follows reaches handlers bound to the notebook's mouse release.
    notebook->SetSelection(static_cast<size_t>(page));
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(notebook);
    notebook->ProcessWindowEvent(up);
    return true;
}

bool LinkIdle()
{
    // All three must hold at once; portOpen is read atomically because it can be written from
    // another thread.
    return CurrentLinkState() == LINK_ONLINE && portOpen.load() && !ConversationRuns();
}
