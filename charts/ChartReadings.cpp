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
#include "measure/MeasurementTable.h"

namespace
{

// The compact table straight from its bytes and mark bits.
struct CompactCells
{
    const MeasurementTable& table;
    std::string_view Text(int row, int col) const { return table.GetCellBytes(row, col); }
    bool Marked(int row, int col) const { return table.IsMarked(row, col); }
};

// Any other table through the grid.
struct GridCells
{
    wxGrid* grid;
    std::string scratch;
    std::string_view Text(int row, int col)
    {
        scratch = CellBytes(grid, row, col);
        return scratch;
    }
    bool Marked(int row, int col) const { return IsCellMarked(grid, row, col); }
};

template <typename Cells>
void Scan(Cells& cells, const ChartRowOrder& order, int columns, ChartReadings& out)
{
    TemperatureRange range;
    std::array<std::size_t, SENSOR_COUNT> keyAt{};
    for (int i = 0; i < out.rowCount; ++i)
    {
        const int row = order.GridRow(i);
        float* const series = &out.series[i];
        const std::size_t stride = static_cast<std::size_t>(out.rowCount);
        unsigned open = (1u << SENSOR_COUNT) - 1; // thermometers still without a cell in this row
        for (int col = 0; col < columns; ++col)
        {
            const std::string_view text = cells.Text(row, col);
            const unsigned keys = FindSensorKeys(text, keyAt);
            if (!keys)
                continue;
            const bool marked = cells.Marked(row, col);
            // Only the keys found: a cell normally holds one.
            for (unsigned rest = keys; rest; rest &= rest - 1)
            {
                const int s = __builtin_ctz(rest);
                const unsigned bit = 1u << s;
                std::optional<float> value;
                if (!marked)
                {
                    value = ParseReadingAfterKey(text.substr(keyAt[s] + 3));
                    if (value)
                        range.Add(*value);
                }
                if (open & bit)
                {
                    open &= ~bit;
                    series[s * stride] = value ? *value : std::numeric_limits<float>::quiet_NaN();
                }
            }
        }
    }
    out.range = range.Rounded();
}

} // namespace

ChartRowOrder::ChartRowOrder(wxGrid* grid, int rows)
{
    if (!grid || rows <= 0)
        return;
    const int gridRows = grid->GetNumberRows();
    if (measurementTableWrapped && grid == measurementGrid)
        m_spans = StoredRowsInOrder();
    else
        m_spans.firstEnd = gridRows;
    m_count = std::min(rows, m_spans.Count());
}

ChartReadings ScanChartReadings(wxGrid* grid, int rows, int columns)
{
    ChartReadings readings;
    const ChartRowOrder order(grid, rows);
    readings.rowCount = order.Count();
    if (readings.rowCount == 0)
        return readings;
    columns = std::min(columns, grid->GetNumberCols());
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
    return grid->GetCellBackgroundColour(row, col) == *wxRED;
}

std::string CellBytes(wxGrid* grid, int row, int col)
{
    if (const MeasurementTable* table = MeasurementTableOf(grid))
        return std::string(table->GetCellBytes(row, col));
    return WxToLatin1(grid->GetCellValue(row, col));
}
