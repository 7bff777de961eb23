/////////////////////////////////////////////////////////////////////////////
// Name:        gui/QuietStatusBar.h
// Purpose:     A status bar that repaints a changed text with the next frame
/////////////////////////////////////////////////////////////////////////////
#pragma once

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
    }

protected:
    void DoUpdateStatusText(int field) override;
    void DrawField(wxDC& dc, int field, int textHeight) override;
};
