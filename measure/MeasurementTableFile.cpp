/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementTableFile.cpp
// Purpose:     The program-wide measurement table as a measurement text file
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementTableFile.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

#include <wx/file.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/RecordParser.h"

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
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    wxCHECK_RET(table, "no measurement grid with its table");
    if (text.empty())
        return;

    {
        // One batch for the whole file: without it every cell and row repaints.
        wxGridUpdateLocker lock(measurementGrid);
        const int range = progressGauge ? progressGauge->GetRange() : 0;
        int gaugeValue = progressGauge ? progressGauge->GetValue() : 0;
        const int firstRow = measurementCount;

        // Fields are stored as they stand, whatever their length, so that a load and
        // a save give back the file.
        const int rows = ReadMeasurementText(
            text,
            [table, firstRow](int row, int col, std::string_view field) {
                EnsureGridRow(measurementGrid, firstRow + row);
                table->SetCellBytes(firstRow + row, col, field.data(), field.size());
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
            EnsureGridRow(measurementGrid, measurementCount);
        // A file of the stream's rows or more keeps all its rows: the stream goes on in
        // the row after them, then round all of them, so that the oldest row is always
        // the next one it fills.
        if (measurementCount >= MEASUREMENT_ROWS_MAX)
            measurementRingRows = measurementCount + 1;
    }

    if (progressGauge)
        progressGauge->SetValue(0);
    if (notebook && chartPanel && notebook->GetSelection() == 1)
        chartPanel->Refresh();
}

void ReadMeasurementFile(const wxString& path)
{
    wxCHECK_RET(MeasurementTableOf(measurementGrid), "no measurement grid with its table");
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
    const MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    wxCHECK_MSG(table, spans, "measurement grid without its table");
    int last = rows - 1;
    auto rowIsEmpty = [table](int row) {
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            if (!table->GetCellBytes(row, col).empty())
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
    const MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    wxCHECK_MSG(table, std::string(), "no measurement grid with its table");
    const StoredRowSpans spans = StoredRowsInOrder();
    const int firstCount = spans.firstEnd - spans.firstBegin;
    return BuildMeasurementFileText(spans.Count(), [table, &spans, firstCount](int line, int col) {
        const int row = line < firstCount ? spans.firstBegin + line : spans.secondBegin + (line - firstCount);
        return table->GetCellBytes(row, col);
    });
}
