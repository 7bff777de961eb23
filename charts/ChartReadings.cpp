/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartReadings.cpp
// Purpose:     The thermometer readings of the measurement grid, in logger order
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartReadings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <wx/grid.h>

#include "app/LoggerTextWx.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartTime.h"
#include "measure/MeasurementTable.h"

namespace
{

// The compact table straight from its bytes and mark bits.
struct CompactCells
{
    // Held by reference, not owned: the table must outlive this struct, which lives only for one
    // scan.
    const MeasurementTable& table;
    std::string_view Text(int row, int col) const { return table.GetCellBytes(row, col); }
    bool Marked(int row, int col) const { return table.IsMarked(row, col); }
};

// Any other table through the grid.
struct GridCells
{
    wxGrid* grid;
    // Text returns a view into this buffer, so each view stays valid only until the next Text
    // call. The scans finish with a cell's text before they read the next cell.
    std::string scratch;
    std::string_view Text(int row, int col)
    {
        scratch = CellBytes(grid, row, col);
        return scratch;
    }
    bool Marked(int row, int col) const { return IsCellMarked(grid, row, col); }
};

/// One cell's readings by the chart's rule, for the keys found in it (a cell normally holds
/// one): each reading widens range unless the cell is marked or its number unreadable, and
/// the row's first cell of a thermometer gives the row its value, put(sensor, value), NaN
/// when there is none. `open` holds the thermometers still without a cell in the row.
template <typename Put>
void ReadCell(std::string_view text, bool marked, unsigned keys, const std::array<std::size_t, SENSOR_COUNT>& keyAt,
              TemperatureRange& range, unsigned& open, Put&& put)
{
    // Each pass clears the lowest set bit, so every key found in the cell is handled once, lowest
    // thermometer first. For example, keys 0b0101 gives s = 0, then s = 2.
    for (unsigned rest = keys; rest; rest &= rest - 1)
    {
        // rest is non-zero here, so the count of trailing zeros is defined and is the index of the
        // thermometer.
        const int s = __builtin_ctz(rest);
        const unsigned bit = 1u << s;
        std::optional<float> value;
        // A marked cell leaves value empty. Its reading neither widens range nor draws: if it is
        // the row's first cell for that thermometer, the line gets NaN and is cut there.
        if (!marked)
        {
            // keyAt[s] is where FindSensorKeys found key s. Adding 3 steps over a key such as
            // "T1=", so parsing starts at the number.
            value = ParseReadingAfterKey(text.substr(keyAt[s] + 3));
            if (value)
                range.Add(*value);
        }
        // Only the row's first cell with this key sets the series value. Later cells with the same
        // key still widen range above but do not change the line.
        if (open & bit)
        {
            open &= ~bit;
            put(s, value ? *value : std::numeric_limits<float>::quiet_NaN());
        }
    }
}

// Works on CompactCells or GridCells alike. It walks chart rows in logger order through
// order.GridRow and keeps one range across all rows.
template <typename Cells>
void Scan(Cells& cells, const ChartRowOrder& order, int columns, ChartReadings& out)
{
    TemperatureRange range;
    // Shared by every cell. Only the entries whose bits FindSensorKeys returns for the current
    // text are read.
    std::array<std::size_t, SENSOR_COUNT> keyAt{};
    for (int i = 0; i < out.rowCount; ++i)
    {
        const int row = order.GridRow(i);
        // series is laid out thermometer after thermometer, so s of chart row i is at s * stride +
        // i, as ChartReadings::At reads it. For example, with rowCount 100, s = 2 and i = 5 land
        // at index 205.
        float* const series = &out.series[i];
        const std::size_t stride = static_cast<std::size_t>(out.rowCount);
        // One bit per thermometer. A bit is cleared when that thermometer's first cell in the row
        // is read.
        unsigned open = (1u << SENSOR_COUNT) - 1; // thermometers still without a cell in this row
        for (int col = 0; col < columns; ++col)
        {
            const std::string_view text = cells.Text(row, col);
            const unsigned keys = FindSensorKeys(text, keyAt);
            if (!keys)
                continue;
            ReadCell(text, cells.Marked(row, col), keys, keyAt, range, open,
                     [series, stride](int s, float value) { series[s * stride] = value; });
        }
    }
    // Rounded outward once, after every row is read. Series entries that no cell reached keep the
    // ABSENT fill set by ScanChartReadings.
    out.range = range.Rounded();
}

// Grid rows first..last into the cache's arrays, by the same rules as Scan.
template <typename Cells>
void ScanRows(Cells& cells, int first, int last, int columns, std::array<std::vector<float>, SENSOR_COUNT>& series,
              std::vector<float>& low, std::vector<float>& high, std::vector<int>& time)
{
    constexpr float NONE = std::numeric_limits<float>::quiet_NaN();
    std::array<std::size_t, SENSOR_COUNT> keyAt{};
    for (int row = first; row <= last; ++row)
    {
        // Unlike Scan, the range here is per row, giving each row its own low and high.
        TemperatureRange range;
        unsigned open = (1u << SENSOR_COUNT) - 1;
        // Re-read rows are reset first, so no time or reading from an earlier read of the row
        // survives.
        time[row] = -1;
        for (int s = 0; s < SENSOR_COUNT; ++s)
            series[s][row] = ChartReadings::ABSENT;
        for (int col = 0; col < columns; ++col)
        {
            const std::string_view text = cells.Text(row, col);
            // An empty cell is skipped before the time check, so an empty column 1 leaves the time
            // at -1.
            if (text.empty())
                continue;
            // Only column 1 is taken as the time of day. Text that does not parse also gives -1.
            if (col == 1)
                time[row] = ParseTimeOfDay(text).value_or(-1);
            const unsigned keys = FindSensorKeys(text, keyAt);
            if (!keys)
                continue;
            ReadCell(text, cells.Marked(row, col), keys, keyAt, range, open,
                     [&series, row](int s, float value) { series[s][row] = value; });
        }
        // Both stay NaN when the row had no unmarked readable reading.
        low[row] = range.Empty() ? NONE : range.low;
        high[row] = range.Empty() ? NONE : range.high;
    }
}

} // namespace

