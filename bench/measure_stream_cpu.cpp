/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_stream_cpu.cpp
// Purpose:     Not a test: scripts/measure-stream-cpu runs it. The program's CPU while
//              the simulator streams at the line's full rate, with the table page shown
//              and then the chart with all eight lines and the statistics; then again
//              with the chart after a 65,535-row file was loaded, so that the stream
//              wraps the table. Recording on and alarm limits set. Prints "name: value"
//              lines; a run whose chart is not in that state fails.
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "unattended/AlarmWatch.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "bench/ChartPageState.h"
#include "bench/RealisticRecords.h"
#include "charts/Wykresy.h"
#include "gui/GUIFrame.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/MeasurementTableFile.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// The program's own event loop for a while, as the application runs it (no polling).
double CpuPercentFor(std::chrono::seconds span)
{
    wxEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(static_cast<int>(std::chrono::milliseconds(span).count()));
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    loop.Run();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (CpuSeconds() - cpu) / wall;
}

/// The stored rows in the order they came, each as its cells' texts, wrapped or not.
std::vector<std::vector<std::string>> StoredRows()
{
    const MeasurementTable& table = *MeasurementTableOf(measurementGrid);
    const StoredRowSpans spans = StoredRowsInOrder();
    std::vector<std::vector<std::string>> rows;
    auto add = [&](int row) {
        std::vector<std::string> cells;
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            cells.emplace_back(table.GetCellBytes(row, col));
        rows.push_back(std::move(cells));
    };
    for (int row = spans.firstBegin; row < spans.firstEnd; ++row)
        add(row);
    for (int row = spans.secondBegin; row < spans.secondEnd; ++row)
        add(row);
    return rows;
}

class MeasureStreamCpu : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void SetAlarmLimits()
    {
        ChartLimitSet limits;
        for (SensorLimits& own : limits)
        {
            own.low = 18.0f;
            own.high = 24.0f;
        }
        m_frame->Recording().Alarms().SetLimits(limits, DEFAULT_HYSTERESIS);
    }

    /// The chart page with all eight lines and the statistics, through the page's tools.
    void ShowChartAsMeasured()
    {
        ClickTab(1);
        for (int s = 0; s < SENSOR_COUNT; ++s)
            ClickTool(ID_TOOL_SENSOR1 + s);
        ClickTool(ID_TOOL_STATISTICS);
        PumpFor(std::chrono::milliseconds(1500)); // a chart timer tick and its paints
        AssertEveryLineAndTheStripShown();
    }

    struct ChartRun
    {
        double cpu;
        int records;
        int chartPaints;
        int statisticsPaints;
    };
    /// 20 s of streaming with the chart page as measured, counting what was painted.
    ChartRun MeasureChart()
    {
        PaintCount chart(chartPanel);
        PaintCount strip(statisticsPanel);
        const int before = measurementCount;
        ChartRun run{};
        run.cpu = CpuPercentFor(std::chrono::seconds(20));
        // The next row to fill goes round the ring once the table has wrapped.
        run.records = (measurementCount - before + measurementRingRows) % measurementRingRows;
        run.chartPaints = chart.Count();
        run.statisticsPaints = strip.Count();
        return run;
    }

    /// Every record the logger sent is among the stored rows, one after another in the
    /// order sent, once the ones still on their way have been stored.
    bool SentRecordsStoredInOrder(std::size_t* storedCount, std::size_t* sentCount)
    {
        PumpFor(500ms);
        const auto sent = RecordsIn(TranscriptBytes(Logger().Transcript(), "TX"));
        std::vector<std::vector<std::string>> rows;
        auto allThere = [&] {
            rows = StoredRows();
            return !sent.empty() && std::search(rows.begin(), rows.end(), sent.begin(), sent.end()) != rows.end();
        };
        const bool inOrder = PumpUntil(allThere, 2000ms);
        *storedCount = rows.size();
        *sentCount = sent.size();
        return inOrder;
    }
};

