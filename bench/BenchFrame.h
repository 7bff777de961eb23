/////////////////////////////////////////////////////////////////////////////
// Name:        bench/BenchFrame.h
// Purpose:     A shown frame with the measurement grid and gauge, as in the program,
//              and the string table the benches compare the compact one with
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <fstream>
#include <string>

#include <wx/frame.h>
#include <wx/grid.h>

#include "app/LoggerTextWx.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/MeasurementTableFile.h"
#include "measure/RecordParser.h"
#include "tests/support/MeasurementParts.h"

/// Builds the frame (tests/support/MeasurementParts.h, the grid alone above the gauge) and
/// publishes the grid and gauge through the program-wide pointers.
inline wxFrame* ShowMeasurementFrame(TableKind kind)
{
    MeasurementPartsOptions options;
    options.table = kind;
    options.columnLabels = true;
    return ShowMeasurementParts(options).frame;
}

inline void CloseMeasurementFrame(wxFrame* frame)
{
    MeasurementParts parts;
    parts.frame = frame;
    CloseMeasurementParts(parts);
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
