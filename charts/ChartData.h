/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartData.h
// Purpose:     The readings the chart keeps of the measurement table, in logger order
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartLayout.h"
#include "charts/ChartReadings.h"

class wxGrid;

/// The chart's copy of the table: each grid row's readings, the logger order of the rows
/// and their places on the time axis, brought up to date before each use.
class ChartData
{
public:
    /// What an update found.
    struct News
    {
        MeasurementTable::Changes changes; ///< grid rows read again
        /// Units the rows that stayed moved by on the axis asked for: the oldest records
        /// left a wrapped table (on the time axis, by the day the axis starts on).
        double rowsMoved = 0;
    };
    /// Brings everything up to date with `grid` (the program's measurement grid or none);
    /// the places on the time axis only when `timeAxis`.
    News Update(wxGrid* grid, bool timeAxis);
    /// Forgets everything.
    void Clear();

    const ChartRowCache& Cache() const { return m_cache; }
    const ChartRowOrder& Order() const { return m_order; }
    int Count() const { return m_order.Count(); }
    /// Bumps whenever the readings or the order changed.
    uint64_t Version() const { return m_version; }

    /// The rows on the row or (after an Update for it) the time axis.
    ChartAxisRows AxisRows(bool timeAxis) const { return {Count(), timeAxis, &m_positions}; }
    ChartLineSource Lines() const;

    /// Lowest and highest unmarked reading of chart rows first..last, whole degrees.
    TemperatureRange RangeOfRows(int first, int last) const;
    /// The same, kept while neither the rows nor their readings change: redrawing a full
    /// table reads its readings only when they changed.
    TemperatureRange RangeOfShownRows(int first, int last);

    /// "hh:mm:ss" of chart row i's "Time:" cell, "--:--:--" without one.
    std::string RowTime(int chartRow) const;

private:
    ChartRowCache m_cache;
    ChartRowOrder m_order{nullptr, 0};
    uint64_t m_version = 0;
    std::vector<double> m_positions;
    uint64_t m_positionsVersion = UINT64_MAX;

    struct RangeMemo
    {
        uint64_t version = UINT64_MAX;
        int first = 0, last = -1;
        TemperatureRange range;
    } m_rangeMemo;
};