TEST_F(MeasureStreamCpu, FullRate)
{
    // 0.008 s a record: about what 115,200 bit/s carries.
    ASSERT_TRUE(LoggerSession({"--period", "0.008", "--first-record", "1"}));
    SetAlarmLimits();
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 200; }, 10000ms));

    const int before = measurementCount;
    const double table = CpuPercentFor(20s);
    const int tableRecords = measurementCount - before;

    ShowChartAsMeasured();
    if (HasFatalFailure())
        return;
    const ChartRun chart = MeasureChart();

    std::size_t stored = 0, sent = 0;
    const bool inOrder = SentRecordsStoredInOrder(&stored, &sent);
    std::printf("records_per_s_table: %.1f\n", tableRecords / 20.0);
    std::printf("records_per_s_chart: %.1f\n", chart.records / 20.0);
    std::printf("chart_paints: %d, statistics_paints: %d (20 s)\n", chart.chartPaints, chart.statisticsPaints);
    std::printf("records_in_order: %s (%zu rows, %zu sent)\n", inOrder ? "yes" : "NO", stored, sent);
    std::printf("stream_cpu_percent_table: %.1f\n", table);
    // The chart figure stands only when the page was painted as measured all along.
    ASSERT_GE(chart.chartPaints, 10) << "the chart was hardly painted";
    ASSERT_GE(chart.statisticsPaints, 10) << "the statistics strip was hardly painted";
    ASSERT_EQ(sensorMask, 0xFFu);
    ASSERT_TRUE(ChartStatisticsShown());
    std::printf("stream_cpu_percent_chart: %.1f\n", chart.cpu);
    std::fflush(stdout);
}

TEST_F(MeasureStreamCpu, FullRateWrapped)
{
    // A file of 65,535 records loaded through the load tool before connecting: the stream
    // then stores after them and wraps the table with its first record.
    MakeFrame();
    {
        std::ofstream file(m_dir.File("pelna_tabela.txt"), std::ios::binary);
        for (int n = 0; n < MEASUREMENT_ROWS_MAX; ++n)
            file << RealisticFileLine(n);
    }
    ModalRecorder::Answer open;
    open.directory = m_dir.Path();
    open.filename = "pelna_tabela.txt";
    m_boxes.Push(open);
    ClickTool(ID_TOOL_LOAD);
    ASSERT_EQ(StoredRowsInOrder().Count(), MEASUREMENT_ROWS_MAX) << "the file did not fill the table";
    m_boxes.Clear();

    ASSERT_TRUE(LoggerSession({"--period", "0.008", "--first-record", "1"}));
    SetAlarmLimits();
    ShowChartAsMeasured();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(PumpUntil([] { return measurementTableWrapped && measurementCount >= 200; }, 10000ms))
        << "the stream did not wrap the table";
    ASSERT_GE(StoredRowsInOrder().Count(), MEASUREMENT_ROWS_MAX);
    ASSERT_EQ(rowCount, StoredRowsInOrder().Count()) << "the chart does not show the whole table";

    const ChartRun chart = MeasureChart();

    std::size_t stored = 0, sent = 0;
    const bool inOrder = SentRecordsStoredInOrder(&stored, &sent);
    std::printf("records_per_s_chart_wrapped: %.1f\n", chart.records / 20.0);
    std::printf("chart_paints_wrapped: %d, statistics_paints: %d (20 s)\n", chart.chartPaints,
                chart.statisticsPaints);
    std::printf("records_in_order_wrapped: %s (%zu rows, %zu sent)\n", inOrder ? "yes" : "NO", stored, sent);
    ASSERT_TRUE(measurementTableWrapped);
    ASSERT_GE(chart.chartPaints, 10) << "the chart was hardly painted";
    ASSERT_GE(chart.statisticsPaints, 10) << "the statistics strip was hardly painted";
    ASSERT_EQ(sensorMask, 0xFFu);
    ASSERT_TRUE(ChartStatisticsShown());
    std::printf("stream_cpu_percent_chart_wrapped: %.1f\n", chart.cpu);
    std::fflush(stdout);
}
} // namespace
