/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementStream.cpp
// Purpose:     Operations on the program-wide measurement table
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementStream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include <wx/file.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "app/LoggerTextWx.h"
#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementTable.h"
#include "measure/RecordParser.h"

namespace
{

// ----------------------------------------------------------------------------
// cell access: the compact table directly, any other table through the grid
// ----------------------------------------------------------------------------

class GridCells
{
public:
    explicit GridCells(wxGrid* grid) : m_grid(grid), m_table(MeasurementTableOf(grid)) {}

    void Set(int row, int col, std::string_view bytes)
    {
        if (m_table)
            m_table->SetCellBytes(row, col, bytes.data(), bytes.size());
        else
            m_grid->SetCellValue(row, col, Latin1ToWx(bytes));
    }

    std::string_view Get(int row, int col)
    {
        if (m_table)
            return m_table->GetCellBytes(row, col);
        // One buffer per column: a caller holds the ten views of a row at once.
        std::string& bytes = m_scratch[col];
        bytes = WxToLatin1(m_grid->GetCellValue(row, col));
        return bytes;
    }

    // SetCellBytes bypasses the grid, which therefore has to be told to repaint.
    void RowChanged(int row)
    {
        if (m_table && m_grid->GetBatchCount() == 0 && m_grid->IsShownOnScreen())
            m_grid->RefreshBlock(row, 0, row, LAST_MEASUREMENT_COLUMN);
    }

    void EnsureRow(int row)
    {
        const int rows = m_grid->GetNumberRows();
        if (rows <= row)
            m_grid->AppendRows(row - rows + 1);
    }

private:
    wxGrid* m_grid;
    MeasurementTable* m_table;
    std::array<std::string, MEASUREMENT_COLUMNS> m_scratch;
};

void StoreRecord(GridCells& cells, const RecordScan& scan)
{
    const int row = measurementCount;
    cells.EnsureRow(row);
    bool stored = false;
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
    {
        if (scan.fields[col].empty())
            continue;
        cells.Set(row, col, scan.fields[col]);
        stored = true;
    }
    if (!stored)
        return;
    cells.RowChanged(row);
    if (row + 1 >= MEASUREMENT_ROWS_MAX)
    {
        measurementCount = 0;
        measurementTableWrapped = true;
    }
    else
        measurementCount = row + 1;
}

} // namespace

// ----------------------------------------------------------------------------
// the stream
// ----------------------------------------------------------------------------

void ResetMeasurementState()
{
    measurementCount = 0;
    measurementTableWrapped = false;
}

bool ParseMeasurementRecord(const char* text, int length)
{
    wxCHECK_MSG(measurementGrid, false, "no measurement grid");
    if (!text || length <= 0)
        return false;
    const RecordScan scan = ScanMeasurementRecord(text, static_cast<std::size_t>(length));
    if (!scan.complete)
        return false;
    GridCells cells(measurementGrid);
    StoreRecord(cells, scan);
    return true;
}

int StoreMeasurementRecords(const char* text, int length)
{
    wxCHECK_MSG(measurementGrid, 0, "no measurement grid");
    if (!text || length <= 0)
        return 0;
    GridCells cells(measurementGrid);
    const std::size_t consumed = ForEachMeasurementRecord(
        text, static_cast<std::size_t>(length), [&cells](const RecordScan& scan) { StoreRecord(cells, scan); });
    return static_cast<int>(consumed);
}

void ReserveMeasurementRows(int rows)
{
    wxCHECK_RET(measurementGrid, "no measurement grid");
    const int have = measurementGrid->GetNumberRows();
    const int want = std::min(rows, static_cast<int>(MEASUREMENT_ROWS_MAX));
    if (want > have)
        measurementGrid->AppendRows(want - have);
}

void ClearMeasurementTable(int rowsInUse)
{
    wxCHECK_RET(measurementGrid, "no measurement grid");
    measurementGrid->ClearGrid();
    if (rowsInUse > MEASUREMENT_GRID_ROWS)
    {
        const int surplus = std::min(rowsInUse - MEASUREMENT_GRID_ROWS, measurementGrid->GetNumberRows());
        if (surplus > 0)
            measurementGrid->DeleteRows(0, surplus);
    }
    measurementCount = 0;
    measurementTableWrapped = false;
}

// ----------------------------------------------------------------------------
// the text file
// ----------------------------------------------------------------------------

