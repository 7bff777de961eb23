/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_grid_paint.cpp
// Purpose:     The cost of painting the measurement grid's cells whole, with the
//              program's cell renderer and with the grid's stock one
/////////////////////////////////////////////////////////////////////////////
//
// While a logger streams, every appended row makes the toolkit repaint the whole grid
// window, so this is what each record costs on screen. Prints "name: value" lines:
//   grid_paint_ms        a full paint of 20 rows x 10 cells, the program's renderer
//   grid_paint_stock_ms  the same with wxGridCellStringRenderer

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementCellRenderer.h"
#include "measure/MeasurementTable.h"
#include "tests/support/GuiTestSupport.h"

namespace
{

// Median of rounds of 25 paints, in ms per paint.
double PaintMs()
{
    wxWindow* cells = measurementGrid->GetGridWindow();
    cells->Refresh();
    cells->Update();
    std::vector<double> rounds;
    for (int round = 0; round < 9; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 25; ++i)
        {
            cells->Refresh();
            cells->Update();
        }
        rounds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                         25);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

} // namespace

using MeasureGridPaint = FrameTest;

TEST_F(MeasureGridPaint, FullPaint)
{
    MeasurementTable& table = *MeasurementTableOf(measurementGrid);
    for (int row = 0; row < 20; ++row)
    {
        const std::string cells[MEASUREMENT_COLUMNS] = {
            "N:" + std::to_string(row + 1), "Time:08:00:" + std::to_string(10 + row), "T1=20.5C", "T2=-3.25C",
            "T3=21.0C", "T4=22.25C", "T5=19.0C", "T6=18.5C", "T7=20.0C", "T8=20.5C"};
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            table.SetCellBytes(row, col, cells[col].data(), cells[col].size());
    }
    const double own = PaintMs();
    measurementGrid->SetDefaultRenderer(new wxGridCellStringRenderer);
    const double stock = PaintMs();
    std::printf("grid_paint_ms: %.2f\ngrid_paint_stock_ms: %.2f\n", own, stock);
}
