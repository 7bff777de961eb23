/////////////////////////////////////////////////////////////////////////////
// Name:        bench/chart_bench.cpp
// Purpose:     Cost of a full chart redraw against reading the table once, and the
//              memory of a full table with every reading marked
/////////////////////////////////////////////////////////////////////////////
//
// Usage: chart_bench            redraw and floor times at 1,000 / 10,000 / 65,535 rows
//        chart_bench --memory   resident memory of a full, fully marked table
//        chart_bench --analysis DIR
//                               the figures of scripts/measure-analysis: full and zoomed
//                               redraw against the floor, the kept picture alone,
//                               statistics counted afresh from the cells, and the CSV
//                               export of a full table written with its sync into DIR
//                               (alarm limits set and the statistics shown)
//
// The floor is one plain pass over the same table that reads every cell text once
// (every byte of it) through the table's own cell access: what any redraw must pay.
// A redraw is what the chart page's paints do with all eight lines and the statistics
// shown: Wykresy::DrawChart on a 930x520 memory DC, then Wykresy::DrawStatistics on the
// strip under it. Before any timing the bench checks that the chart is in that state and
// fails when it is not.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench/BenchTiming.h"
#include "bench/BenchChart.h"
#include "bench/BenchFrame.h"
#include "bench/RealisticRecords.h"
#include "charts/ChartExport.h"
#include "charts/ChartReadings.h"
#include "charts/Wykresy.h"
#include "charts/WykresyEdycja.h"
#include "text/SafeFile.h"
#include "unattended/Alarms.h"

namespace
{

using Clock = std::chrono::steady_clock;

void FillTable(int records)
{
    ClearMeasurementTable(measurementGrid->GetNumberRows());
    std::string pending;
    for (int n = 0; n < records; ++n)
    {
        pending += RealisticRecord(n);
        if (pending.size() > 900 || n == records - 1)
        {
            const int consumed = StoreMeasurementRecords(pending.data(), static_cast<int>(pending.size()));
            pending.erase(0, static_cast<std::size_t>(consumed));
        }
    }
}

volatile unsigned g_sink;

// Every byte of every cell text of the stored rows, once.
void FloorPass(int rows)
{
    const MeasurementTable& table = *MeasurementTableOf(measurementGrid);
    unsigned sum = 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            for (const char c : table.GetCellBytes(row, col))
                sum += static_cast<unsigned char>(c);
    g_sink = sum;
}

// The same through the grid's own text access, for comparison.
void GridTextPass(int rows)
{
    std::size_t total = 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            total += measurementGrid->GetCellValue(row, col).length();
    g_sink = static_cast<unsigned>(total);
}

int Timings(BenchChart& chart)
{
    chart.ShowAllLinesAndStatistics();
    wxDC& dc = chart.ChartDc();
    for (const int records : {1000, 10000, 65535})
    {
        FillTable(records);
        const int rows = StoredRowsInOrder().Count();
        const int runs = records > 20000 ? 25 : 41;
        chart.Redraw(); // warm up: caches, fonts
        if (!chart.InNamedState(rows))
            return 1;
        FloorPass(rows);
        // Side by side: each round times one redraw and one floor pass, so that a busy
        // machine weighs on both alike.
        std::vector<double> redraws, floors, ratios;
        for (int i = 0; i < runs; ++i)
        {
            redraws.push_back(MedianMs(1, [&] { chart.Redraw(); }));
            floors.push_back(MedianMs(1, [&] { FloorPass(rows); }));
            ratios.push_back(redraws.back() / floors.back());
        }
        const double redraw = Median(redraws);
        const double floor = Median(floors);
        const double gridText = MedianMs(std::max(3, runs / 3), [&] { GridTextPass(rows); });
        sensorMask = 0;
        const double noLines = MedianMs(runs, [&] { Wykresy().DrawChart(dc); });
        sensorMask = 0xFF;
        const double scan = MedianMs(runs, [&] { g_sink = ScanChartReadings(measurementGrid, rows, 10).rowCount; });
        std::printf("rows %d: reading the cells %.2f ms, picture without lines %.2f ms\n", rows, scan, noLines);
        const double lastRatio = Median(ratios);
        std::printf("rows %d: redraw with the statistics %.2f ms, floor %.2f ms, ratio %.2f (median of rounds; "
                    "GetCellValue pass %.2f ms)\n",
                    rows, redraw, floor, lastRatio, gridText);
        std::printf("chart_redraw_ms_%d: %.2f\nchart_floor_ms_%d: %.2f\n", records, redraw, records, floor);
        std::printf("chart_redraw_vs_getcellvalue_%d: %.2f\n", records, redraw / gridText);
        std::printf("chart_redraw_ratio_%d: %.2f\n", records, lastRatio);
    }
    return 0;
}

// Rounds that each time one run of a and one of b, so that a busy machine weighs on both
// alike: the median of each and of their ratios.
struct Paired
{
    double a, b, ratio;
};
template <typename A, typename B>
Paired SideBySide(int runs, A&& a, B&& b)
{
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < runs; ++i)
    {
        as.push_back(MedianMs(1, a));
        bs.push_back(MedianMs(1, b));
        ratios.push_back(as.back() / bs.back());
    }
    return {Median(as), Median(bs), Median(ratios)};
}

