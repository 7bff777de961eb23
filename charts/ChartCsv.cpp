/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartCsv.cpp
// Purpose:     The measurement table as a spreadsheet file (CSV)
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartCsv.h"

#include <charconv>

#include "text/LoggerText.h"
#include "charts/ChartTime.h"

namespace
{

// Returns the text after the first occurrence of the key, trimmed; when the key is absent, the
// whole text is trimmed instead, so "N:12" gives "12" and "12" stays "12".
std::string_view AfterKey(std::string_view text, std::string_view key)
{
    const std::size_t at = text.find(key);
    if (at != std::string_view::npos)
        text.remove_prefix(at + key.size());
    return Trim(text);
}

// A text field: UTF-8 from the cell's 8-bit bytes, quoted when it holds what would
// split it.
void AppendText(std::string& out, std::string_view bytes)
{
    // A field holding a semicolon, quote, CR or LF is wrapped in quotes, and each inner quote is
    // doubled.
    const bool quoted = bytes.find_first_of(";\"\r\n") != std::string_view::npos;
    if (quoted)
        out += '"';
    for (const char c : bytes)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80)
        {
            if (c == '"')
                out += '"';
            out += c;
        }
        else
        {
            // Each byte from 0x80 up is taken as a code point below 256 and written as two UTF-8
            // bytes, e.g. 0xB0 becomes 0xC2 0xB0.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    if (quoted)
        out += '"';
}

} // namespace

std::array<std::optional<float>, SENSOR_COUNT> RowReadings(const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells,
                                                           unsigned marks)
{
    std::array<std::optional<float>, SENSOR_COUNT> readings;
    std::array<std::size_t, SENSOR_COUNT> keyAt{};
    // Each sensor is claimed by the first column, left to right, that holds its key, and later
    // columns are ignored for it. The loop stops once all eight are claimed.
    unsigned open = (1u << SENSOR_COUNT) - 1;
    for (int col = 0; col < MEASUREMENT_COLUMNS && open; ++col)
    {
        const unsigned keys = FindSensorKeys(cells[col], keyAt) & open;
        for (unsigned rest = keys; rest; rest &= rest - 1)
        {
            // Takes the lowest set bit, and the update clears it: keys 0b0110 visit sensors 1,
            // then 2.
            const int s = __builtin_ctz(rest);
            open &= ~(1u << s);
            // A column whose bit is set in marks still claims the sensor but leaves its reading
            // empty.
            if (!(marks >> col & 1u))
                readings[s] = ParseReadingAfterKey(cells[col].substr(keyAt[s] + 3));
        }
    }
    return readings;
}

std::string CsvHeader()
{
    return "N;Czas;T1;T2;T3;T4;T5;T6;T7;T8\r\n";
}

void AppendCsvNumber(std::string& out, float v, char decimal)
{
    char text[64];
    // Fixed notation with the decimal point swapped, so -3.25 with ',' gives "-3,25".
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    for (const char* p = text; p != result.ptr; ++p)
        out += *p == '.' ? decimal : *p;
}

void AppendCsvLine(std::string& out, const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells, unsigned marks,
                   char decimal)
{
    AppendText(out, AfterKey(cells[0], "N:"));
    out += ';';
    const std::string_view time = AfterKey(cells[1], "Time:");
    // A time that parses is rewritten in the standard form; otherwise the cell's text is kept as
    // it stands.
    if (const std::optional<int> seconds = ParseTimeOfDayAfterKey(time))
        out += FormatTimeOfDay(*seconds);
    else
        AppendText(out, time);
    for (const std::optional<float>& reading : RowReadings(cells, marks))
    {
        out += ';';
        // A missing reading leaves an empty field, keeping all ten columns.
        if (reading)
            AppendCsvNumber(out, *reading, decimal);
    }
    out += "\r\n";
}
