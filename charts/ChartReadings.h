/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartReadings.h
// Purpose:     The thermometer readings of the measurement grid, in logger order
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "charts/ChartScale.h"
#include "measure/MeasurementTableFile.h"

class wxGrid;

/// Chart row i (0 = oldest record) to grid row. Before the table has wrapped that is row
/// i itself; after it, the rows from measurementCount on come first (StoredRowsInOrder).
class ChartRowOrder
{
public:
    /// The first rows of grid in logger order, at most rows of them.
    ChartRowOrder(wxGrid* grid, int rows);

    int Count() const { return m_count; }
    int GridRow(int i) const
    {
        const int first = m_spans.firstEnd - m_spans.firstBegin;
        return i < first ? m_spans.firstBegin + i : m_spans.secondBegin + (i - first);
    }

private:
    StoredRowSpans m_spans;
    int m_count = 0;
};

/// Each thermometer's reading per chart row, read once for a drawing.
struct ChartReadings
{
    /// A row without a cell holding the key: the line goes on across it.
    static constexpr float ABSENT = std::numeric_limits<float>::infinity();

    int rowCount = 0;
    /// Lowest and highest unmarked reading of all eight thermometers, whole degrees.
    TemperatureRange range;
    /// SENSOR_COUNT x rowCount, one thermometer after the other: the reading, NaN where
    /// the line is cut (a marked or unreadable cell), ABSENT.
    std::vector<float> series;

    float At(int i, int s) const { return series[static_cast<std::size_t>(s) * rowCount + i]; }
    static bool IsCut(float v) { return std::isnan(v); }
};

/// Reads columns 0..columns-1 of the first rows of grid in logger order: a cell counts
/// when its text holds "="; every key "T1=".."T8=" in it gives a reading for the range
/// unless the cell is marked; a thermometer's line takes the first cell of the row (in
/// column order) that holds its key.
ChartReadings ScanChartReadings(wxGrid* grid, int rows, int columns);

/// Whether the cell's background is the mark's pure red.
bool IsCellMarked(wxGrid* grid, int row, int col);

/// A cell's text as the 8-bit bytes the logger sent.
std::string CellBytes(wxGrid* grid, int row, int col);
