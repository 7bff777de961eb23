/////////////////////////////////////////////////////////////////////////////
// Name:        bench/bench_measure.cpp
// Purpose:     Speed of the record parser, the poll's storing and the file load
/////////////////////////////////////////////////////////////////////////////

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench/BenchFrame.h"
#include "bench/RealisticRecords.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"
#include "measure/RecordParser.h"

namespace
{

// One poll's worth of text: as many records as fit the 1 KB receive ring.
std::string PollText(int first, int* records)
{
    // The loop stops before the record that would bring the text to 1024 bytes, so the text always
    // stays under that size. Records differ in length with n, so the count that is written to
    // *records depends on first.
    std::string text;
    int n = first;
    while (text.size() + RealisticRecord(n).size() < 1024)
        text += RealisticRecord(n++);
    *records = n - first;
    return text;
}

// Finds the line that begins with key and a colon, such as "VmRSS:". atol skips the blanks and
// stops at " kB", so it returns the number of kilobytes. It returns 0 when the key is not found or
// the file cannot be read.
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return 0;
}

// ----------------------------------------------------------------------------
// the parser alone
// ----------------------------------------------------------------------------

void BM_ScanRecords(benchmark::State& state)
{
    int records = 0;
    const std::string text = PollText(0, &records);
    // The text is built once, outside the timed loop, so only the parser's pass is measured.
    for (auto _ : state)
    {
        int found = 0;
        const std::size_t consumed =
            ForEachMeasurementRecord(text.data(), text.size(), [&found](const RecordScan& scan) {
                benchmark::DoNotOptimize(scan.fields.data());
                ++found;
            });
        benchmark::DoNotOptimize(consumed);
        // Comparing found with the count from PollText checks in every iteration that the parser
        // saw every whole record.
        if (found != records)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
// It is registered statically, so this benchmark runs with or without a display.
BENCHMARK(BM_ScanRecords);

// ----------------------------------------------------------------------------
// the poll: parse and store into the shown grid
// ----------------------------------------------------------------------------

// growing: a fresh session, every record appends a row; full: after the wrap, the rows
// exist and records overwrite them.
void BM_StoreMeasurementRecords(benchmark::State& state, bool full)
{
    wxFrame* frame = ShowMeasurementFrame(TableKind::Compact);
    // In the full case, the rows are appended up to MEASUREMENT_ROWS_MAX before any timing, so no
    // timed iteration adds rows.
    if (full)
        measurementGrid->AppendRows(MEASUREMENT_ROWS_MAX - measurementGrid->GetNumberRows());
    int records = 0;
    const std::string text = PollText(0, &records);
    for (auto _ : state)
    {
        // Each iteration stores the same poll text again. consumed is kept live but is not checked
        // against the text size.
        const int consumed = StoreMeasurementRecords(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(consumed);
    }
    state.SetItemsProcessed(state.iterations() * records);
    CloseMeasurementFrame(frame);
}

// ----------------------------------------------------------------------------
// loading a full file
// ----------------------------------------------------------------------------

std::string fullFile;

// The file is written once per process, with MEASUREMENT_ROWS_MAX lines in the program's file
// form. Both load benchmarks reuse it, and main deletes it once the runs are over. The process id
// in the name keeps parallel runs apart.
std::string FullFilePath()
{
    std::string& path = fullFile;
    if (path.empty())
    {
        path = "/tmp/bench_measure_" + std::to_string(::getpid()) + ".txt";
        std::ofstream file(path, std::ios::binary);
        for (int n = 0; n < MEASUREMENT_ROWS_MAX; ++n)
            file << RealisticFileLine(n);
    }
    return path;
}

void BM_LoadFullFile(benchmark::State& state, TableKind kind)
{
    const std::string path = FullFilePath();
    wxFrame* frame = ShowMeasurementFrame(kind);
    const long rssBefore = StatusKb("VmRSS");
    for (auto _ : state)
    {
        // Clearing the table is left out of the timing, so each timed iteration loads into an
        // empty table.
        state.PauseTiming();
        ClearMeasurementTable(measurementCount);
        state.ResumeTiming();
        ReadFile(kind, path);
    }
    // It is checked only after the last iteration: the final load must have stored every line.
    if (measurementCount != MEASUREMENT_ROWS_MAX)
        state.SkipWithError("rows lost");
    state.SetItemsProcessed(state.iterations() * MEASUREMENT_ROWS_MAX);
    // The growth is measured over all iterations. VmHWM is the high-water mark of the whole
    // process, so it also includes whatever any earlier benchmark reached.
    state.counters["rss_growth_mb"] = (StatusKb("VmRSS") - rssBefore) / 1024.0;
    state.counters["peak_rss_mb"] = StatusKb("VmHWM") / 1024.0;
    CloseMeasurementFrame(frame);
}

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes the benchmark's own flags out of argv before wx sees the rest. Any argument
    // left over that it does not recognise ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The grid benchmarks need a display; without one only the parser runs.
    wxApp::SetInstance(new wxApp);
    // The && stops early, so wxEntryStart is never tried when DISPLAY is unset.
    const bool gui = std::getenv("DISPLAY") && wxEntryStart(argc, argv);
    if (gui)
    {
        wxTheApp->CallOnInit();
        // SetActiveTarget returns the old target, and that target is deleted here.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        benchmark::RegisterBenchmark("BM_StoreMeasurementRecords/growing", BM_StoreMeasurementRecords, false);
        benchmark::RegisterBenchmark("BM_StoreMeasurementRecords/full", BM_StoreMeasurementRecords, true);
        // The compact table runs first so that its peak figure is its own.
        benchmark::RegisterBenchmark("BM_LoadFullFile/compact", BM_LoadFullFile, TableKind::Compact)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_LoadFullFile/string_table", BM_LoadFullFile, TableKind::String)
            ->Unit(benchmark::kMillisecond);
    }
    else
        std::fprintf(stderr, "no display: only the parser benchmarks run\n");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // fullFile is empty unless a load benchmark created the file.
    if (!fullFile.empty())
        std::remove(fullFile.c_str());
    // OnExit and wxEntryCleanup are called only when wxEntryStart succeeded.
    if (gui)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return 0;
}
