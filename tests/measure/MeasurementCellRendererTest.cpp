/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementCellRendererTest.cpp
// Purpose:     The measurement grid's cells look exactly as the stock renderer draws them,
//              cells in alarm in bold
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/image.h>

#include "app/ZmienneStatyczne.h"
#include "charts/ChartLimits.h"
#include "measure/MeasurementCellRenderer.h"
#include "measure/MeasurementTable.h"
#include "tests/support/GuiTestSupport.h"

namespace
{

using MeasurementCells = FrameTest;

// The attribute a cell is drawn with (the table's colours over the grid's defaults), which
// the grid keeps to itself.
class GridAttributes : public wxGrid
{
public:
    static wxGridCellAttrPtr Of(const wxGrid& grid, int row, int col)
    {
        using Getter = wxGridCellAttrPtr (wxGrid::*)(int, int) const;
        const Getter get = &GridAttributes::GetCellAttrPtr;
        return (grid.*get)(row, col);
    }
};

// The cell drawn by `renderer` on a bitmap of its own size (grey first, so that a pixel
// left out shows), the text background drawn or not.
wxImage DrawCell(wxGridCellRenderer& renderer, int row, int col, bool selected, int backgroundMode)
{
    const wxRect cell(0, 0, measurementGrid->GetColSize(col), measurementGrid->GetRowSize(row));
    wxBitmap bitmap(cell.width, cell.height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        dc.SetBackgroundMode(backgroundMode);
        const wxGridCellAttrPtr attr = GridAttributes::Of(*measurementGrid, row, col);
        renderer.Draw(*measurementGrid, *attr, dc, cell, row, col, selected);
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST_F(MeasurementCells, LookAsTheStockRendererDrawsThem)
{
    MeasurementTable& table = *MeasurementTableOf(measurementGrid);
    // Texts a logger sends, the widest ones the columns are made for, texts too long for
    // their cell (the stock renderer lets them run into an empty neighbour), bytes outside
    // ASCII, and nothing.
    const std::vector<std::vector<std::string>> rows = {
        {"N:1", "Time:08:00:00", "T1=20.5C", "T2=-3.25C", "T3=100.0C", "T4=-100.00C", "T5=0.0C", "T6=-.5C", "T7=+0.0C",
         "T8=C"},
        {"N:65535", "Time:23:59:59", "T1=-100.00C", "T2=WWWWWWWWWWWWWWWWWWWWWWWW", "", "T4=20\xb0" "C",
         "T5=\x01\x7f", "T6=20.5C", "T7=20.5C extra text", "T8=20.5C"},
        {"N:2", "Time:8:0:0", "", "", "", "", "", "", "", "T8=1234567890123456789012345678901234567890"},
    };
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t col = 0; col < rows[row].size(); ++col)
            table.SetCellBytes(static_cast<int>(row), static_cast<int>(col), rows[row][col].data(),
                               rows[row][col].size());
    table.SetMarked(0, 2, true);

    wxGridCellStringRenderer stock;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            for (const bool selected : {false, true})
                for (const int mode : {wxBRUSHSTYLE_SOLID, wxBRUSHSTYLE_TRANSPARENT})
                {
                    const wxGridCellRendererPtr own =
                        GridAttributes::Of(*measurementGrid, row, col)->GetRendererPtr(measurementGrid, row, col);
                    ASSERT_NE(dynamic_cast<MeasurementCellRenderer*>(own.get()), nullptr);
                    const wxImage expected = DrawCell(stock, row, col, selected, mode);
                    const wxImage drawn = DrawCell(*own, row, col, selected, mode);
                    ASSERT_EQ(expected.GetSize(), drawn.GetSize());
                    const std::size_t bytes = static_cast<std::size_t>(expected.GetWidth()) * expected.GetHeight() * 3;
                    EXPECT_TRUE(std::equal(expected.GetData(), expected.GetData() + bytes, drawn.GetData()))
                        << "row " << row << ", column " << col << (selected ? ", selected" : "")
                        << (mode == wxBRUSHSTYLE_SOLID ? ", text background" : "");
                }
}

TEST_F(MeasurementCells, CellsInAlarmAreBoldAndLookAsTheStockRendererDrawsThem)
{
    MeasurementTable& table = *MeasurementTableOf(measurementGrid);
    ChartLimitSet limits;
    limits[2].high = 30.0;
    SetChartLimits(limits);
    // In alarm, inside, without limits of its own, and in alarm but marked.
    const char* const texts[] = {"T3=31.50C", "T3=29.00C", "T4=31.50C", "T3=-100.00C", "T3=35.00C"};
    const int cols[] = {4, 4, 5, 4, 4};
    const bool bold[] = {true, false, false, false, false};
    for (int row = 0; row < 5; ++row)
        table.SetCellBytes(row, cols[row], texts[row], std::strlen(texts[row]));
    table.SetMarked(4, 4, true);

    wxGridCellStringRenderer stock;
    const wxGridCellRendererPtr own = GridAttributes::Of(*measurementGrid, 0, 4)->GetRendererPtr(measurementGrid, 0, 4);
    ASSERT_NE(dynamic_cast<MeasurementCellRenderer*>(own.get()), nullptr);
    // Twice through, so that the renderer goes from bold to plain and back.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 5; ++row)
        {
            const wxGridCellAttrPtr attr = GridAttributes::Of(*measurementGrid, row, cols[row]);
            EXPECT_EQ(attr->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, bold[row]) << texts[row];
            const wxImage expected = DrawCell(stock, row, cols[row], false, wxBRUSHSTYLE_TRANSPARENT);
            const wxImage drawn = DrawCell(*own, row, cols[row], false, wxBRUSHSTYLE_TRANSPARENT);
            ASSERT_EQ(expected.GetSize(), drawn.GetSize());
            const std::size_t bytes = static_cast<std::size_t>(expected.GetWidth()) * expected.GetHeight() * 3;
            EXPECT_TRUE(std::equal(expected.GetData(), expected.GetData() + bytes, drawn.GetData())) << texts[row];
        }
}
