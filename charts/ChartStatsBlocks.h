/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartStatsBlocks.h
// Purpose:     Each thermometer's statistics kept per block of table rows, so that a
//              stretch of records is counted from a few blocks and its two ends
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "charts/ChartReadings.h"
#include "charts/ChartStats.h"

/// Once the table has wrapped every record overwrites the oldest one, so statistics
/// summed along can never take a reading away again. Kept per block of grid rows
/// instead, a changed row costs the recount of its block, and any stretch of chart rows
/// is its whole blocks merged plus the rows at its ends.
class ChartStatsBlocks
{
public:
    using Sensors = std::array<SensorStatistics, SENSOR_COUNT>;

    /// Grid rows per block.
    static constexpr int BLOCK_ROWS = 256;

    /// The cache read again the grid rows `changes` names (of `rows` grid rows).
    void Changed(const MeasurementTable::Changes& changes, int rows);
    /// Forgets everything: every block is counted again when next asked.
    void Clear();

    /// Each thermometer's statistics over chart rows first..last of `order`, rows
    /// numbered as chart rows.
    Sensors Count(const ChartRowCache& cache, const ChartRowOrder& order, int first, int last);

    /// Readings looked at so far, for the tests of how much a new record costs.
    uint64_t RowsRead() const { return m_rowsRead; }

private:
    void AddRows(Sensors& sensors, const ChartRowCache& cache, int gridFirst, int gridEnd, int chartShift);
    const Sensors& Block(const ChartRowCache& cache, int block);

    std::vector<Sensors> m_blocks; // over grid rows, rows numbered as grid rows
    std::vector<char> m_stale;
    uint64_t m_rowsRead = 0;
};
