/////////////////////////////////////////////////////////////////////////////
// Name:        app/QuietStatusBar.cpp
// Purpose:     A status bar that repaints a changed text with the next frame
/////////////////////////////////////////////////////////////////////////////

#include "app/QuietStatusBar.h"

#include <wx/region.h>
#include <wx/tooltip.h>

// The stock tooltips of texts cut short (wxSTB_SHOW_TIPS) forbid any tooltip of the bar's
// own; OnMotion shows those texts itself.
QuietStatusBar::QuietStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE)
{
    // Without a font of its own the bar asks the toolkit's style for it at every paint.
    SetFont(GetFont());
    Bind(wxEVT_MOTION, &QuietStatusBar::OnMotion, this);
}

void QuietStatusBar::SetFieldToolTip(int field, const wxString& tip)
{
    if (field < 0)
        return;
    if (static_cast<std::size_t>(field) >= m_fieldTips.size())
        m_fieldTips.resize(static_cast<std::size_t>(field) + 1);
    m_fieldTips[static_cast<std::size_t>(field)] = tip;
}

wxString QuietStatusBar::ToolTipAt(const wxPoint& at) const
{
    for (int field = 0; field < GetFieldsCount(); ++field)
    {
        wxRect rect;
        if (!GetFieldRect(field, rect) || !rect.Contains(at))
            continue;
        const wxString text = GetStatusText(field);
        if (text.empty())
            return wxString();
        wxString tip = GetField(field).IsEllipsized() ? text : wxString();
        const auto own = static_cast<std::size_t>(field);
        if (own < m_fieldTips.size() && !m_fieldTips[own].empty())
            tip += (tip.empty() ? "" : "\n") + m_fieldTips[own];
        return tip;
    }
    return wxString();
}

int QuietStatusBar::FitFields(const std::vector<wxString>& longest, int stretching)
{
    // The stock drawing keeps a margin of 5 pixels each side of a text, and the last field
    // leaves the size grip free.
    const int margins = 2 * 5 + 2 * GetBorderX() + 4;
    std::vector<int> widths;
    int total = 0;
    for (std::size_t field = 0; field < longest.size(); ++field)
    {
        int width = GetTextExtent(longest[field]).x + margins;
        if (field + 1 == longest.size())
            width += GetSizeGripRect().width;
        total += width;
        widths.push_back(static_cast<int>(field) == stretching ? -1 : width);
    }
    SetFieldsCount(static_cast<int>(widths.size()), widths.data());
    // The bar's own borders and the gaps between its fields.
    return total + 8 * GetBorderX() + 16;
}

void QuietStatusBar::OnMotion(wxMouseEvent& event)
{
    const wxString tip = ToolTipAt(event.GetPosition());
    if (tip != GetToolTipText())
    {
        if (tip.empty())
            UnsetToolTip();
        else
            SetToolTip(tip);
    }
    event.Skip();
}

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
