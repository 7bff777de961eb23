/////////////////////////////////////////////////////////////////////////////
// Name:        gui/QuietStatusBar.cpp
// Purpose:     A status bar that repaints a changed text with the next frame
/////////////////////////////////////////////////////////////////////////////

#include "gui/QuietStatusBar.h"

#include <wx/region.h>
#include <wx/tooltip.h>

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

void QuietStatusBar::SetFieldTip(int field, const wxString& tip)
{
    if (field < 0)
        return;
    if (m_tips.size() <= static_cast<std::size_t>(field))
        m_tips.resize(static_cast<std::size_t>(field) + 1);
    m_tips[static_cast<std::size_t>(field)] = tip;
}

void QuietStatusBar::DoSetToolTip(wxToolTip* tip)
{
    // The fields with a tip of their own set the window's tooltip as the pointer moves;
    // the stock bar's tips of cut texts are shown everywhere else.
    wxWindow::DoSetToolTip(tip);
}

void QuietStatusBar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const int field = GetFieldFromPoint(event.GetPosition());
    if (field >= 0 && static_cast<std::size_t>(field) < m_tips.size() && !m_tips[static_cast<std::size_t>(field)].empty())
    {
        const wxString tip = GetStatusText(field) + "\n\n" + m_tips[static_cast<std::size_t>(field)];
        if (!m_tipShown || GetToolTipText() != tip)
            SetToolTip(tip);
        m_tipShown = true;
    }
    else if (m_tipShown)
    {
        UnsetToolTip();
        m_tipShown = false;
    }
}
