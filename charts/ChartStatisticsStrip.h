/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartStatisticsStrip.h
// Purpose:     The statistics under the chart: one row per shown line
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartData.h"
#include "charts/ChartStats.h"
#include "charts/ChartStatsBlocks.h"

class wxDC;
class wxWindow;

/// Whether the statistics are shown, and each thermometer's statistics over the rows in
/// view, counted from blocks of rows kept up to date with the readings.
class ChartStatisticsStrip
{
public:
    using Sensors = std::array<SensorStatistics, SENSOR_COUNT>;

    bool Shown() const { return m_shown; }
    /// Shows or hides them; what was counted is counted again when next shown.
    void Toggle();

    /// The readings of the grid rows `changes` names (of `rows` grid rows) changed.
    void Changed(const MeasurementTable::Changes& changes, int rows) { m_blocks.Changed(changes, rows); }
    /// Counts chart rows first..last of data, unless they and their readings are as last
    /// counted.
    void Update(const ChartData& data, int first, int last);
    const Sensors& Counted() const { return m_counted.sensors; }

    /// Chart rows first..last of data counted afresh, row by row.
    static Sensors CountAfresh(const ChartData& data, int first, int last);

    /// The column titles, then one row per thermometer in mask.
    std::vector<std::array<std::string, 6>> Rows(const ChartData& data, uint32_t mask) const;
    /// Paints the rows onto dc.
    void Draw(wxDC& dc, const ChartData& data, uint32_t mask) const;
    /// Gives `panel` the height of the rows for the thermometers in mask.
    void Fit(wxWindow* panel, uint32_t mask) const;

    /// Readings looked at so far.
    uint64_t ReadingsLooked() const { return m_blocks.RowsRead(); }
    /// Hidden, and nothing counted.
    void Clear();

private:
    bool m_shown = false;
    ChartStatsBlocks m_blocks;
    struct Tally
    {
        bool valid = false;
        uint64_t version = 0; // of the data counted
        int first = 0, last = -1;
        Sensors sensors;
    } m_counted;
};
