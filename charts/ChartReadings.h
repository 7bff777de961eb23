/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartReadings.h
// Purpose:     The thermometer readings of the measurement grid, in logger order
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "charts/ChartScale.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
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
    /// How many chart rows from i on lie in grid rows one after another.
    int RunFrom(int i) const
    {
        const int first = m_spans.firstEnd - m_spans.firstBegin;
        return i < first ? first - i : m_count - i;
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

/// The chart's copy of what it reads from every grid row, kept between drawings so that a
/// redraw, a zoom or the statistics need not read the cells again: only the rows that
/// the compact table reports changed are read again (a grid with any other table: every
/// row, every time).
class ChartRowCache
{
public:
    /// Brings the copy up to date with grid; returns the grid rows read again.
    MeasurementTable::Changes Update(wxGrid* grid);
    /// Forgets everything: the next Update reads every row.
    void Clear();

    int Rows() const { return static_cast<int>(m_time.size()); }
    /// Thermometer s's reading in grid row `row` as its line takes it (the first cell that
    /// holds its key): the number, NaN where the line is cut, ChartReadings::ABSENT.
    float Value(int s, int row) const { return m_series[s][row]; }
    /// Thermometer s's Value of every row.
    const float* Series(int s) const { return m_series[s].data(); }
    /// Lowest and highest unmarked reading of any key in the row; NaN when none.
    float Low(int row) const { return m_low[row]; }
    float High(int row) const { return m_high[row]; }
    /// The time of day of the row's "Time:" cell in seconds; -1 when it has none.
    int TimeOfDay(int row) const { return m_time[row]; }

private:
    void Resize(int rows);
    void ReadRows(wxGrid* grid, int first, int last);

    std::array<std::vector<float>, SENSOR_COUNT> m_series;
    std::vector<float> m_low, m_high;
    std::vector<int> m_time;
    uint64_t m_tableSerial = 0;
};

/// Whether the cell's background is the mark's pure red.
bool IsCellMarked(wxGrid* grid, int row, int col);

/// A cell's text as the 8-bit bytes the logger sent.
std::string CellBytes(wxGrid* grid, int row, int col);
