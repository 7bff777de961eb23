/////////////////////////////////////////////////////////////////////////////
// Name:        bench/BenchChart.h
// Purpose:     The chart as its page shows it, for the benches without the main frame
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdio>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"
#include "measure/MeasurementTableFile.h"

/// A 930x520 picture of the chart and, under it, the statistics strip of the program's own
/// height for the shown lines. A redraw is what the page's two paints do: the chart, then
/// the strip when it is shown (the chart's drawing asks for that).
class BenchChart
{
public:
    static constexpr int WIDTH = 930;
    static constexpr int HEIGHT = 520;

    /// The strip is a panel of the frame's, published as statisticsPanel so that the
    /// program sizes it as on the chart page.
    explicit BenchChart(wxFrame* frame) : m_chart(WIDTH, HEIGHT), m_chartDc(m_chart)
    {
        m_strip = new wxPanel(frame, wxID_ANY);
        m_strip->Hide();
        if (wxSizer* sizer = frame->GetSizer())
            sizer->Add(m_strip, 0, wxEXPAND);
        statisticsPanel = m_strip;
    }
    ~BenchChart()
    {
        m_stripDc.SelectObject(wxNullBitmap);
        m_chartDc.SelectObject(wxNullBitmap);
        ReleaseChartPictures();
        statisticsPanel = nullptr;
    }
    BenchChart(const BenchChart&) = delete;
    BenchChart& operator=(const BenchChart&) = delete;

    /// All eight lines and the statistics, as the page's tools would leave them.
    void ShowAllLinesAndStatistics()
    {
        sensorMask = 0xFF;
        if (!ChartStatisticsShown())
            Wykresy().ToggleStatistics();
        Wykresy().FitStatisticsPanel();
    }

    /// One redraw of the page: the chart, and the strip when it is shown.
    void Redraw()
    {
        Wykresy().DrawChart(m_chartDc);
        if (ChartStatisticsShown())
            RedrawStatistics();
    }

    /// The strip's paint alone.
    void RedrawStatistics()
    {
        const int height = m_strip->GetMinSize().y;
        if (!m_stripBitmap.IsOk() || m_stripBitmap.GetHeight() != height)
        {
            m_stripDc.SelectObject(wxNullBitmap);
            m_stripBitmap = wxBitmap(WIDTH, height);
            m_stripDc.SelectObject(m_stripBitmap);
        }
        Wykresy().DrawStatistics(m_stripDc);
    }

    wxDC& ChartDc() { return m_chartDc; }

    /// Whether the last drawing was of the whole state the figures name: every line, the
    /// statistics strip shown and sized for all of them, `rows` rows on the row axis in
    /// full view (or, with `zoom`, a zoom). Says what is missing on stderr.
    bool InNamedState(int rows, bool zoom = false) const
    {
        std::string missing;
        if (sensorMask != 0xFF)
            missing += " not every line shown;";
        if (!ChartStatisticsShown() || !m_strip->IsShown() || !m_stripBitmap.IsOk())
            missing += " the statistics strip not shown;";
        else if (Wykresy().StatisticsRows().size() != 1 + SENSOR_COUNT)
            missing += " the statistics strip not holding every line;";
        if (ChartTimeAxisShown())
            missing += " not the row axis;";
        if (CurrentChartView().zoomed != zoom)
            missing += zoom ? " not zoomed;" : " not the full view;";
        if (!zoom && rowCount != rows)
            missing += " drawn " + std::to_string(rowCount) + " rows, not " + std::to_string(rows) + ";";
        if (missing.empty())
            return true;
        std::fprintf(stderr, "the chart is not in the measured state:%s\n", missing.c_str());
        return false;
    }

private:
    wxPanel* m_strip;
    wxBitmap m_chart;
    wxMemoryDC m_chartDc;
    wxBitmap m_stripBitmap;
    wxMemoryDC m_stripDc;
};
