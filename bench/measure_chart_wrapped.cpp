/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_chart_wrapped.cpp
// Purpose:     Not a test: scripts/measure-chart runs it. One record stored into a
//              wrapped table and the redraw it causes, with the chart page shown at
//              930x520, the whole table on the row axis, all eight lines and the
//              statistics strip. Prints "name: value" lines; a run whose page is not in
//              that state fails.
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/panel.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "bench/BenchTiming.h"
#include "bench/ChartPageState.h"
#include "bench/RealisticRecords.h"
#include "charts/Wykresy.h"
#include "gui/GUIFrame.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"
#include "measure/RecordParser.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramDriver.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// Records n.. through the poll's entry, in pieces of the receive ring's size.
void Stream(int first, int count)
{
    std::string pending;
    for (int n = first; n < first + count; ++n)
    {
        pending += RealisticRecord(n);
        if (pending.size() > 900 || n == first + count - 1)
        {
            const int consumed = StoreMeasurementRecords(pending.data(), static_cast<int>(pending.size()));
            pending.erase(0, static_cast<std::size_t>(consumed));
        }
    }
}

class MeasureChartWrapped : public FrameTest
{
};

TEST_F(MeasureChartWrapped, StoreAndRedraw)
{
    const wxSize CHART(930, 520);
    // A full table and then some: the stream has wrapped it.
    Stream(0, MEASUREMENT_ROWS_MAX + 100);
    ASSERT_TRUE(measurementTableWrapped);
    ASSERT_EQ(StoredRowsInOrder().Count(), MEASUREMENT_ROWS_MAX);

    ClickTab(1);
    for (int s = 0; s < SENSOR_COUNT; ++s)
        ClickTool(ID_TOOL_SENSOR1 + s);
    ClickTool(ID_TOOL_STATISTICS);
    PumpFor(300ms);
    // The frame sized so that the chart's panel is 930x520 with the strip under it (the
    // frame's least size is only a hint to the user, not a part of what is measured).
    const wxSize pageBefore = chartPanel->GetClientSize();
    const wxSize frameBefore = m_frame->GetSize();
    m_frame->SetMinSize(wxDefaultSize);
    for (int i = 0; i < 10 && chartPanel->GetClientSize() != CHART; ++i)
    {
        m_frame->SetSize(m_frame->GetSize() + CHART - chartPanel->GetClientSize());
        m_frame->Layout();
        PumpFor(200ms);
    }
    ASSERT_EQ(chartPanel->GetClientSize(), CHART);
    std::printf("chart panel %dx%d in a %dx%d frame, made %dx%d in a %dx%d frame\n", pageBefore.x, pageBefore.y,
                frameBefore.x, frameBefore.y, CHART.x, CHART.y, m_frame->GetSize().x, m_frame->GetSize().y);
    AssertEveryLineAndTheStripShown();

    PaintCount chartPaints(chartPanel);
    PaintCount stripPaints(statisticsPanel);
    // One record stored, then what the chart timer's tick does with it: the page's two
    // paints. Each run must have painted both, over the whole table.
    int next = MEASUREMENT_ROWS_MAX + 100;
    auto storeAndRedraw = [&](double* storeMs, double* chartMs) {
        const int chartBefore = chartPaints.Count();
        const int stripBefore = stripPaints.Count();
        const std::string record = RealisticRecord(next++);
        const auto start = Clock::now();
        StoreMeasurementRecords(record.data(), static_cast<int>(record.size()));
        const auto stored = Clock::now();
        Wykresy().RefreshChartIfChanged();
        chartPanel->Update();
        const auto charted = Clock::now();
        statisticsPanel->Update();
        const auto end = Clock::now();
        *storeMs = std::chrono::duration<double, std::milli>(stored - start).count();
        *chartMs = std::chrono::duration<double, std::milli>(charted - stored).count();
        EXPECT_EQ(chartPaints.Count(), chartBefore + 1) << "the chart was not painted once";
        EXPECT_EQ(stripPaints.Count(), stripBefore + 1) << "the statistics strip was not painted once";
        EXPECT_EQ(rowCount, MEASUREMENT_ROWS_MAX) << "the chart does not show the whole table";
        return std::chrono::duration<double, std::milli>(end - start).count();
    };
    double storeMs = 0, chartMs = 0;
    for (int i = 0; i < 5; ++i) // warm up
        storeAndRedraw(&storeMs, &chartMs);
    std::vector<double> totals, stores, charts, strips;
    for (int i = 0; i < 201 && !HasFailure(); ++i)
    {
        totals.push_back(storeAndRedraw(&storeMs, &chartMs));
        stores.push_back(storeMs);
        charts.push_back(chartMs);
        strips.push_back(totals.back() - storeMs - chartMs);
        PumpFor(2ms); // as records come apart, with the event loop in between
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(measurementTableWrapped);
    std::sort(totals.begin(), totals.end());
    std::printf("one record into the wrapped table of %d rows and the redraw at %dx%d (8 lines, statistics): "
                "median %.3f ms, fastest %.3f ms, 90th percentile %.3f ms; medians of the parts: the store %.3f ms, "
                "the chart's paint %.3f ms, the strip's paint %.3f ms\n",
                StoredRowsInOrder().Count(), CHART.x, CHART.y, Median(totals), totals.front(),
                totals[totals.size() * 9 / 10], Median(stores), Median(charts), Median(strips));
    std::printf("redraw_ms_wrapped: %.3f\n", Median(totals));
    std::fflush(stdout);
}
} // namespace
