/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementCellRenderer.cpp
// Purpose:     The measurement grid's cells drawn without measuring texts that fit
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementCellRenderer.h"

#include <wx/dc.h>
#include <wx/graphics.h>

namespace
{

// Where the stock renderer puts a left and top aligned line inside the cell's rectangle
// shrunk by one pixel.
constexpr int TEXT_MARGIN = 1;
// On top of the sum of the characters' widths (each rounded up to whole pixels already),
// for the kerning of a pair now and then.
constexpr int SPARE = 4;

} // namespace

bool MeasurementCellRenderer::SurelyFits(wxDC& dc, const wxFont& font, const wxString& text, int width)
{
    std::size_t slot = 0;
    while (slot < m_widths.size() && !(m_widths[slot].font.IsOk() && m_widths[slot].font == font))
        ++slot;
    if (slot == m_widths.size())
    {
        slot = m_older;
        m_older = 1 - m_older;
        dc.SetFont(font);
        for (int c = ' '; c <= '~'; ++c)
        {
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(wxString(static_cast<wchar_t>(c)), &w, &h);
            m_widths[slot].of[c - ' '] = w;
        }
        m_widths[slot].font = font;
    }
    const std::array<int, 95>& widths = m_widths[slot].of;
    int sum = SPARE;
    for (const wxUniChar c : text)
    {
        const auto code = c.GetValue();
        if (code < ' ' || code > '~')
            return false;
        sum += widths[code - ' '];
    }
    return sum <= width;
}

void MeasurementCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rectCell, int row,
                                   int col, bool isSelected)
{
    const wxString text = grid.GetCellValue(row, col);
    int hAlign = wxALIGN_LEFT, vAlign = wxALIGN_TOP;
    attr.GetAlignment(&hAlign, &vAlign);
    wxGraphicsContext* const gc = dc.GetGraphicsContext();
    if (!gc || hAlign != wxALIGN_LEFT || vAlign != wxALIGN_TOP ||
        !SurelyFits(dc, attr.GetFont(), text, rectCell.width))
    {
        wxGridCellStringRenderer::Draw(grid, attr, dc, rectCell, row, col, isSelected);
        return;
    }
    wxGridCellRenderer::Draw(grid, attr, dc, rectCell, row, col, isSelected);
    if (text.empty())
        return;
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    wxRect rect = rectCell;
    rect.Inflate(-1);
    wxDCClipper clip(dc, rect);
    // The text's background is the cell's, painted just now, so it is left out; and the
    // graphics context draws the text without measuring it for the DC's bounding box.
    gc->DrawText(text, rect.x + TEXT_MARGIN, rect.y + TEXT_MARGIN);
}
