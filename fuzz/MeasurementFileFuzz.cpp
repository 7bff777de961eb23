// The measurement text file reader on any file contents, and the saved file of what it read.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "text/LoggerText.h"
#include "fuzz/FuzzCheck.h"
#include "measure/MeasurementFile.h"

namespace
{
using Cells = std::map<int, std::array<std::string, MEASUREMENT_COLUMNS>>;

/// Reads text into a row map, checking each field as it comes.
int Read(std::string_view text, Cells& cells)
{
    int lastRow = 0;
    std::size_t lastDone = 0;
    std::size_t textTotal = 0;
    const int rows = ReadMeasurementText(
        text,
        [&](int row, int column, std::string_view field) {
            FUZZ_CHECK(row >= lastRow);
            FUZZ_CHECK(column >= 0 && column < MEASUREMENT_COLUMNS);
            FUZZ_CHECK(!field.empty());
            FUZZ_CHECK(field.find(';') == std::string_view::npos);
            FUZZ_CHECK(!IsSpace(field.front()));
            FUZZ_CHECK(!IsSpace(field.back()));
            FUZZ_CHECK(MeasurementFieldColumn(field) == column);
            lastRow = row;
            cells[row][column] = std::string(field);
        },
        [&](std::size_t done, std::size_t total) {
            FUZZ_CHECK(done <= total && done >= lastDone);
            FUZZ_CHECK(textTotal == 0 || total == textTotal);
            lastDone = done;
            textTotal = total;
        });
    FUZZ_CHECK(rows >= 0 && rows >= lastRow);
    return rows;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Cells cells;
    const int rows = Read(std::string_view(reinterpret_cast<const char*>(data), size), cells);

    // Saving the completed rows and reading the file back gives the same rows.
    const std::string saved = BuildMeasurementFileText(rows, [&](int row, int column) -> std::string_view {
        const auto it = cells.find(row);
        return it == cells.end() ? std::string_view() : std::string_view(it->second[column]);
    });
    Cells again;
    FUZZ_CHECK(Read(saved, again) == rows);
    for (int row = 0; row < rows; ++row)
        FUZZ_CHECK(again[row] == cells[row]);
    return 0;
}
