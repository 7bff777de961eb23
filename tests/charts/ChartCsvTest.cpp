/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartCsvTest.cpp
// Purpose:     CSV lines of table rows against hand-written text
/////////////////////////////////////////////////////////////////////////////

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "charts/ChartCsv.h"

namespace
{

using Cells = std::array<std::string_view, MEASUREMENT_COLUMNS>;

// Fields go out separated by ';' and end in CR LF, with the given decimal separator. A time is
// written with a two-digit hour, and text that is not a time is written as it stands. A cell
// holding ';' is quoted.
TEST(ChartCsv, RowsAsHandWritten)
{
    const struct
    {
        const char* name;
        Cells cells;
        unsigned marks;
        const char* comma;
        const char* point;
    } cases[] = {
        {"the logger's shape",
         {"N:12", "Time:08:00:05", "T1=21.50C", "T2=-3.1C", "T3=0.0C", "T4=19C", "T5=22.25C", "T6=1e1C", "T7=-.5C",
          "T8=+0.0C"},
         0,
         "12;08:00:05;21,5;-3,1;0;19;22,25;10;-5;\r\n",
         "12;08:00:05;21.5;-3.1;0;19;22.25;10;-5;\r\n"},
        {"no number, a missing key, a marked cell",
         {"N:13", "Time:8:00:06", "T1=abcC", "", "T3=22.5C", "T9=1C", "T5=- 5.5 C", "T6=23.0C", "T7=24.0C", "T8=25C"},
         1u << 7, // T6
         "13;08:00:06;;;22,5;;-5,5;;24;25\r\n",
         "13;08:00:06;;;22.5;;-5.5;;24;25\r\n"},
        {"no time, text to quote",
         {"N:1;2", "Time:later", "T1=1C", "T2=2C", "T3=3C", "T4=4C", "T5=5C", "T6=6C", "T7=7C", "T8=8C"},
         0,
         "\"1;2\";later;1;2;3;4;5;6;7;8\r\n",
         "\"1;2\";later;1;2;3;4;5;6;7;8\r\n"},
        {"an empty row", {}, 0, ";;;;;;;;;\r\n", ";;;;;;;;;\r\n"},
        {"a key in the wrong column counts where the chart takes it",
         {"N:2", "Time:23:59:59", "T2=5.5C", "", "", "", "", "", "", ""},
         0,
         "2;23:59:59;;5,5;;;;;;\r\n",
         "2;23:59:59;;5.5;;;;;;\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string comma, point;
        AppendCsvLine(comma, c.cells, c.marks, ',');
        AppendCsvLine(point, c.cells, c.marks, '.');
        EXPECT_EQ(comma, c.comma);
        EXPECT_EQ(point, c.point);
    }
}

// The header's names are fixed, with the time column named Czas.
TEST(ChartCsv, HeaderAndEightBitText)
{
    EXPECT_EQ(CsvHeader(), "N;Czas;T1;T2;T3;T4;T5;T6;T7;T8\r\n");
    // A byte above 127 starts no UTF-8 sequence here: it is taken as ISO-8859-1 and written as two
    // bytes.
    std::string line;
    const Cells cells{"N:\xB0" "5\"", "Time:00:00:00"};
    AppendCsvLine(line, cells, 0, ',');
    EXPECT_EQ(line, "\"\xC2\xB0" "5\"\"\";00:00:00;;;;;;;;\r\n"); // ISO-8859-1 ° as UTF-8, the quote doubled
}

// Each number is written without an exponent, 1e30f in full, and with digits enough that std::stof
// gives back the same float.
TEST(ChartCsv, NumbersReadBackAsTheChartsFloats)
{
    for (const float v : {21.5f, -0.125f, 1e-3f, 123456.7f, 21.123457f, 1e30f})
    {
        std::string text;
        AppendCsvNumber(text, v, '.');
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        EXPECT_EQ(std::stof(text), v) << text;
    }
}

} // namespace
