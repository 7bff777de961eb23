/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementStream.cpp
// Purpose:     The logger's records stored into the program-wide measurement table
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementStream.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include <wx/app.h>
#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementTable.h"
#include "measure/RecordParser.h"

namespace
{

// The grid has rows that ReserveMeasurementRows made for a transfer.
bool gs_rowsReserved = false;
// Records now stored come from the live stream.
bool gs_live = false;
// Set from field 0 of each live record that stored at least one field. ResetMeasurementState
// empties it; ClearMeasurementTable, imports and file loads leave it as it is.
std::optional<uint32_t> gs_lastLiveNumber;

// The grid whose view is held (in a batch) until the timer lets it go; empty once the
// grid has been destroyed.
wxWeakRef<wxGrid> gs_heldGrid;
// Made on the first held batch and reused after that. Its one-shot tick releases whatever grid is
// held.
wxTimer* gs_viewTimer = nullptr;

// The time of the previous store. HoldView compares it with now to tell a record that comes alone
// from one in a burst.
std::chrono::steady_clock::time_point gs_lastStore;

/// Stored rows reach the view in batches: the grid lays itself out and repaints once per
/// batch instead of once per record (at the line's full rate that was most of the
/// program's time). A record that comes alone repaints only its row, at once.
void HoldView(wxGrid* grid)
{
    // Example: records arrive at 0, 100 and 200 ms after a quiet spell. The first is alone and
    // repaints its row at once. The second begins a batch and starts the 300 ms timer. The third
    // finds its grid already held, and the timer is not restarted.
    const auto now = std::chrono::steady_clock::now();
    const bool alone = now - gs_lastStore >= std::chrono::milliseconds(MEASUREMENT_VIEW_BATCH_MS);
    gs_lastStore = now;
    // Without wxTheApp no timer event could end the batch, so the view is never held then.
    if (alone || gs_heldGrid == grid || !wxTheApp)
        return;
    // Only one grid is tracked, so a batch still open on another grid is ended first.
    ReleaseMeasurementView();
    if (!gs_viewTimer)
    {
        gs_viewTimer = new wxTimer;
        gs_viewTimer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { ReleaseMeasurementView(); });
    }
    // While the batch count is above zero, StoreRecord skips its per-row RefreshBlock. EndBatch in
    // ReleaseMeasurementView then repaints everything at once.
    grid->BeginBatch();
    gs_heldGrid = grid;
    gs_viewTimer->StartOnce(MEASUREMENT_VIEW_BATCH_MS);
}

void StoreRecord(wxGrid* grid, MeasurementTable& table, const RecordScan& scan)
{
    HoldView(grid);
    // measurementCount is the next row to fill, not the number of records held.
    const int row = measurementCount;
    EnsureGridRow(grid, row);
    bool stored = false;
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
    {
        const std::string_view field = scan.fields[col];
        // An empty field leaves that cell as it was. A record with no non-empty field stores
        // nothing and does not advance measurementCount, though its row may already have been
        // appended.
        if (field.empty())
            continue;
        table.SetCellBytes(row, col, field.data(), field.size());
        stored = true;
    }
    if (!stored)
        return;
    if (measurementStoreHook)
        measurementStoreHook(scan.fields);
    if (gs_live)
        gs_lastLiveNumber = RecordNumber(scan.fields[0]);
    if (gs_live && liveRecordStored)
        liveRecordStored(row);
    // SetCellBytes bypasses the grid, which therefore has to be told to repaint.
    if (grid->GetBatchCount() == 0 && grid->IsShownOnScreen())
        grid->RefreshBlock(row, 0, row, LAST_MEASUREMENT_COLUMN);
    // Example: with measurementRingRows 65535, row 65534 wraps the count to 0 and sets the wrap
    // flag. After a loaded file of 70000 rows the ring is 70001, so row 70000 is filled before the
    // wrap.
    if (row + 1 >= measurementRingRows)
    {
        measurementCount = 0;
        measurementTableWrapped = true;
    }
    else
        measurementCount = row + 1;
}

} // namespace

int32_t measurementRingRows = MEASUREMENT_ROWS_MAX;
void (*measurementStoreHook)(const std::array<std::string_view, 10>& fields) = nullptr;
void (*liveRecordStored)(int row) = nullptr;