int Analysis(BenchChart& chart, const std::string& scratch)
{
    FillTable(MEASUREMENT_ROWS_MAX);
    const int rows = StoredRowsInOrder().Count();
    chart.ShowAllLinesAndStatistics();
    // As a user who left it running would have it: alarm limits on every line, inside its
    // readings (so that their dashed lines are drawn), and the statistics shown, which a
    // drawing brings up to date.
    const auto whole = Wykresy().CountStatistics(0, rows - 1);
    ChartLimitSet limits;
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        const float quarter = (whole[s].Max() - whole[s].Min()) / 4;
        limits[s].low = whole[s].Min() + quarter;
        limits[s].high = whole[s].Max() - quarter;
    }
    SetChartLimits(limits);
    chart.Redraw(); // the first drawing reads every row
    if (!chart.InNamedState(rows))
        return 1;
    FloorPass(rows);

    const Paired full = SideBySide(41, [&] { chart.Redraw(); }, [&] { FloorPass(rows); });
    std::printf("full view, %d rows, 8 lines and the statistics: redraw %.3f ms, floor %.3f ms\n", rowCount, full.a,
                full.b);
    std::printf("chart_redraw_ms: %.3f\nchart_floor_ms: %.3f\nchart_redraw_ratio: %.2f\n", full.a, full.b, full.ratio);
    const double strip = MedianMs(41, [&] { chart.RedrawStatistics(); });
    std::printf("statistics_strip_ms: %.3f\n", strip);

    sensorMask = 0;
    Wykresy().DrawChart(chart.ChartDc());
    const double fixed = MedianMs(41, [&] { Wykresy().DrawChart(chart.ChartDc()); });
    std::printf("chart_fixed_ms: %.3f\n", fixed);
    sensorMask = 0xFF;

    // The oldest 1,000 records: the floor is the same pass over just their cells.
    constexpr int ZOOM_ROWS = 1000;
    Wykresy().ShowSpan({0, ZOOM_ROWS - 1});
    chart.Redraw();
    if (!chart.InNamedState(rows, true))
        return 1;
    const Paired zoom = SideBySide(41, [&] { chart.Redraw(); }, [&] { FloorPass(ZOOM_ROWS); });
    std::printf("zoom of rows 0..%d, 8 lines and the statistics: redraw %.3f ms, floor %.3f ms\n", ZOOM_ROWS - 1,
                zoom.a, zoom.b);
    std::printf("zoom_redraw_ms: %.3f\nzoom_floor_ms: %.3f\nzoom_redraw_ratio: %.2f\n", zoom.a, zoom.b, zoom.ratio);
    const double zoomChart = MedianMs(41, [&] { Wykresy().DrawChart(chart.ChartDc()); });
    const double zoomStrip = MedianMs(41, [&] { chart.RedrawStatistics(); });
    std::printf("zoom of rows 0..%d: the chart's drawing alone %.3f ms, the strip's paint alone %.3f ms\n",
                ZOOM_ROWS - 1, zoomChart, zoomStrip);
    Wykresy().ShowFullView();

    // Statistics from scratch: the chart forgets what it kept, so that the count reads
    // every cell. That it does is checked first with a reading changed behind its back.
    MeasurementTable& table = *MeasurementTableOf(measurementGrid);
    const std::string oldCell(table.GetCellBytes(0, 2));
    const std::string hot = "T1=99.5C";
    table.SetCellBytes(0, 2, hot.data(), hot.size());
    ResetChartState();
    const bool readsCells = Wykresy().CountStatistics(0, rows - 1)[0].Max() == 99.5f;
    table.SetCellBytes(0, 2, oldCell.data(), oldCell.size());
    if (!readsCells)
    {
        std::fprintf(stderr, "the statistics after a reset did not read the cells\n");
        return 1;
    }
    std::vector<double> statsTimes;
    std::array<SensorStatistics, SENSOR_COUNT> counted;
    for (int i = 0; i < 25; ++i)
    {
        ResetChartState();
        statsTimes.push_back(MedianMs(1, [&] { counted = Wykresy().CountStatistics(0, rows - 1); }));
    }
    for (int s = 0; s < SENSOR_COUNT; ++s)
        if (counted[s].Count() != whole[s].Count() || counted[s].Min() != whole[s].Min() ||
            counted[s].Max() != whole[s].Max())
        {
            std::fprintf(stderr, "the statistics from scratch differ from the chart's own for T%d\n", s + 1);
            return 1;
        }
    const double stats = Median(statsTimes);
    ResetChartState();
    Wykresy().CountStatistics(0, rows - 1);
    const double kept = MedianMs(25, [&] { g_sink = Wykresy().CountStatistics(0, rows - 1)[0].Count(); });
    std::printf("statistics of %d rows x 8 (%d readings of T1) from scratch, reading the cells %.3f ms; from the "
                "chart's kept readings %.3f ms\n",
                rows, counted[0].Count(), stats, kept);
    std::printf("stats_ms: %.3f\nstats_kept_ms: %.3f\n", stats, kept);

    // The export as the tool does it once its two questions are answered: the text, then
    // the file replaced with its sync.
    const std::string path = scratch + "/TRM4810_pomiary.csv";
    std::size_t bytes = 0;
    bool written = true;
    std::vector<double> csvTimes, textTimes;
    for (int i = 0; i < 11; ++i)
    {
        std::string text;
        const auto start = Clock::now();
        text = MeasurementCsvText(',');
        const auto made = Clock::now();
        written = WriteFileReplacing(path, text) && written;
        const auto end = Clock::now();
        bytes = text.size();
        csvTimes.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        textTimes.push_back(std::chrono::duration<double, std::milli>(made - start).count());
    }
    std::remove(path.c_str());
    if (!written)
    {
        std::fprintf(stderr, "the CSV file could not be written to %s\n", path.c_str());
        return 1;
    }
    std::printf("CSV of %d rows: %zu bytes, the text alone %.3f ms\ncsv_export_ms: %.3f\n", rows, bytes,
                Median(textTimes), Median(csvTimes));
    return 0;
}

