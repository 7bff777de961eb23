/////////////////////////////////////////////////////////////////////////////
// Name:        gui/QuietStatusBar.cpp
// Purpose:     A status bar that repaints a changed text with the next frame
/////////////////////////////////////////////////////////////////////////////

#include "gui/QuietStatusBar.h"

#include <wx/region.h>

void QuietStatusBar::DoUpdateStatusText(int field)
{
    wxRect rect;
    if (GetFieldRect(field, rect))
        Refresh(true, &rect);
}

void QuietStatusBar::DrawField(wxDC& dc, int field, int textHeight)
{
    wxRect rect;
    if (GetFieldRect(field, rect) && GetUpdateRegion().Contains(rect) == wxOutRegion)
        return;
    wxStatusBar::DrawField(dc, field, textHeight);
}