namespace
{

bool ReadWholeFile(wxFile& file, std::string& text)
{
    // The length is only a hint: a directory opens fine and reports any length at all.
    const wxFileOffset size = file.Length();
    if (size == wxInvalidOffset)
        return false;
    constexpr wxFileOffset RESERVE_MAX = wxFileOffset(64) << 20;
    char chunk[65536];
    try
    {
        text.reserve(static_cast<std::size_t>(std::min(size, RESERVE_MAX)));
        for (;;)
        {
            const ssize_t n = file.Read(chunk, sizeof chunk);
            if (n == wxInvalidOffset)
                return false;
            if (n == 0)
                return true;
            text.append(chunk, static_cast<std::size_t>(n));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false; // a file too big for memory is a file that cannot be read
    }
}

} // namespace

bool ReadMeasurementFileBytes(const wxString& path, std::string& text)
{
    text.clear();
    bool read = false;
    {
        // Errors are the program's own box, never wx's English log box.
        wxLogNull quiet;
        wxFile file;
        if (file.Open(path, wxFile::read))
        {
            read = ReadWholeFile(file, text);
            file.Close();
        }
    }
    if (read)
        return true;
    text.clear();
    ShowModalBox(wxString::FromUTF8("Błąd otwarcia pliku"), wxString::FromUTF8("BŁĄD"), wxOK | wxICON_ERROR);
    return false;
}

void StoreMeasurementFileText(const std::string& text)
{
    wxCHECK_RET(measurementGrid, "no measurement grid");
    if (text.empty())
        return;

    {
        // One batch for the whole file: without it every cell and row repaints.
        wxGridUpdateLocker lock(measurementGrid);
        GridCells cells(measurementGrid);
        const int range = progressGauge ? progressGauge->GetRange() : 0;
        int gaugeValue = progressGauge ? progressGauge->GetValue() : 0;
        const int firstRow = measurementCount;

        // Fields are stored as they stand, whatever their length, so that a load and
        // a save give back the file.
        const int rows = ReadMeasurementText(
            text,
            [&cells, firstRow](int row, int col, std::string_view field) {
                cells.EnsureRow(firstRow + row);
                cells.Set(firstRow + row, col, field);
            },
            [range, &gaugeValue](std::size_t done, std::size_t total) {
                if (!progressGauge || total == 0)
                    return;
                const int value = static_cast<int>(static_cast<int64_t>(range) * static_cast<int64_t>(done) /
                                                   static_cast<int64_t>(total));
                if (value != gaugeValue)
                {
                    gaugeValue = value;
                    progressGauge->SetValue(value);
                }
            });
        measurementCount = firstRow + rows;
        if (rows > 0)
            cells.EnsureRow(measurementCount);
    }

    if (progressGauge)
        progressGauge->SetValue(0);
    if (notebook && chartPanel && notebook->GetSelection() == 1)
        chartPanel->Refresh();
}

void ReadMeasurementFile(const wxString& path)
{
    wxCHECK_RET(measurementGrid, "no measurement grid");
    std::string text;
    if (ReadMeasurementFileBytes(path, text))
        StoreMeasurementFileText(text);
}

StoredRowSpans StoredRowsInOrder()
{
    StoredRowSpans spans;
    if (!measurementGrid)
        return spans;
    const int rows = measurementGrid->GetNumberRows();
    const int count = std::min(measurementCount, rows);
    if (!measurementTableWrapped)
    {
        spans.firstEnd = count;
        return spans;
    }
    // After a wrap the older records stand below measurementCount, up to the last row
    // that holds any text (a loaded file can leave more rows than the stream fills).
    int last = rows - 1;
    GridCells cells(measurementGrid);
    auto rowIsEmpty = [&cells](int row) {
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            if (!cells.Get(row, col).empty())
                return false;
        return true;
    };
    while (last >= count && rowIsEmpty(last))
        --last;
    spans.firstBegin = count;
    spans.firstEnd = last + 1;
    spans.secondEnd = count;
    return spans;
}

std::string MeasurementFileText()
{
    wxCHECK_MSG(measurementGrid, std::string(), "no measurement grid");
    GridCells cells(measurementGrid);
    const StoredRowSpans spans = StoredRowsInOrder();
    const int firstCount = spans.firstEnd - spans.firstBegin;
    return BuildMeasurementFileText(spans.Count(), [&cells, &spans, firstCount](int line, int col) {
        const int row = line < firstCount ? spans.firstBegin + line : spans.secondBegin + (line - firstCount);
        return cells.Get(row, col);
    });
}
