/////////////////////////////////////////////////////////////////////////////
// Name:        bench/chart_wrap_bench.cpp
// Purpose:     What one record costs the chart once the table has wrapped
/////////////////////////////////////////////////////////////////////////////
//
// Usage: chart_wrap_bench
//
// A full table of 65,535 rows that has wrapped (every record overwrites the oldest), the
// chart drawn at 930x520 with all eight lines, the whole table in view and the
// statistics shown. Measured: storing one record plus the redraw it causes, the median
// of 201 records; beside it the redraw alone with nothing new.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench/BenchTiming.h"
#include "bench/BenchFrame.h"
#include "bench/RealisticRecords.h"
#include "charts/Wykresy.h"

namespace
{

using Clock = std::chrono::steady_clock;

void Store(int n)
{
    const std::string record = RealisticRecord(n);
    StoreMeasurementRecords(record.data(), static_cast<int>(record.size()));
}

int Run()
{
    int n = 0;
    std::string pending;
    for (; n < MEASUREMENT_ROWS_MAX + 1000; ++n)
    {
        pending += RealisticRecord(n);
        if (pending.size() > 900)
        {
            const int consumed = StoreMeasurementRecords(pending.data(), static_cast<int>(pending.size()));
            pending.erase(0, static_cast<std::size_t>(consumed));
        }
    }
    StoreMeasurementRecords(pending.data(), static_cast<int>(pending.size()));
    if (!measurementTableWrapped)
    {
        std::fprintf(stderr, "the table did not wrap\n");
        return 1;
    }
    sensorMask = 0xFF;
    Wykresy().ToggleStatistics();
    wxBitmap target(930, 520);
    wxMemoryDC dc(target);
    Wykresy().DrawChart(dc);
    Wykresy().DrawChart(dc);

    const double redraw = MedianMs(101, [&] { Wykresy().DrawChart(dc); });
    const double record = MedianMs(201, [&] {
        Store(n++);
        Wykresy().DrawChart(dc);
    });
    std::printf("wrapped table, %d rows, 8 lines, statistics shown, 930x520:\n", rowCount);
    std::printf("  one record stored and redrawn: %.3f ms (median of 201)\n", record);
    std::printf("  redraw with nothing new:       %.3f ms\n", redraw);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxFrame* frame = ShowMeasurementFrame(TableKind::Compact);
    const int rc = Run();
    CloseMeasurementFrame(frame);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
