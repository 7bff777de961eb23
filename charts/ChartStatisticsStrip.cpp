/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartStatisticsStrip.cpp
// Purpose:     The statistics under the chart: one row per shown line
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartStatisticsStrip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/window.h>

#include "charts/ChartPicture.h"

namespace
{

int LinesIn(uint32_t mask)
{
    // Counts the set bits among the low SENSOR_COUNT bits, one per shown thermometer.
    int lines = 0;
    for (int s = 0; s < SENSOR_COUNT; ++s)
        lines += (mask >> s) & 1u;
    return lines;
}

} // namespace

void ChartStatisticsStrip::Toggle()
{
    m_shown = !m_shown;
    // A default Tally is not valid, so the next Update counts again.
    m_counted = Tally();
}

void ChartStatisticsStrip::Clear()
{
    m_shown = false;
    m_blocks.Clear();
    m_counted = Tally();
}

void ChartStatisticsStrip::Update(const ChartData& data, int first, int last)
{
    // What was counted is reused only while the data version and the row span both match.
    if (m_counted.valid && m_counted.version == data.Version() && m_counted.first == first && m_counted.last == last)
        return;
    // Counted from the blocks kept by Changed rather than cell by cell.
    m_counted.sensors = m_blocks.Count(data.Cache(), data.Order(), first, last);
    m_counted.valid = true;
    m_counted.version = data.Version();
    m_counted.first = first;
    m_counted.last = last;
}

ChartStatisticsStrip::Sensors ChartStatisticsStrip::CountAfresh(const ChartData& data, int first, int last)
{
    Sensors sensors;
    // The span is clamped to the data's rows. A span that ends up empty leaves every count at
    // zero.
    first = std::max(first, 0);
    last = std::min(last, data.Count() - 1);
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        SensorStatistics& sensor = sensors[s];
        for (int i = first; i <= last; ++i)
        {
            const float v = data.Cache().Value(s, data.Order().GridRow(i));
            // ABSENT rows and cut (NaN) rows are left out of the statistics.
            if (v != ChartReadings::ABSENT && !ChartReadings::IsCut(v))
                sensor.Add(v, i);
        }
    }
    return sensors;
}

std::vector<std::array<std::string, 6>> ChartStatisticsStrip::Rows(const ChartData& data, uint32_t mask) const
{
    std::vector<std::array<std::string, 6>> rows;
    std::array<std::string, 6> titles;
    for (int c = 0; c < 6; ++c)
        titles[c] = STATISTICS_TITLES[c];
    // The titles form row 0, so Draw and Fit count one line more than the shown thermometers.
    rows.push_back(titles);
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        if (!(mask & (1u << s)))
            continue;
        const SensorStatistics& stats = m_counted.sensors[s];
        rows.push_back(StatisticsCells(s, stats, data.RowTime(stats.MinRow()), data.RowTime(stats.MaxRow())));
    }
    return rows;
}

void ChartStatisticsStrip::Fit(wxWindow* panel, uint32_t mask) const
{
    if (!panel || !m_shown)
        return;
    wxClientDC dc(panel);
    dc.SetFont(ChartFont());
    const int line = dc.GetCharHeight() + 4;
    const int height = (1 + std::max(LinesIn(mask), 1)) * line + 8;
    // The parent is laid out again only when the height actually changes.
    if (panel->GetMinSize().y != height)
    {
        panel->SetMinSize(wxSize(-1, height));
        panel->GetParent()->Layout();
    }
    panel->Refresh(false);
}

void ChartStatisticsStrip::Draw(wxDC& dc, const ChartData& data, uint32_t mask) const
{
    const wxSize size = dc.GetSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(ChartFont());
    dc.SetBackgroundMode(wxTRANSPARENT);
    const std::vector<std::array<std::string, 6>> rows = Rows(data, mask);
    std::array<int, 6> widths{};
    for (const auto& row : rows)
        for (int c = 0; c < 6; ++c)
            widths[c] = std::max(widths[c], dc.GetTextExtent(wxString::FromUTF8(row[c])).x);
    const int line = dc.GetCharHeight() + 4;
    int y = 4;
    // Rows past the bottom of dc are not drawn.
    for (std::size_t r = 0; r < rows.size() && y < size.y; ++r)
    {
        int sensor = -1;
        if (r > 0)
            sensor = std::atoi(rows[r][0].c_str() + std::strlen("czujnik ")) - 1;
        dc.SetTextForeground(sensor >= 0 && sensor < SENSOR_COUNT ? SERIES_COLOURS[sensor] : CHART_GREY);
        int x = 8;
        for (int c = 0; c < 6; ++c)
        {
            dc.DrawText(wxString::FromUTF8(rows[r][c]), x, y);
            x += widths[c] + 24;
        }
        y += line;
    }
    // Only the title row was built, so no thermometer is in mask.
    if (rows.size() == 1)
    {
        dc.SetTextForeground(CHART_GREY);
        dc.DrawText(wxString::FromUTF8("brak pokazanych czujników"), 8, y);
    }
}
