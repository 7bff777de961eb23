/////////////////////////////////////////////////////////////////////////////
// Name:        bench/BenchFrame.h
// Purpose:     A shown frame with the measurement grid and gauge, as in the program
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include "app/LoggerTextWx.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/MeasurementTableFile.h"
#include "measure/RecordParser.h"

/// Either the compact table or, for comparison, the grid's own string table.
enum class TableKind
{
    Compact,
    String
};

/// Builds the frame and publishes the grid and gauge through the program-wide pointers.
inline wxFrame* ShowMeasurementFrame(TableKind kind)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "measurement table", wxDefaultPosition, wxSize(1000, 600));
    auto* grid = new MeasurementGrid(frame, wxID_ANY);
    if (kind == TableKind::Compact)
        grid->SetTable(new MeasurementTable(MEASUREMENT_GRID_ROWS), true, wxGrid::wxGridSelectCells);
    else
        grid->CreateGrid(MEASUREMENT_GRID_ROWS, MEASUREMENT_COLUMNS);
    static const char* const labels[] = {"data",     "czas",     "czujnik1", "czujnik2", "czujnik3",
                                         "czujnik4", "czujnik5", "czujnik6", "czujnik7", "czujnik8"};
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
        grid->SetColLabelValue(col, labels[col]);
    auto* gauge = new wxGauge(frame, wxID_ANY, 100);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    sizer->Add(gauge, 0, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    for (int i = 0; i < 5; ++i)
        wxYield();
    measurementGrid = grid;
    measurementCount = 0;
    progressGauge = gauge;
    return frame;
}

inline void CloseMeasurementFrame(wxFrame* frame)
{
    measurementGrid = nullptr;
    progressGauge = nullptr;
    frame->Destroy();
    wxYield();
}

// The program stores only into the compact table. For the comparison the string table gets
// the same cells through the grid, one SetCellValue per field.

/// StoreMeasurementRecords into the grid of either kind.
inline int StoreRecords(TableKind kind, const char* text, int length)
{
    if (kind == TableKind::Compact)
        return StoreMeasurementRecords(text, length);
    const std::size_t consumed =
        ForEachMeasurementRecord(text, static_cast<std::size_t>(length), [](const RecordScan& scan) {
            const int row = measurementCount;
            EnsureGridRow(measurementGrid, row);
            for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
                if (!scan.fields[col].empty())
                    measurementGrid->SetCellValue(row, col, Latin1ToWx(scan.fields[col]));
            measurementTableWrapped = measurementTableWrapped || row + 1 >= MEASUREMENT_ROWS_MAX;
            measurementCount = row + 1 >= MEASUREMENT_ROWS_MAX ? 0 : row + 1;
        });
    return static_cast<int>(consumed);
}

/// ReadMeasurementFile into the grid of either kind (for the string table without the
/// gauge's hundred steps).
inline void ReadFile(TableKind kind, const wxString& path)
{
    if (kind == TableKind::Compact)
    {
        ReadMeasurementFile(path);
        return;
    }
    std::string text;
    if (!ReadMeasurementFileBytes(path, text))
        return;
    wxGridUpdateLocker lock(measurementGrid);
    const int firstRow = measurementCount;
    const int rows = ReadMeasurementText(text, [firstRow](int row, int col, std::string_view field) {
        EnsureGridRow(measurementGrid, firstRow + row);
        measurementGrid->SetCellValue(firstRow + row, col, Latin1ToWx(field));
    });
    measurementCount = firstRow + rows;
    if (rows > 0)
        EnsureGridRow(measurementGrid, measurementCount);
}
