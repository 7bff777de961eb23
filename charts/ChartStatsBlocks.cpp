/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartStatsBlocks.cpp
// Purpose:     Each thermometer's statistics kept per block of table rows
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartStatsBlocks.h"

#include <algorithm>

void ChartStatsBlocks::Clear()
{
    m_blocks.clear();
    m_stale.clear();
}

void ChartStatsBlocks::Changed(const MeasurementTable::Changes& changes, int rows)
{
    // Rounds up to whole blocks: 600 rows make (600 + 255) / 256 = 3 blocks, the last holding 88
    // rows. A negative row count counts as no rows.
    const std::size_t blocks = static_cast<std::size_t>((std::max(rows, 0) + BLOCK_ROWS - 1) / BLOCK_ROWS);
    if (changes.all || blocks != m_blocks.size())
    {
        // A row count that changed moves no reading of the blocks that stay, but the
        // last block's end moved with it.
        const std::size_t keep = changes.all ? 0 : std::min(blocks, m_blocks.size());
        m_blocks.resize(blocks);
        m_stale.resize(blocks, 1);
        // Marking starts one block before keep, because the last kept block's end moved. Going
        // from 2 blocks to 3 keeps 2 and marks blocks 1 and 2. When all changed, keep is 0 and
        // every block is marked.
        std::fill(m_stale.begin() + static_cast<long>(keep > 0 ? keep - 1 : 0), m_stale.end(), 1);
        if (changes.all)
            return;
    }
    // An empty range of changed rows marks no further block.
    if (changes.first > changes.last)
        return;
    const int from = std::max(changes.first, 0) / BLOCK_ROWS;
    // Clamped to the last block, so changed rows past the table's end index nothing outside
    // m_stale. With no blocks at all, to is -1 and the loop does not run.
    const int to = std::min(changes.last / BLOCK_ROWS, static_cast<int>(blocks) - 1);
    for (int b = from; b <= to; ++b)
        m_stale[static_cast<std::size_t>(b)] = 1;
}

void ChartStatsBlocks::AddRows(Sensors& sensors, const ChartRowCache& cache, int gridFirst, int gridEnd,
                               int chartShift)
{
    if (gridFirst >= gridEnd)
        return;
    // Counts every grid row looked at for each thermometer, absent and cut readings included, so
    // RowsRead measures work done rather than readings kept.
    m_rowsRead += static_cast<uint64_t>(gridEnd - gridFirst) * SENSOR_COUNT;
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        SensorStatistics& sensor = sensors[s];
        const float* series = cache.Series(s);
        for (int row = gridFirst; row < gridEnd; ++row)
        {
            const float v = series[row];
            // Absent and cut readings leave the statistics untouched. The rest are numbered as
            // chart rows by adding chartShift, which is 0 when a block counts in its own grid
            // numbering.
            if (v != ChartReadings::ABSENT && !ChartReadings::IsCut(v))
                sensor.Add(v, row + chartShift);
        }
    }
}

const ChartStatsBlocks::Sensors& ChartStatsBlocks::Block(const ChartRowCache& cache, int block)
{
    const std::size_t b = static_cast<std::size_t>(block);
    // A stale block is recounted from an empty set, because statistics cannot take a reading away.
    // block must be below the count Changed last gave m_blocks.
    if (m_stale[b])
    {
        m_blocks[b] = Sensors();
        const int first = block * BLOCK_ROWS;
        // The last block may be short and ends at cache.Rows(): with 600 rows, block 2 covers grid
        // rows 512..599.
        AddRows(m_blocks[b], cache, first, std::min(first + BLOCK_ROWS, cache.Rows()), 0);
        m_stale[b] = 0;
    }
    return m_blocks[b];
}

ChartStatsBlocks::Sensors ChartStatsBlocks::Count(const ChartRowCache& cache, const ChartRowOrder& order, int first,
                                                  int last)
{
    Sensors sensors;
    first = std::max(first, 0);
    last = std::min(last, order.Count() - 1);
    const int blocks = static_cast<int>(m_blocks.size());
    // The chart rows lie in at most two stretches of grid rows, each counted in order.
    for (int i = first; i <= last;)
    {
        // The result is used as the count of consecutive grid rows from chart row i, cut to the
        // rows still wanted. A run of 0 or less ends the loop so it cannot spin.
        const int run = std::min(order.RunFrom(i), last - i + 1);
        if (run <= 0)
            break;
        const int gridFirst = order.GridRow(i);
        const int gridEnd = gridFirst + run;
        // shift turns a grid row into its chart row: chart row 10 sitting at grid row 300 gives
        // -290.
        const int shift = i - gridFirst;
        // A run reaching past the cache's rows is read row by row up to the cache's end, and ends
        // the count.
        if (gridEnd > cache.Rows())
        {
            AddRows(sensors, cache, gridFirst, std::min(gridEnd, cache.Rows()), shift);
            break;
        }
        // Whole blocks from the first boundary at or after gridFirst.
        const int firstWhole = (gridFirst + BLOCK_ROWS - 1) / BLOCK_ROWS;
        int endWhole = gridEnd / BLOCK_ROWS;
        // The short last block counts as whole only when the run ends at the table's last row.
        // With 600 rows and gridEnd 600, endWhole is 3 rather than 2.
        if (gridEnd == cache.Rows() && gridEnd % BLOCK_ROWS != 0)
            endWhole = gridEnd / BLOCK_ROWS + 1; // the short last block is whole too
        endWhole = std::min(endWhole, blocks);
        // No whole block lies inside the run, for example grid rows 10..200, so every row is read
        // directly.
        if (firstWhole >= endWhole)
            AddRows(sensors, cache, gridFirst, gridEnd, shift);
        else
        {
            // Head rows, then whole blocks, then tail rows, in grid order. Merge takes the other
            // set's readings as later ones, so this order keeps the first row of a tied extreme as
            // the earliest.
            AddRows(sensors, cache, gridFirst, firstWhole * BLOCK_ROWS, shift);
            for (int b = firstWhole; b < endWhole; ++b)
                for (int s = 0; s < SENSOR_COUNT; ++s)
                    sensors[s].Merge(Block(cache, b)[s], shift);
            // std::min leaves the tail empty when endWhole took in the short last block, whose
            // boundary lies past gridEnd.
            AddRows(sensors, cache, std::min(endWhole * BLOCK_ROWS, gridEnd), gridEnd, shift);
        }
        i += run;
    }
    return sensors;
}
