/////////////////////////////////////////////////////////////////////////////
// Name:        gui/QuietStatusBar.h
// Purpose:     A status bar that repaints a changed text with the next frame
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <vector>

#include <wx/statusbr.h>

/// The main window's status bar. The stock one paints at once whenever a text changes,
/// together with whatever else of the window waits to be painted, and then redraws every
/// field: the program changes two or three texts at every record, for days. This one lets
/// the changed fields wait for the window's next paint, which draws them alone.
class QuietStatusBar : public wxStatusBar
{
public:
    explicit QuietStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY)
    {
        // Without a font of its own the bar asks the toolkit's style for it at every paint.
        SetFont(GetFont());
        Bind(wxEVT_MOTION, &QuietStatusBar::OnMotion, this);
    }

    /// A tooltip of a field's own, shown below the field's whole text while the pointer
    /// is over it.
    void SetFieldTip(int field, const wxString& tip);

protected:
    void DoSetToolTip(wxToolTip* tip) override;
    void DoUpdateStatusText(int field) override;
    void DrawField(wxDC& dc, int field, int textHeight) override;

private:
    void OnMotion(wxMouseEvent& event);

    std::vector<wxString> m_tips;
    bool m_tipShown = false;
};
