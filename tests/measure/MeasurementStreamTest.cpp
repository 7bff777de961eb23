/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementStreamTest.cpp
// Purpose:     Records from the serial stream into the measurement grid
/////////////////////////////////////////////////////////////////////////////

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measure/MeasurementStream.h"
#include "tests/measure/MeasurementGridFixture.h"
#include "tests/measure/RecordText.h"

using namespace std::string_literals;

namespace
{

using Cells = std::array<std::string, MEASUREMENT_COLUMNS>;

// A record as the logger sends it: blank-separated fields, "\r\n" at the end; C1 holds the cells
// it must produce.
const std::string R1 = "N:2024-03-15 Time:12:34:56 T1=21.5C T2=22.0C T3=-3.5C T4=19.75C T5=20.1C "
                       "T6=85.0C T7=0.0C T8=18.2C\r\n";
const Cells C1 = {"N:2024-03-15", "Time:12:34:56", "T1=21.5C", "T2=22.0C", "T3=-3.5C",
                  "T4=19.75C",    "T5=20.1C",      "T6=85.0C", "T7=0.0C",  "T8=18.2C"};
const std::string R2 = "N:2024-03-15 Time:12:35:56 T1=21.6C T2=22.1C T3=-3.4C T4=19.8C T5=20.2C "
                       "T6=84.9C T7=0.1C T8=18.3C\r\n";
const Cells C2 = {"N:2024-03-15", "Time:12:35:56", "T1=21.6C", "T2=22.1C", "T3=-3.4C",
                  "T4=19.8C",     "T5=20.2C",      "T6=84.9C", "T7=0.1C",  "T8=18.3C"};

// Removes the first occurrence of `part` only; `part` must occur in `text`.
std::string Without(std::string text, const std::string& part)
{
    return text.erase(text.find(part), part.size());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again: " " becomes "  " once per blank.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

Cells WithEmpty(Cells cells, std::initializer_list<int> columns)
{
    for (const int col : columns)
        cells[col].clear();
    return cells;
}

// `ticks` and `countAfterTick` go in step, one count per tick.
struct StreamCase
{
    const char* name;
    std::vector<std::string> ticks;   // bytes that arrive before each poll tick
    std::vector<int> countAfterTick;  // measurementCount after each tick
    std::vector<Cells> rows;          // expected rows from 0; "" is a cell left empty
    std::string pending;              // bytes still waiting after the last tick
};

// Most cases leave "\r\n" pending: the line end after the last record is not consumed. Without
// blanks each field but the last loses its final byte; text before a NUL is dropped; a field is
// cut to 19 bytes ("T3=-3.5000000000000"); a record lacking its closing "C" stores nothing and
// stays pending whole.
const StreamCase streamCases[] = {
    {"Complete", {R1}, {1}, {C1}, "\r\n"},
    {"ThreePieces", {R1.substr(0, 20), R1.substr(20, 45), R1.substr(65)}, {0, 0, 1}, {C1}, "\r\n"},
    {"TwoBlanks", {Replaced(R1, " ", "  ")}, {1}, {C1}, "\r\n"},
    {"NoSeparators",
     {Replaced(R1, " ", "")},
     {1},
     {{"N:2024-03-1", "Time:12:34:5", "T1=21.5", "T2=22.0", "T3=-3.5", "T4=19.75", "T5=20.1", "T6=85.0",
       "T7=0.0", "T8=18.2C"}},
     "\r\n"},
    {"T5Missing", {Without(R1, "T5=20.1C ")}, {1}, {WithEmpty(C1, {5, 6})}, "\r\n"},
    {"NoClosingC", {R1.substr(0, R1.size() - 3)}, {0}, {WithEmpty(C1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
     R1.substr(0, R1.size() - 3)},
    {"StartsAtT1", {R1.substr(R1.find("T1="))}, {1}, {WithEmpty(C1, {0, 1})}, "\r\n"},
    {"TwoRecordsInOneTick", {R1 + R2}, {2}, {C1, C2}, "\r\n"},
    {"KeyNotTakenFromNextRecord", {Without(R1, "T5=20.1C ") + R2}, {2}, {WithEmpty(C1, {5, 6}), C2}, "\r\n"},
    {"SecondRecordCompletedLater", {R1 + R2.substr(0, 30), R2.substr(30)}, {1, 2}, {C1, C2}, "\r\n"},
    {"LongFieldCut", {Replaced(R1, "T3=-3.5C", "T3=-3.5000000000000000C")}, {1},
     {[] { Cells c = C1; c[4] = "T3=-3.5000000000000"; return c; }()}, "\r\n"},
    {"NulDropsBlockedText", {"N:2024-03-15 Time:12:3\0"s + R2}, {1}, {C2}, "\r\n"},
    {"NulAfterRecord", {R1 + "\0T7=1"s, " T8=5C"}, {1, 1}, {C1}, "T7=1 T8=5C"},
    {"NulAtTickBoundary", {"N:2024-03-15 Time:12:3\0"s, R2}, {0, 1}, {C2}, "\r\n"},
    // A "T8=" field without its "C" ends at the line end: the next record is kept.
    {"T8WithoutUnitThenRecord", {Replaced(R1, "T8=18.2C", "T8=brak") + R2}, {2},
     {[] { Cells c = C1; c[9] = "T8=brak"; return c; }(), C2}, "\r\n"},
    {"T8WithoutUnitLfOnly", {Replaced(Replaced(R1, "T8=18.2C", "T8=---.--"), "\r\n", "\n") + R2}, {2},
     {[] { Cells c = C1; c[9] = "T8=---.--"; return c; }(), C2}, "\r\n"},
    {"T8WithoutUnitAwaitsItsLineEnd", {R1.substr(0, R1.find("T8=")) + "T8=b", "rak\r"}, {0, 1},
     {[] { Cells c = C1; c[9] = "T8=brak"; return c; }()}, ""},
    // A damaged "T8=" does not take the next record's: the record ends where the next
    // begins, with the fields it has (T7's end is unknown without "T8=").
    {"DamagedT8EndsAtTheNextRecord", {Replaced(R1, "T8=18.2C", "T8 18.2C") + R2}, {2},
     {WithEmpty(C1, {8, 9}), C2}, "\r\n"},
    {"DamagedT8WaitsForTheNextRecordsT8", {Replaced(R1, "T8=18.2C", "T8 18.2C") + R2.substr(0, 40), R2.substr(40)},
     {0, 2}, {WithEmpty(C1, {8, 9}), C2}, "\r\n"},
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamCaseTest : public MeasurementGridTest, public testing::WithParamInterface<StreamCase>
{
};

} // namespace

// `ring` acts as the receive buffer: each tick appends its bytes, the parser reports how many it
// consumed (from zero up to everything given), and that prefix is erased before the next tick.
TEST_P(StreamCaseTest, StoresEveryCompleteRecordOnce)
{
    const StreamCase& c = GetParam();
    std::string ring; // the received bytes that the poll has not consumed yet
    for (std::size_t tick = 0; tick < c.ticks.size(); ++tick)
    {
        ring += c.ticks[tick];
        const int consumed = StoreMeasurementRecords(ring.data(), static_cast<int>(ring.size()));
        ASSERT_GE(consumed, 0);
        ASSERT_LE(consumed, static_cast<int>(ring.size()));
        ring.erase(0, static_cast<std::size_t>(consumed));
        EXPECT_EQ(measurementCount, c.countAfterTick[tick]) << "after tick " << tick;
    }
    for (std::size_t row = 0; row < c.rows.size(); ++row)
        EXPECT_EQ(RowCells(static_cast<int>(row)), c.rows[row]) << "row " << row;
    // The row right after the expected ones must still be empty.
    EXPECT_EQ(RowCells(static_cast<int>(c.rows.size())), Cells{}) << "nothing beyond the expected rows";
    EXPECT_EQ(ring, c.pending);
}

INSTANTIATE_TEST_SUITE_P(Records, StreamCaseTest, testing::ValuesIn(streamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST_F(MeasurementGridTest, SingleRecordParseStoresOnlyTheFirst)
{
    const std::string both = R1 + R2;
    // Without its final "C\r\n" the record is incomplete: the call returns false and stores
    // nothing.
    EXPECT_FALSE(ParseMeasurementRecord(R1.data(), static_cast<int>(R1.size()) - 3));
    EXPECT_EQ(measurementCount, 0);

    // Given two records, a single parse stores only the first.
    EXPECT_TRUE(ParseMeasurementRecord(both.data(), static_cast<int>(both.size())));
    EXPECT_EQ(measurementCount, 1);
    EXPECT_EQ(RowCells(0), C1);
    EXPECT_EQ(RowCells(1), Cells{});
}

TEST_F(MeasurementGridTest, GrowsOneRowAtATimeAndWrapsAfterTheLastRow)
{
    for (int n = 0; n < 21; ++n)
        ASSERT_TRUE(ParseMeasurementRecord(RecordText(n).data(), static_cast<int>(RecordText(n).size())));
    EXPECT_EQ(m_grid->GetNumberRows(), 21);
    EXPECT_EQ(measurementCount, 21);

    // The grid is grown to its full size and the count set to the last row, so the next record
    // fills that row and the count wraps to 0.
    m_grid->AppendRows(MEASUREMENT_ROWS_MAX - 21);
    measurementCount = MEASUREMENT_ROWS_MAX - 1;
    const std::string last = RecordText(100);
    // Everything but the trailing "\r\n" is consumed.
    ASSERT_EQ(StoreMeasurementRecords(last.data(), static_cast<int>(last.size())),
              static_cast<int>(last.size()) - 2);
    EXPECT_EQ(Cell(MEASUREMENT_ROWS_MAX - 1, 9), RecordFields(100)[9]);
    EXPECT_EQ(measurementCount, 0);

    // Row 0 is overwritten; the cells this record lacks keep the old texts.
    const std::string fromT1 = R2.substr(R2.find("T1="));
    // A record that starts at T1 overwrites row 0 from column 2 on; the grid does not grow past
    // MEASUREMENT_ROWS_MAX.
    ASSERT_TRUE(ParseMeasurementRecord(fromT1.data(), static_cast<int>(fromT1.size())));
    EXPECT_EQ(measurementCount, 1);
    EXPECT_EQ(m_grid->GetNumberRows(), MEASUREMENT_ROWS_MAX);
    Cells expected = C2;
    expected[0] = RecordFields(0)[0];
    expected[1] = RecordFields(0)[1];
    EXPECT_EQ(RowCells(0), expected);
}

TEST_F(MeasurementGridTest, StoringMovesNeitherCursorNorSelectionNorView)
{
    m_grid->SetGridCursor(3, 2);
    m_grid->SelectBlock(1, 1, 2, 2);
    const wxPoint viewBefore = m_grid->GetViewStart();
    std::string stream;
    for (int n = 0; n < 200; ++n)
        stream += RecordText(n);
    StoreMeasurementRecords(stream.data(), static_cast<int>(stream.size()));
    // Pending events are processed, so a cursor, selection or scroll change made after the store
    // would show up here.
    wxYield();

    EXPECT_EQ(measurementCount, 200);
    EXPECT_EQ(m_grid->GetGridCursorRow(), 3);
    EXPECT_EQ(m_grid->GetGridCursorCol(), 2);
    EXPECT_TRUE(m_grid->IsInSelection(2, 2));
    // Rows added by the stream do not join the existing selection.
    EXPECT_FALSE(m_grid->IsInSelection(150, 2));
    EXPECT_EQ(m_grid->GetViewStart(), viewBefore);
    // The grid shows what the table holds.
    EXPECT_EQ(m_grid->GetCellValue(199, 9), wxString(RecordFields(199)[9]));
}
