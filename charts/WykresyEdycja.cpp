/////////////////////////////////////////////////////////////////////////////
// Name:        charts/WykresyEdycja.cpp
// Purpose:     Marking readings in the measurement grid
/////////////////////////////////////////////////////////////////////////////

#include "charts/WykresyEdycja.h"

#include <string>

#include <wx/grid.h>

#include "app/LoggerTextWx.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartReadings.h"

namespace
{

// A cell can be marked only when its text holds an '='; cells without one are never turned red
// here.
bool IsMarkable(const std::string& text)
{
    return text.find('=') != std::string::npos;
}

// Keeps the cell's old background in the one shared savedCellColour before painting it red, so
// each mark overwrites it and every later unmark restores the colour kept by the latest mark.
void Mark(wxGrid* grid, int row, int col)
{
    savedCellColour = grid->GetCellBackgroundColour(row, col);
    grid->SetCellBackgroundColour(row, col, *wxRED);
}

} // namespace

void WykresyEdycja::ToggleCellMark(wxGrid* grid, int row, int column)
{
    wxCHECK_RET(grid, "no grid");
    // Coordinates outside the grid, such as row -1, are ignored and the grid is not refreshed.
    if (row < 0 || column < 0 || row >= grid->GetNumberRows() || column >= grid->GetNumberCols())
        return;
    if (!IsMarkable(CellBytes(grid, row, column)))
        return;
    // A red background is taken as the mark itself, so toggling a red cell gives it
    // savedCellColour back.
    if (grid->GetCellBackgroundColour(row, column) == *wxRED)
        grid->SetCellBackgroundColour(row, column, savedCellColour);
    else
        Mark(grid, row, column);
    grid->Refresh(true);
}

void WykresyEdycja::MarkMatchingCells(wxGrid* grid, const wxString& text)
{
    wxCHECK_RET(grid, "no grid");
    // Cells hold 8-bit text; a character beyond it (which WxToLatin1 turns into '?', so the
    // text does not come back the same) can match no cell.
    const std::string wanted = WxToLatin1(text);
    if (Latin1ToWx(wanted) == text)
    {
        const int rows = grid->GetNumberRows();
        const int columns = grid->GetNumberCols();
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col)
            {
                const std::string cell = CellBytes(grid, row, col);
                // An empty wanted string matches every markable cell, since find of an empty
                // string returns 0; already marked cells are skipped so savedCellColour is not
                // overwritten with red.
                if (IsMarkable(cell) && cell.find(wanted) != std::string::npos && !IsCellMarked(grid, row, col))
                    Mark(grid, row, col);
            }
    }
    // The grid is repainted even when nothing matched or the text could not be converted.
    grid->Refresh(true);
}

void WykresyEdycja::UnmarkAllCells(wxGrid* grid)
{
    wxCHECK_RET(grid, "no grid");
    const int rows = grid->GetNumberRows();
    const int columns = grid->GetNumberCols();
    // Every marked cell gets the same savedCellColour back, whatever its colour was before
    // marking.
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            if (IsCellMarked(grid, row, col))
                grid->SetCellBackgroundColour(row, col, savedCellColour);
    grid->Refresh(true);
}