void ChartRowCache::Clear()
{
    // Resizing to 0 drops every row. Resetting the serial makes the next Update read every row,
    // unless the table's Serial is 0.
    Resize(0);
    m_tableSerial = 0;
}

void ChartRowCache::Resize(int rows)
{
    const std::size_t n = static_cast<std::size_t>(rows);
    // resize keeps existing rows and fills only new ones: ABSENT readings, NaN extremes, time -1.
    for (std::vector<float>& values : m_series)
        values.resize(n, ChartReadings::ABSENT);
    m_low.resize(n, std::numeric_limits<float>::quiet_NaN());
    m_high.resize(n, std::numeric_limits<float>::quiet_NaN());
    m_time.resize(n, -1);
}

void ChartRowCache::ReadRows(wxGrid* grid, int first, int last)
{
    // An empty span, such as first 0 and last -1 for a grid with no rows, reads nothing.
    if (first > last)
        return;
    const int columns = grid->GetNumberCols();
    // The compact table is read from its bytes and mark bits; any other table is read cell by cell
    // through the grid.
    if (const MeasurementTable* table = MeasurementTableOf(grid))
    {
        CompactCells cells{*table};
        ScanRows(cells, first, last, columns, m_series, m_low, m_high, m_time);
    }
    else
    {
        GridCells cells{grid, {}};
        ScanRows(cells, first, last, columns, m_series, m_low, m_high, m_time);
    }
}

MeasurementTable::Changes ChartRowCache::Update(wxGrid* grid)
{
    MeasurementTable::Changes changes;
    // With no grid the copy is emptied and the caller is told that everything changed.
    if (!grid)
    {
        if (Rows() > 0)
            Clear();
        changes.all = true;
        return changes;
    }
    MeasurementTable* table = MeasurementTableOf(grid);
    const int rows = grid->GetNumberRows();
    // Pending changes apply only to the table this copy was built from. A different serial, or no
    // compact table, means every row is read again.
    if (table && table->Serial() == m_tableSerial)
        changes = table->TakeChanges();
    else
    {
        // The table's pending changes are taken and dropped, since every row is about to be
        // re-read anyway.
        if (table)
            table->TakeChanges();
        m_tableSerial = table ? table->Serial() : 0;
        changes.all = true;
    }
    // Shrinking to 0 first makes every row start again from its fill value.
    if (changes.all)
        Resize(0);
    Resize(rows);
    if (changes.all)
    {
        ReadRows(grid, 0, rows - 1);
        changes.first = 0;
        changes.last = rows - 1;
        return changes;
    }
    // Changes may name rows past the current row count. Clamping keeps the read inside the grid:
    // rows shrunk to 10 with changes 8..12 reads rows 8..9.
    ReadRows(grid, changes.first, std::min(changes.last, rows - 1));
    return changes;
}

ChartRowOrder::ChartRowOrder(wxGrid* grid, int rows)
{
    if (!grid || rows <= 0)
        return;
    const int gridRows = grid->GetNumberRows();
    // Only the wrapped measurement grid has its stored rows reordered. Every other grid uses one
    // span ending at its row count.
    if (measurementTableWrapped && grid == measurementGrid)
        m_spans = StoredRowsInOrder();
    else
        m_spans.firstEnd = gridRows;
    // The chart never gets more rows than the spans hold, even if rows asks for more.
    m_count = std::min(rows, m_spans.Count());
}

ChartReadings ScanChartReadings(wxGrid* grid, int rows, int columns)
{
    ChartReadings readings;
    const ChartRowOrder order(grid, rows);
    readings.rowCount = order.Count();
    if (readings.rowCount == 0)
        return readings;
    // When rowCount is above 0, ChartRowOrder has already checked that grid is not null.
    columns = std::min(columns, grid->GetNumberCols());
    // Filled with ABSENT, so thermometers with no key in a row stay ABSENT there.
    readings.series.assign(static_cast<std::size_t>(readings.rowCount) * SENSOR_COUNT, ChartReadings::ABSENT);
    if (const MeasurementTable* table = MeasurementTableOf(grid))
    {
        CompactCells cells{*table};
        Scan(cells, order, columns, readings);
    }
    else
    {
        GridCells cells{grid, {}};
        Scan(cells, order, columns, readings);
    }
    return readings;
}

bool IsCellMarked(wxGrid* grid, int row, int col)
{
    if (const MeasurementTable* table = MeasurementTableOf(grid))
        return table->IsMarked(row, col);
    // Without a compact table, a cell counts as marked only if its background equals wxRED
    // exactly.
    return grid->GetCellBackgroundColour(row, col) == *wxRED;
}

std::string CellBytes(wxGrid* grid, int row, int col)
{
    if (const MeasurementTable* table = MeasurementTableOf(grid))
        return std::string(table->GetCellBytes(row, col));
    // The cell's wxString is converted to 8-bit bytes by WxToLatin1.
    return WxToLatin1(grid->GetCellValue(row, col));
}