void ReleaseMeasurementView()
{
    // The timer is stopped so that it cannot fire later for a batch already ended here.
    if (gs_viewTimer)
        gs_viewTimer->Stop();
    // The weak reference reads null once the grid is destroyed. The batch count is checked so that
    // EndBatch is never called with no batch open.
    wxGrid* const grid = gs_heldGrid;
    gs_heldGrid = nullptr;
    if (grid && grid->GetBatchCount() > 0)
        grid->EndBatch();
}

void ResetMeasurementState()
{
    ReleaseMeasurementView();
    measurementCount = 0;
    measurementTableWrapped = false;
    measurementRingRows = MEASUREMENT_ROWS_MAX;
    gs_rowsReserved = false;
    gs_lastLiveNumber.reset();
}

bool ParseMeasurementRecord(const char* text, int length)
{
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    wxCHECK_MSG(table, false, "no measurement grid with its table");
    if (!text || length <= 0)
        return false;
    const RecordScan scan = ScanMeasurementRecord(text, static_cast<std::size_t>(length));
    // An incomplete record stores nothing and leaves measurementCount unchanged.
    if (!scan.complete)
        return false;
    StoreRecord(measurementGrid, *table, scan);
    return true;
}

int StoreMeasurementRecords(const char* text, int length)
{
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    wxCHECK_MSG(table, 0, "no measurement grid with its table");
    if (!text || length <= 0)
        return 0;
    // The count of bytes that the scan consumed, which the caller uses to keep the rest for the
    // next call.
    const std::size_t consumed = ForEachMeasurementRecord(
        text, static_cast<std::size_t>(length),
        [table](const RecordScan& scan) { StoreRecord(measurementGrid, *table, scan); });
    return static_cast<int>(consumed);
}

bool StoreLiveRecord(const char* text, int length)
{
    // StoreRecord reads gs_live to record the live number and call liveRecordStored. It is cleared
    // again as soon as the store returns.
    gs_live = true;
    const bool stored = ParseMeasurementRecord(text, length);
    gs_live = false;
    return stored;
}

int StoreLiveRecords(const char* text, int length)
{
    gs_live = true;
    const int consumed = StoreMeasurementRecords(text, length);
    gs_live = false;
    return consumed;
}

std::optional<uint32_t> LastLiveRecordNumber()
{
    return gs_lastLiveNumber;
}

void ReserveMeasurementRows(int rows)
{
    wxCHECK_RET(measurementGrid, "no measurement grid");
    const int have = measurementGrid->GetNumberRows();
    // Example: rows 1000 on a grid of 20 appends 980 rows in one call. The flag is set only when
    // rows were actually added.
    const int want = std::min(rows, static_cast<int>(MEASUREMENT_ROWS_MAX));
    if (want > have)
    {
        measurementGrid->AppendRows(want - have);
        gs_rowsReserved = true;
    }
}

void ReleaseReservedRows()
{
    if (!gs_rowsReserved || !measurementGrid)
        return;
    gs_rowsReserved = false;
    // After a wrap every row may hold a record, so none are deleted.
    if (measurementTableWrapped)
        return;
    // Example: with 500 records stored and 1000 rows, rows 500 to 999 go. The grid is never cut
    // below 20 rows.
    const int keep = std::max(MEASUREMENT_GRID_ROWS, static_cast<int>(measurementCount));
    const int rows = measurementGrid->GetNumberRows();
    if (rows > keep)
        measurementGrid->DeleteRows(keep, rows - keep);
}

void ClearMeasurementTable(int rowsInUse)
{
    wxCHECK_RET(measurementGrid, "no measurement grid");
    measurementGrid->ClearGrid();
    if (rowsInUse > MEASUREMENT_GRID_ROWS)
    {
        // Rows go from the top. Example: rowsInUse 50 on a grid of 60 rows deletes 30, leaving 30.
        const int surplus = std::min(rowsInUse - MEASUREMENT_GRID_ROWS, measurementGrid->GetNumberRows());
        if (surplus > 0)
            measurementGrid->DeleteRows(0, surplus);
    }
    measurementCount = 0;
    measurementTableWrapped = false;
    measurementRingRows = MEASUREMENT_ROWS_MAX;
    gs_rowsReserved = false;
}
