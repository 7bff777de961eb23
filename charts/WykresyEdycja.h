/////////////////////////////////////////////////////////////////////////////
// Name:        charts/WykresyEdycja.h
// Purpose:     Marking readings in the measurement grid
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/string.h>

class wxGrid;

// Marks readings of a wxGrid by turning their cells red; each method refuses a null grid through
// wxCHECK_RET.
class WykresyEdycja
{
public:
    virtual ~WykresyEdycja() = default;

    void ToggleCellMark(wxGrid* grid, int row, int column);
    void MarkMatchingCells(wxGrid* grid, const wxString& text);
    void UnmarkAllCells(wxGrid* grid);
};
