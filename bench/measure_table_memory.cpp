/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_table_memory.cpp
// Purpose:     Resident memory of a full measurement table in a shown grid
/////////////////////////////////////////////////////////////////////////////
//
// Fills the grid of a shown frame with 65,535 records through the poll's entry, scrolls
// to the end and paints, draws the chart of them as its page shows it (all eight lines
// and the statistics: the chart keeps its own parsed copy of the readings, and its
// pictures), and prints how much the process grew over the same grid and chart empty.
// With --load the rows come from a 65,535-line measurement file instead, and the time
// of the load is printed too.
// Usage: measure_table_memory [--string-table | --load]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench/BenchChart.h"
#include "bench/BenchFrame.h"
#include "bench/RealisticRecords.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"

namespace
{

struct Usage
{
    long rssKb;
    std::size_t heapBytes;
};

Usage Measure()
{
    // Give freed heap back first, so that only live memory counts.
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    Usage usage{0, heap.uordblks + heap.hblkhd}; // large blocks are mmapped apart from the arena
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            usage.rssKb = std::atol(line.c_str() + 6);
    return usage;
}

void Paint(wxGrid* grid, int row)
{
    grid->MakeCellVisible(row, 0);
    grid->Refresh();
    grid->Update();
    for (int i = 0; i < 5; ++i)
        wxYield();
}

} // namespace

/// Loads a file of 65,535 program-written lines into the empty grid.
int MeasureLoad()
{
    wxFrame* frame = ShowMeasurementFrame(TableKind::Compact);
    const std::string path = "/tmp/measure_table_load_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream file(path, std::ios::binary);
        for (int n = 0; n < MEASUREMENT_ROWS_MAX; ++n)
            file << RealisticFileLine(n);
    }
    // A small load and a clear first, so that the code paths are in the baseline.
    {
        const std::string small = "/tmp/measure_table_small_" + std::to_string(::getpid()) + ".txt";
        std::ofstream(small, std::ios::binary) << RealisticFileLine(0);
        ReadMeasurementFile(small);
        std::remove(small.c_str());
    }
    ClearMeasurementTable(measurementCount);
    Paint(measurementGrid, 0);
    const Usage empty = Measure();

    const auto start = std::chrono::steady_clock::now();
    ReadMeasurementFile(path);
    const auto end = std::chrono::steady_clock::now();
    std::remove(path.c_str());
    const bool full = measurementCount == MEASUREMENT_ROWS_MAX &&
                      !measurementGrid->GetCellValue(MEASUREMENT_ROWS_MAX - 1, LAST_MEASUREMENT_COLUMN).empty();
    Paint(measurementGrid, MEASUREMENT_ROWS_MAX - 1);
    const Usage loaded = Measure();

    std::printf("rows: %d (%s)\n", measurementCount, full ? "all loaded" : "NOT ALL LOADED");
    std::printf("load_memory_mb: %.1f\n", (loaded.rssKb - empty.rssKb) / 1024.0);
    std::printf("load_ms: %.0f\n", std::chrono::duration<double, std::milli>(end - start).count());
    CloseMeasurementFrame(frame);
    return full ? 0 : 1;
}

int main(int argc, char** argv)
{
    const bool stringTable = argc > 1 && std::strcmp(argv[1], "--string-table") == 0;
    const bool load = argc > 1 && std::strcmp(argv[1], "--load") == 0;
    if (stringTable || load) // wx's own option parser must not see it
    {
        for (int i = 1; i < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);

    if (load)
    {
        const int rc = MeasureLoad();
        wxTheApp->OnExit();
        wxEntryCleanup();
        return rc;
    }

    const TableKind kind = stringTable ? TableKind::String : TableKind::Compact;
    wxFrame* frame = ShowMeasurementFrame(kind);
    // The chart reads only the compact table: the string table, kept for comparison, goes
    // without it.
    std::unique_ptr<BenchChart> chart;
    if (kind == TableKind::Compact)
    {
        chart = std::make_unique<BenchChart>(frame);
        chart->ShowAllLinesAndStatistics();
    }
    auto redraw = [&chart] {
        if (chart)
            chart->Redraw();
    };
    // One record drawn and a clear first, so that code paths, fonts and caches touched by
    // any store or drawing are in the baseline too.
    const std::string first = RealisticRecord(0);
    StoreRecords(kind, first.data(), static_cast<int>(first.size()));
    redraw();
    ClearMeasurementTable(measurementCount);
    redraw();
    Paint(measurementGrid, 0);
    const Usage empty = Measure();

    // Fed in poll-sized pieces, as the receive ring hands them over.
    std::string pending;
    for (int n = 0; n < MEASUREMENT_ROWS_MAX; ++n)
    {
        pending += RealisticRecord(n);
        if (pending.size() > 900 || n == MEASUREMENT_ROWS_MAX - 1)
        {
            const int consumed = StoreRecords(kind, pending.data(), static_cast<int>(pending.size()));
            pending.erase(0, static_cast<std::size_t>(consumed));
        }
    }
    const bool full = measurementGrid->GetNumberRows() == MEASUREMENT_ROWS_MAX && measurementCount == 0 &&
                      !measurementGrid->GetCellValue(MEASUREMENT_ROWS_MAX - 1, LAST_MEASUREMENT_COLUMN).empty();
    Paint(measurementGrid, MEASUREMENT_ROWS_MAX - 1);
    redraw();
    const bool charted = !chart || chart->InNamedState(MEASUREMENT_ROWS_MAX);
    const Usage filled = Measure();

    std::printf("table: %s\n", stringTable ? "wxGridStringTable" : "MeasurementTable");
    std::printf("chart: %s\n", !chart  ? "none"
                                : charted ? "drawn, 8 lines and the statistics"
                                          : "NOT DRAWN AS MEASURED");
    std::printf("rows: %d (%s)\n", measurementGrid->GetNumberRows(), full ? "all filled" : "NOT FULL");
    std::printf("rss_empty_kb: %ld\nrss_full_kb: %ld\n", empty.rssKb, filled.rssKb);
    std::printf("heap_growth_mb: %.1f\n", (double(filled.heapBytes) - double(empty.heapBytes)) / (1024.0 * 1024.0));
    std::printf("table_memory_mb: %.1f\n", (filled.rssKb - empty.rssKb) / 1024.0);

    chart.reset();
    CloseMeasurementFrame(frame);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return full && charted ? 0 : 1;
}
