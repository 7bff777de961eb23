/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementCellRenderer.h
// Purpose:     The measurement grid's cells drawn without measuring texts that fit
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>

#include <wx/font.h>
#include <wx/grid.h>

/// Draws a cell as the grid's own string renderer does. The stock renderer measures every
/// text two or three times per paint (for overflow, the text box and each line), and the
/// toolkit lays the text out anew each time: for a grid repainted whole at every appended
/// row that is most of the program's CPU while it streams. A one-line text that surely
/// fits its cell, left and top aligned, is drawn here straight at the place the stock
/// renderer gives it, through the DC's graphics context; anything else goes to the stock
/// renderer.
class MeasurementCellRenderer : public wxGridCellStringRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rectCell, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new MeasurementCellRenderer; }

private:
    /// True when `text` is printable ASCII whose width, from the widths of its characters
    /// with room to spare for kerning, stays within `width`.
    bool SurelyFits(wxDC& dc, const wxFont& font, const wxString& text, int width);

    /// The widths of the characters ' ' .. '~' in one font. Two are kept: cells in alarm
    /// are bold among plain ones, and measuring anew at every change of font would cost
    /// more than the stock renderer saves.
    struct Widths
    {
        wxFont font;
        std::array<int, 95> of{};
    };
    std::array<Widths, 2> m_widths;
    std::size_t m_older = 0; ///< the slot a third font replaces
};