long RssKb()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void Paint()
{
    measurementGrid->Refresh();
    measurementGrid->Update();
    for (int i = 0; i < 5; ++i)
        wxYield();
}

int Memory()
{
    // One record, a mark and a clear first, so that code paths touched by any of them
    // are in the baseline too.
    FillTable(1);
    WykresyEdycja().MarkMatchingCells(measurementGrid, wxString());
    WykresyEdycja().UnmarkAllCells(measurementGrid);
    ClearMeasurementTable(measurementCount);
    Paint();
    const long empty = RssKb();

    FillTable(MEASUREMENT_ROWS_MAX);
    Paint();
    const long filled = RssKb();
    const auto start = Clock::now();
    WykresyEdycja().MarkMatchingCells(measurementGrid, wxString());
    const double markMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    measurementGrid->MakeCellVisible(MEASUREMENT_ROWS_MAX - 1, 0);
    Paint();
    const long marked = RssKb();
    int red = 0;
    for (int row = 0; row < measurementGrid->GetNumberRows(); ++row)
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            red += MeasurementTableOf(measurementGrid)->IsMarked(row, col);
    WykresyEdycja().UnmarkAllCells(measurementGrid);
    Paint();
    const long unmarked = RssKb();

    std::printf("rows: %d, marked cells: %d (of %d readings)\n", measurementGrid->GetNumberRows(), red,
                MEASUREMENT_ROWS_MAX * 8);
    std::printf("rss_empty_kb: %ld\nrss_full_kb: %ld\nrss_full_marked_kb: %ld\nrss_after_unmark_kb: %ld\n", empty,
                filled, marked, unmarked);
    std::printf("marks_memory_mb: %.1f\n", (marked - filled) / 1024.0);
    std::printf("mark_all_ms: %.0f\n", markMs);
    std::printf("marked_table_memory_mb: %.1f\n", (marked - empty) / 1024.0);

    // Every reading beyond its alarm limits: the colour is answered per cell when the
    // grid asks, nothing is kept per cell.
    ChartLimitSet limits;
    for (SensorLimits& own : limits)
        own.high = -100.0f;
    SetChartLimits(limits);
    MeasurementTable::SetHighlight([](std::string_view text) { return CellOutsideLimits(text, ChartLimits()); },
                                   wxColour(255, 165, 0));
    int orange = 0;
    for (int row = 0; row < MEASUREMENT_ROWS_MAX; row += 997)
        orange += measurementGrid->GetCellBackgroundColour(row, 2) == wxColour(255, 165, 0);
    for (int row = 0; row < MEASUREMENT_ROWS_MAX; row += MEASUREMENT_ROWS_MAX / 8)
    {
        measurementGrid->MakeCellVisible(row, 0);
        Paint();
    }
    const long alarmed = RssKb();
    MeasurementTable::SetHighlight(nullptr, wxColour());
    SetChartLimits(ChartLimitSet());
    std::printf("alarm_table_memory_mb: %.1f (cells orange: %d of %d sampled)\n", (alarmed - empty) / 1024.0,
                orange, (MEASUREMENT_ROWS_MAX + 996) / 997);
    return red == MEASUREMENT_ROWS_MAX * 8 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    const bool analysis = argc > 2 && std::strcmp(argv[1], "--analysis") == 0;
    if (argc > 1 && std::strcmp(argv[1], "--analysis") == 0 && !analysis)
    {
        std::fprintf(stderr, "usage: chart_bench --analysis SCRATCH_DIR\n");
        return 2;
    }
    const std::string scratch = analysis ? argv[2] : "";
    const int ours = memory ? 1 : analysis ? 2 : 0;
    if (ours > 0) // wx's own option parser must not see them
    {
        for (int i = 1; i + ours <= argc; ++i)
            argv[i] = argv[i + ours];
        argc -= ours;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);

    wxFrame* frame = ShowMeasurementFrame(TableKind::Compact);
    int rc;
    if (memory)
        rc = Memory();
    else
    {
        BenchChart chart(frame);
        rc = analysis ? Analysis(chart, scratch) : Timings(chart);
    }
    CloseMeasurementFrame(frame);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
