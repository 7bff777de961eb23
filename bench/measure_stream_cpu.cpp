/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_stream_cpu.cpp
// Purpose:     Not a test: scripts/measure-stream-cpu runs it. The program's CPU while
//              the simulator streams at the line's full rate, with the table page shown
//              and then the chart with all eight lines and the statistics; recording on
//              and alarm limits set. Prints "name: value" lines.
/////////////////////////////////////////////////////////////////////////////

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "unattended/AlarmWatch.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "gui/GUIFrame.h"
#include "tests/support/GuiTestSupport.h"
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

class MeasureStreamCpu : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }
};

TEST_F(MeasureStreamCpu, FullRate)
{
    // 0.008 s a record: about what 115,200 bit/s carries.
    ASSERT_TRUE(LoggerSession({"--period", "0.008", "--first-record", "1"}));
    ChartLimitSet limits;
    for (SensorLimits& own : limits)
    {
        own.low = 18.0f;
        own.high = 24.0f;
    }
    m_frame->Recording().Alarms().SetLimits(limits, DEFAULT_HYSTERESIS);
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 200; }, 10000ms));

    const int before = measurementCount;
    const double table = CpuPercentFor(20s);
    const int tableRecords = measurementCount - before;

    ClickTab(1);
    ClickTool(ID_TOOL_STATISTICS);
    const int chartBefore = measurementCount;
    const double chart = CpuPercentFor(20s);
    const int chartRecords = measurementCount - chartBefore;

    // Every record the logger had sent is in the table, in order, once the ones still on
    // their way (the stream goes on meanwhile) have been stored.
    PumpFor(500ms);
    const auto sent = RecordsIn(TranscriptBytes(Logger().Transcript(), "TX"));
    PumpUntil([&] { return TableRows().size() >= sent.size(); }, 2000ms);
    const auto rows = TableRows();
    const bool inOrder = rows.size() >= sent.size() && std::equal(sent.begin(), sent.end(), rows.begin());
    std::printf("records_per_s_table: %.1f\n", tableRecords / 20.0);
    std::printf("records_per_s_chart: %.1f\n", chartRecords / 20.0);
    std::printf("records_in_order: %s (%zu rows, %zu sent)\n", inOrder ? "yes" : "NO", rows.size(), sent.size());
    std::printf("stream_cpu_percent_table: %.1f\n", table);
    std::printf("stream_cpu_percent_chart: %.1f\n", chart);
    std::fflush(stdout);
}
} // namespace
