/////////////////////////////////////////////////////////////////////////////
// Name:        app/QuietStatusBar.h
// Purpose:     A status bar that repaints a changed text with the next frame
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <vector>

#include <wx/statusbr.h>

/// The main window's status bar. The stock one paints at once whenever a text changes,
/// together with whatever else of the window waits to be painted, and then redraws every
/// field: the program changes two or three texts at every record, for days. This one lets
/// the changed fields wait for the window's next paint, which draws them alone.
///
/// Its tooltip follows the field under the pointer: the whole text of a field cut short,
/// and a field's own tooltip while the field shows any text.
class QuietStatusBar : public wxStatusBar
{
public:
    explicit QuietStatusBar(wxWindow* parent);

    /// A tooltip of the field's own (how to act on what it shows, say); empty: none.
    void SetFieldToolTip(int field, const wxString& tip);
    /// The tooltip of the point `at` of the bar; empty where there is none.
    wxString ToolTipAt(const wxPoint& at) const;
    /// Makes each field as wide as its longest usual text shows whole, but for the field
    /// `stretching`, which takes what is left and is the first to give way. Returns the
    /// bar's width at which every one of those texts shows whole.
    int FitFields(const std::vector<wxString>& longest, int stretching);

protected:
    void DoUpdateStatusText(int field) override;
    void DrawField(wxDC& dc, int field, int textHeight) override;

private:
    void OnMotion(wxMouseEvent& event);

    std::vector<wxString> m_fieldTips;
};
