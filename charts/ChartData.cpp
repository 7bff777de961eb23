/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartData.cpp
// Purpose:     The readings the chart keeps of the measurement table, in logger order
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartData.h"

#include <algorithm>

#include <wx/grid.h>

#include "app/ZmienneStatyczne.h"
#include "charts/ChartTime.h"

static_assert(ChartLineSource::ABSENT == ChartReadings::ABSENT, "the lines read the cache's readings as they are");

namespace
{

// Rows that hold records: measurementCount, or all stored rows once the table wrapped.
int StoredRowTotal()
{
    return measurementTableWrapped ? StoredRowsInOrder().Count() : measurementCount;
}

// Records of `before` that are no longer in `after`: in a wrapped table each new record
// takes the place of the oldest one. Counted from where the newest record went, round
// the ring of the stored rows.
int RecordsDropped(const ChartRowOrder& before, const ChartRowOrder& after)
{
    const int ring = after.Count();
    if (!measurementTableWrapped || before.Count() == 0 || ring == 0)
        return 0;
    const int added = ((after.GridRow(ring - 1) - before.GridRow(before.Count() - 1)) % ring + ring) % ring;
    return std::clamp(before.Count() + added - ring, 0, before.Count());
}

} // namespace

ChartData::News ChartData::Update(wxGrid* grid, bool timeAxis)
{
    News news;
    news.changes = m_cache.Update(grid);
    const ChartRowOrder order(grid, grid ? StoredRowTotal() : 0);
    const bool reordered =
        order.Count() != m_order.Count() || (order.Count() > 0 && order.GridRow(0) != m_order.GridRow(0));
    const int dropped = news.changes.all ? 0 : RecordsDropped(m_order, order);
    const int newestBefore = m_order.Count() - 1;
    const bool positionsCurrent = m_positionsVersion == m_version;
    if (news.changes.Any() || reordered)
        ++m_version;
    m_order = order;
    if (!timeAxis)
    {
        news.rowsMoved = -dropped;
        return news;
    }
    if (m_positionsVersion == m_version)
        return news;
    std::vector<int> times(static_cast<std::size_t>(m_order.Count()));
    for (int i = 0; i < m_order.Count(); ++i)
        times[i] = m_cache.TimeOfDay(m_order.GridRow(i));
    std::vector<double> positions = TimeAxisPositions(times);
    // The time axis starts at midnight of the oldest record's day: once that day left the
    // table, every place moved back by a day.
    const int kept = newestBefore - dropped;
    if (dropped > 0 && positionsCurrent && kept >= 0 && kept < static_cast<int>(positions.size()) &&
        newestBefore < static_cast<int>(m_positions.size()))
        news.rowsMoved = positions[kept] - m_positions[newestBefore];
    m_positions = std::move(positions);
    m_positionsVersion = m_version;
    return news;
}

void ChartData::Clear()
{
    m_cache.Clear();
    m_order = ChartRowOrder(nullptr, 0);
    m_positions = std::vector<double>();
    m_positionsVersion = UINT64_MAX;
    m_rangeMemo = RangeMemo();
}

ChartLineSource ChartData::Lines() const
{
    ChartLineSource lines;
    for (int s = 0; s < SENSOR_COUNT; ++s)
        lines.series[s] = m_cache.Series(s);
    lines.count = m_order.Count();
    if (lines.count == 0)
        return lines;
    lines.firstBegin = m_order.GridRow(0);
    lines.firstCount = m_order.RunFrom(0);
    if (lines.firstCount < lines.count)
        lines.secondBegin = m_order.GridRow(lines.firstCount);
    return lines;
}

TemperatureRange ChartData::RangeOfRows(int first, int last) const
{
    TemperatureRange range;
    for (int i = first; i <= last; ++i)
    {
        const int row = m_order.GridRow(i);
        const float low = m_cache.Low(row);
        if (low == low) // not NaN
        {
            range.Add(low);
            range.Add(m_cache.High(row));
        }
    }
    return range.Rounded();
}

TemperatureRange ChartData::RangeOfShownRows(int first, int last)
{
    RangeMemo& memo = m_rangeMemo;
    if (memo.version != m_version || memo.first != first || memo.last != last)
        memo = {m_version, first, last, RangeOfRows(first, last)};
    return memo.range;
}

std::string ChartData::RowTime(int chartRow) const
{
    if (chartRow < 0 || chartRow >= m_order.Count())
        return "--:--:--";
    const int t = m_cache.TimeOfDay(m_order.GridRow(chartRow));
    return t < 0 ? std::string("--:--:--") : FormatTimeOfDay(t);
}
