/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementFile.cpp
// Purpose:     The measurement text file: its text and its reader
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementFile.h"

#include "text/LoggerText.h"

// ----------------------------------------------------------------------------
// writing the text
// ----------------------------------------------------------------------------

void AppendMeasurementLine(std::string& out,
                           const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells)
{
    for (const std::string_view cell : cells)
    {
        out.append(cell);
        out.push_back(';');
    }
    out.append("\r\n");
}

std::string BuildMeasurementFileText(int rowCount,
                                     const std::function<std::string_view(int row, int column)>& cellText)
{
    std::string out;
    if (rowCount <= 0)
        return out;
    // A typical full row is about 110 bytes; one reservation avoids regrowing 7 MB.
    out.reserve(static_cast<std::size_t>(rowCount) * 112);
    std::array<std::string_view, MEASUREMENT_COLUMNS> cells;
    for (int row = 0; row < rowCount; ++row)
    {
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            cells[col] = cellText(row, col);
        AppendMeasurementLine(out, cells);
    }
    return out;
}

// ----------------------------------------------------------------------------
// reading the text
// ----------------------------------------------------------------------------

int MeasurementFieldColumn(std::string_view field)
{
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
        if (field.find(RECORD_KEYS[col]) != std::string_view::npos)
            return col;
    return -1;
}

int ReadMeasurementText(std::string_view text, const MeasurementFieldSink& onField,
                        const MeasurementProgressSink& onProgress)
{
    text = text.substr(0, text.find('\0'));
    const std::size_t total = text.size();
    int row = 0;
    bool rowHasCells = false;
    std::size_t pos = 0;
    for (;;)
    {
        // A line end ends a field as a semicolon does, and also the row, so that a file
        // whose lines lack the last ";" still gives one row per line.
        const std::size_t stop = text.find_first_of(";\r\n", pos);
        if (stop == std::string_view::npos)
            break;
        const bool lineEnd = text[stop] != ';';
        const std::string_view field = Trim(text.substr(pos, stop - pos));
        pos = stop + 1;

        if (onProgress)
            onProgress(pos, total);

        const int col = MeasurementFieldColumn(field);
        if (col >= 0)
        {
            onField(row, col, field);
            rowHasCells = true;
            if (col == LAST_MEASUREMENT_COLUMN)
            {
                ++row;
                rowHasCells = false;
            }
        }
        if (lineEnd && rowHasCells)
        {
            ++row;
            rowHasCells = false;
        }
    }
    return row;
}
