/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementFileLoadTest.cpp
// Purpose:     Saving the measurement grid as text and loading it back
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/log.h>

#include "text/SafeFile.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTableFile.h"
#include "tests/measure/MeasurementGridFixture.h"
#include "tests/measure/RecordText.h"

namespace
{

/// Collects what wx logs while it is alive.
class LogCapture : public wxLog
{
public:
    // SetActiveTarget returns the target it replaces, so the capture installs itself and keeps the
    // old one for the destructor to put back; a capture must therefore live in a scope that closes
    // before the next one opens.
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::string text;

protected:
    // The level is ignored, so a message of any level lands in `text`, each followed by a newline;
    // an empty `text` means wx logged nothing at all.
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text += msg.utf8_string() + "\n"; }

private:
    wxLog* m_previous;
};

// Each test gets its own fresh directory under /tmp, made in SetUp and removed with everything in
// it in TearDown.
class MeasurementFileTest : public MeasurementGridTest
{
protected:
    void SetUp() override
    {
        MeasurementGridTest::SetUp();
        // mkdtemp overwrites the trailing XXXXXX in place, which is why the template is a writable
        // array and not a literal; a null return means no directory was made and SetUp fails
        // there.
        char dir[] = "/tmp/measure-file-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }

    void TearDown() override
    {
        std::system(("rm -rf '" + m_dir + "'").c_str());
        MeasurementGridTest::TearDown();
    }

    std::string WriteText(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the path is returned; binary mode keeps "\r" and "\n" exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The count of consumed bytes that StoreMeasurementRecords returns is dropped, so any
    // unfinished tail of `stream` is simply lost.
    void Store(const std::string& stream)
    {
        StoreMeasurementRecords(stream.data(), static_cast<int>(stream.size()));
    }

    std::string m_dir;
};

// Every cell is followed by ";", the last one too, and the line ends in "\r\n": ten cells always
// give ten semicolons, e.g. an all-empty row is ";;;;;;;;;;\r\n".
std::string Line(const std::array<std::string, MEASUREMENT_COLUMNS>& cells)
{
    std::string line;
    for (const std::string& cell : cells)
        line += cell + ";";
    return line + "\r\n";
}

} // namespace

TEST_F(MeasurementFileTest, SavedTextReadsBackIntoTheSameCells)
{
    Store(RecordText(1) + RecordText(2) + RecordText(3));
    Table().SetCellBytes(1, 1, "", 0); // a row without its time
    // Cutting the record at "T1=" gives one that starts without its N and Time fields, so the
    // fourth row keeps columns 0 and 1 empty.
    const std::string fromT1 = RecordText(4).substr(RecordText(4).find("T1="));
    Store(fromT1); // a row without date and time

    auto second = RecordFields(2);
    second[1].clear();
    auto fourth = RecordFields(4);
    fourth[0].clear();
    fourth[1].clear();
    const std::string expected = Line(RecordFields(1)) + Line(second) + Line(RecordFields(3)) + Line(fourth);
    const std::string text = MeasurementFileText();
    ASSERT_EQ(text, expected);
    // An empty time cell is written as two adjacent semicolons right before the T1 field.
    EXPECT_NE(text.find("-03-03;;T1="), std::string::npos);

    const std::string path = m_dir + "/TRM4810_pomiary.txt";
    ASSERT_TRUE(WriteFileReplacing(path, text));
    std::vector<std::array<std::string, MEASUREMENT_COLUMNS>> before;
    for (int row = 0; row < 4; ++row)
        before.push_back(RowCells(row));

    // Clearing first, and checking row 0 is empty, shows that the later equality comes from the
    // file and not from cells left over.
    ClearMeasurementTable(measurementCount);
    ASSERT_EQ(RowCells(0), (std::array<std::string, MEASUREMENT_COLUMNS>{}));
    ReadMeasurementFile(path);

    EXPECT_EQ(measurementCount, 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(RowCells(row), before[row]) << "row " << row;
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(MeasurementFileTest, LoadGrowsTheGridAndMovesTheGaugeOnlyOnChange)
{
    std::string text;
    for (int n = 0; n < 25; ++n)
        text += Line(RecordFields(n));
    const std::string path = WriteText("many.txt", text);

    ReadMeasurementFile(path);

    EXPECT_EQ(measurementCount, 25);
    // Loading 25 lines leaves the grid one row longer than the stored count.
    EXPECT_EQ(m_grid->GetNumberRows(), 26);
    EXPECT_EQ(RowCells(24), RecordFields(24));

    std::vector<int> expected;
    int value = 0;
    // Progress is reported after every field: after each ";" and each line end.
    for (std::size_t at = text.find_first_of(";\r\n"); at != std::string::npos;
         at = text.find_first_of(";\r\n", at + 1))
    {
        // The percentage is taken from the offset just past the separator, with integer division:
        // at offset 49 in a 1000-byte text, 100 * 50 / 1000 = 5. Only values that differ from the
        // previous one are expected, and "\r" and "\n" each count as a separator of their own.
        const int next = static_cast<int>(100 * (at + 1) / text.size());
        if (next != value)
            expected.push_back(value = next);
    }
    // After the load the gauge is set back to 0 once more.
    expected.push_back(0);
    EXPECT_EQ(m_gauge->values, expected);
    EXPECT_EQ(m_chart->refreshes, 0) << "the chart page is not shown";
}

TEST_F(MeasurementFileTest, LoadRedrawsTheChartWhenItsPageIsShown)
{
    // Selecting the chart page can itself request a redraw, so the counter is zeroed after it and
    // counts only what the load causes.
    m_notebook->SetSelection(1);
    m_chart->refreshes = 0;
    ReadMeasurementFile(WriteText("one.txt", Line(RecordFields(0))));
    EXPECT_EQ(measurementCount, 1);
    EXPECT_EQ(m_chart->refreshes, 1);
}

TEST_F(MeasurementFileTest, UnreadableFilesLeaveTheTableAlone)
{
    const std::string empty = WriteText("empty.txt", "");
    {
        // wx's own English log box never reaches the user: both failures are the
        // program's Polish box.
        LogCapture log;
        ReadMeasurementFile(m_dir + "/missing.txt");
        EXPECT_EQ(m_boxes.Dialogs().size(), 1u);

        // An empty file raises no box (the count stays 1) and never moves the gauge.
        ReadMeasurementFile(empty);
        EXPECT_EQ(m_boxes.Dialogs().size(), 1u);
        EXPECT_TRUE(m_gauge->values.empty());

        // A directory passes the open but fails the read; it brings the second box, and `log.text`
        // shows that wx logged nothing of its own for any of the three.
        ReadMeasurementFile(m_dir); // opens, but cannot be read
        EXPECT_EQ(log.text, "");
    }
    // Counted after the capture's scope has closed, once the previous log target is back.
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    for (const RecordedDialog& box : m_boxes.Dialogs())
    {
        EXPECT_EQ(box.message, wxString::FromUTF8("Błąd otwarcia pliku"));
        EXPECT_EQ(box.caption, wxString::FromUTF8("BŁĄD"));
        EXPECT_EQ(box.style, wxOK | wxICON_ERROR);
    }
    EXPECT_EQ(measurementCount, 0);
    EXPECT_EQ(m_grid->GetNumberRows(), MEASUREMENT_GRID_ROWS);
    EXPECT_TRUE(Table().IsEmptyCell(0, 0));
    EXPECT_EQ(m_chart->refreshes, 0);
}

TEST_F(MeasurementFileTest, FileFieldsAreStoredWholeStreamFieldsAreCut)
{
    // Fields read from a file are kept whole, however long.
    ReadMeasurementFile(WriteText("long.txt", "N:2024-03-15       x;Time:2024-03-15 12:34:56;T8=1C;\r\n"));
    EXPECT_EQ(Cell(0, 0), "N:2024-03-15       x");
    EXPECT_EQ(Cell(0, 1), "Time:2024-03-15 12:34:56");
    EXPECT_EQ(measurementCount, 1);

    // The same Time text arriving from the stream is stored as its first 19 bytes,
    // "Time:2024-03-15 12:".
    Store("N:2 Time:2024-03-15 12:34:56 T1=1C T2=2C T3=3C T4=4C T5=5C T6=6C T7=7C T8=8C");
    EXPECT_EQ(measurementCount, 2);
    EXPECT_EQ(Cell(1, 1), "Time:2024-03-15 12:");
}

namespace
{

/// A file as read, and the file a save of the loaded table writes.
struct FileCase
{
    const char* name;
    std::string file;
    // The expected text when a save does not give the file back unchanged.
    std::string saved; // empty: the file itself, byte for byte
    // The measurementCount the load must end with.
    int rows;
};

// A complete line: ten fields, each ending in ";", then "\r\n".
const std::string FULL = "N:12;Time:16:18:45;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n";

// Where `saved` differs from `file`, the expected text shows how a load normalises a line: a
// missing tenth ";" is added, fields are placed in their own column by key (T8 in the last, T1 in
// the third), "\r"-only and "\n"-only line ends are saved as "\r\n", and the blank line in the LF
// case yields no row (four lines, three rows).
const FileCase fileCases[] = {
    {"AsWritten", FULL + FULL, "", 2},
    {"LongTimeField",
     "N:1;Time:2026-12-16 16:18:45.250 CET;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n" + FULL, "", 2},
    {"LongFieldsEverywhere",
     "N:" + std::string(70, '9') + ";;T1=" + std::string(40, '1') + ";;;;;;;T8=" + std::string(500, '8') + "C;\r\n",
     "", 1},
    {"EmptyCells", "N:1;;;;;;;;;T8=brak;\r\n", "", 1},
    {"LineWithoutTheTenthSemicolon",
     "N:1;Time:1;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C\r\nN:2;Time:2;T8=9C\r\n",
     "N:1;Time:1;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\nN:2;Time:2;;;;;;;;T8=9C;\r\n", 2},
    {"T8BrakThenRecord", "N:1;T8=brak;\r\n" + FULL, "N:1;;;;;;;;;T8=brak;\r\n" + FULL, 2},
    {"CrOnlyLines", "N:1;Time:1;T8=1C;\rN:2;Time:2\rN:3;T8=3C;\r",
     "N:1;Time:1;;;;;;;;T8=1C;\r\nN:2;Time:2;;;;;;;;;\r\nN:3;;;;;;;;;T8=3C;\r\n", 3},
    {"LfOnlyLines", "N:1;T8=1C;\nN:2;T1=5C\n\nN:3;T8=3C;\n",
     "N:1;;;;;;;;;T8=1C;\r\nN:2;;T1=5C;;;;;;;;\r\nN:3;;;;;;;;;T8=3C;\r\n", 3},
};

class FileCaseTest : public MeasurementFileTest, public testing::WithParamInterface<FileCase>
{
};

// Makes gtest print a case by its name instead of dumping its long strings.
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

TEST_P(FileCaseTest, LoadThenSaveGivesTheFileBack)
{
    const FileCase& c = GetParam();
    ReadMeasurementFile(WriteText("case.txt", c.file));
    EXPECT_EQ(measurementCount, c.rows);
    EXPECT_EQ(MeasurementFileText(), c.saved.empty() ? c.file : c.saved);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, FileCaseTest, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// The stored count is pushed near the end of the table so that three stream records fill the last
// two rows and then wrap to row 0.
TEST_F(MeasurementFileTest, AfterAWrapTheSaveHoldsEveryStoredRowOldestFirst)
{
    // A loaded file of 25 rows, then the stream: it wraps below them at row 65534.
    std::string file;
    for (int n = 0; n < 25; ++n)
        file += Line(RecordFields(n));
    ReadMeasurementFile(WriteText("start.txt", file));
    ASSERT_EQ(measurementCount, 25);
    // Moving the count directly stands in for the tens of thousands of records a real stream would
    // need to get there.
    measurementCount = MEASUREMENT_ROWS_MAX - 2;
    Store(RecordText(100) + RecordText(101) + RecordText(102));
    ASSERT_EQ(measurementCount, 1);
    ASSERT_TRUE(measurementTableWrapped);

    // After the wrap the oldest row is row 1, because record 102 has overwritten row 0: the first
    // span runs from row 1 to the end, the second covers row 0 alone.
    const StoredRowSpans spans = StoredRowsInOrder();
    EXPECT_EQ(spans.firstBegin, 1);
    EXPECT_EQ(spans.firstEnd, MEASUREMENT_ROWS_MAX);
    EXPECT_EQ(spans.secondBegin, 0);
    EXPECT_EQ(spans.secondEnd, 1);
    const std::string text = MeasurementFileText();
    EXPECT_EQ(text.substr(0, Line(RecordFields(1)).size()), Line(RecordFields(1)));
    const std::string tail = Line(RecordFields(100)) + Line(RecordFields(101)) + Line(RecordFields(102));
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << "the newest rows come last";
    // Every row of the full table is saved, one line each.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), MEASUREMENT_ROWS_MAX);

    // Clearing the whole grid also clears the wrap flag, so nothing is left to save.
    ClearMeasurementTable(m_grid->GetNumberRows());
    EXPECT_FALSE(measurementTableWrapped);
    EXPECT_EQ(StoredRowsInOrder().Count(), 0);
    EXPECT_EQ(MeasurementFileText(), "");
}

namespace
{

// The file form of record `n`: fields separated by ";", ten semicolons, "\r\n".
std::string NumberedLine(long n)
{
    return "N:" + std::to_string(n) + ";Time:10:00:00;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n";
}

// The stream form of the same record: fields separated by blanks, "\r\n" at the end.
std::string NumberedRecord(long n)
{
    return "N:" + std::to_string(n) + " Time:10:00:00 T1=1C T2=2C T3=3C T4=4C T5=5C T6=6C T7=7C T8=8C\r\n";
}

/// A load of as many rows as the stream fills, one fewer or one more, then the stream.
class FullLoadThenStream : public MeasurementFileTest, public testing::WithParamInterface<long>
{
protected:
    /// Streams the records numbered from..to, a few at a time as the poll hands them over.
    void StreamNumbers(long from, long to)
    {
        // Records are passed on once more than 900 bytes have built up, or at the last one; the
        // consumed prefix is erased, so whatever the parser left (such as a line end) is carried
        // into the next call.
        std::string records;
        for (long n = from; n <= to; ++n)
        {
            records += NumberedRecord(n);
            if (records.size() > 900 || n == to)
                records.erase(0, static_cast<std::size_t>(
                                     StoreMeasurementRecords(records.data(), static_cast<int>(records.size()))));
        }
    }
};

} // namespace

TEST_P(FullLoadThenStream, EverySaveHoldsEveryHeldRowOldestFirst)
{
    // Rows are numbered in the order they came: the file's 1..loaded, then the stream's.
    const long loaded = GetParam();
    std::string file;
    for (long n = 1; n <= loaded; ++n)
        file += NumberedLine(n);
    // The file text is loaded straight into the table, without a file on disk.
    StoreMeasurementFileText(file);

    // The stream fills the row after the file's before it wraps.
    const long ring = std::max<long>(MEASUREMENT_ROWS_MAX, loaded + 1);
    long streamed = 0;
    // After the load, at the first wrap, after five records, at the second wrap and just
    // past it.
    for (const long until : {0L, ring - loaded, 5L, 2 * ring - loaded, 2 * ring - loaded + 3})
    {
        SCOPED_TRACE("after " + std::to_string(until) + " streamed records");
        // Only records not yet sent are streamed, numbered on from the last one; the five `until`
        // values never decrease for the three parameters, so each pass sends zero or more new
        // records.
        StreamNumbers(loaded + streamed + 1, loaded + until);
        streamed = until;
        const long newest = loaded + streamed;
        const long held = std::min(newest, ring);
        std::string expected;
        expected.reserve(file.size() + 1000);
        for (long n = newest - held + 1; n <= newest; ++n)
            expected += NumberedLine(n);
        const std::string text = MeasurementFileText();
        ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), held);
        // Compared with == so that a failure prints only the first lines and not two texts of tens
        // of thousands of lines.
        ASSERT_TRUE(text == expected) << "first line " << text.substr(0, text.find('\n')) << ", expected "
                                      << expected.substr(0, expected.find('\n'));
    }
}

// One fewer, exactly as many, and one more rows than the table holds.
INSTANTIATE_TEST_SUITE_P(Rows, FullLoadThenStream, testing::Values(MEASUREMENT_ROWS_MAX - 1L, MEASUREMENT_ROWS_MAX,
                                                                  MEASUREMENT_ROWS_MAX + 1L),
                         [](const testing::TestParamInfo<long>& info) { return std::to_string(info.param); });
