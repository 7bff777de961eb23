/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementTableTest.cpp
// Purpose:     The compact table against wxGridStringTable, and clearing it
/////////////////////////////////////////////////////////////////////////////

#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/LoggerTextWx.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementTable.h"
#include "measure/RecordParser.h"
#include "tests/measure/MeasurementGridFixture.h"
#include "tests/measure/RecordText.h"

namespace
{

using CellSet = std::set<std::pair<int, int>>;

// Collects the cells whose background is exactly wxRED by asking the grid cell by cell. A set
// makes two grids' marks comparable whatever order they were found in.
CellSet RedCells(wxGrid* grid)
{
    CellSet red;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            if (grid->GetCellBackgroundColour(row, col) == *wxRED)
                red.insert({row, col});
    return red;
}

// Lists every cell's text row by row. Equal vectors from two grids with the same column count mean
// the same rows in the same order with the same texts.
std::vector<wxString> Texts(wxGrid* grid)
{
    std::vector<wxString> texts;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            texts.push_back(grid->GetCellValue(row, col));
    return texts;
}

/// Stores records into measurementGrid: through the stream for the compact table, and for
/// the string table it is compared with (which the stream does not serve) cell by cell
/// through the grid.
void StoreRecords(int count)
{
    std::string stream;
    for (int n = 0; n < count; ++n)
        stream += RecordText(n);
    // The compact table takes the whole stream at once. Any other table gets each parsed record
    // written through the grid, so the same records reach both kinds of table.
    if (MeasurementTableOf(measurementGrid))
    {
        StoreMeasurementRecords(stream.data(), static_cast<int>(stream.size()));
        return;
    }
    ForEachMeasurementRecord(stream.data(), stream.size(), [](const RecordScan& scan) {
        // Rows are numbered from the shared running count, so calling this again continues below
        // the records already stored. Empty fields are skipped and leave their cells as they were.
        const int row = measurementCount++;
        EnsureGridRow(measurementGrid, row);
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            if (!scan.fields[col].empty())
                measurementGrid->SetCellValue(row, col, Latin1ToWx(scan.fields[col]));
    });
}

/// A grid with the toolkit's own string table, to compare with.
class StringTableGridTest : public MeasurementGridTest
{
protected:
    // The base fixture runs first because the second grid goes into its frame's sizer. The second
    // grid gets the same row and column count as the fixture's grid, so both start with the same
    // shape.
    void SetUp() override
    {
        MeasurementGridTest::SetUp();
        m_stringGrid = new wxGrid(m_frame, wxID_ANY);
        m_stringGrid->CreateGrid(MEASUREMENT_GRID_ROWS, MEASUREMENT_COLUMNS);
        m_frame->GetSizer()->Add(m_stringGrid, 1, wxEXPAND);
        m_frame->Layout();
    }

    wxGrid* m_stringGrid = nullptr;
};

} // namespace

// Runs the same steps on both grids and then compares them. Marks traced: InsertRows(5,3) turns
// {7,3},{12,5},{29,9} into {10,3},{15,5},{32,9}. DeleteRows(0,4) drops {0,2} and shifts the rest
// up by four, giving {0,9},{6,3},{11,5},{28,9}. After AppendRows the grid has 31 rows, and
// DeleteRows(20,100) keeps only rows 0..19, which removes {28,9}.
TEST_F(StringTableGridTest, RowChangesMoveTextsAndMarksAsTheStringTableDoes)
{
    for (wxGrid* grid : {m_grid, m_stringGrid})
    {
        // StoreRecords and ClearMeasurementTable act on measurementGrid, so each pass points it at
        // the grid under test. Resetting the count makes both grids start at row 0.
        measurementGrid = grid;
        measurementCount = 0;
        StoreRecords(30);
        for (const auto& [row, col] : CellSet{{0, 2}, {4, 9}, {7, 3}, {12, 5}, {29, 9}})
            grid->SetCellBackgroundColour(row, col, *wxRED);
        grid->InsertRows(5, 3);
        grid->DeleteRows(0, 4);
        grid->AppendRows(2);
        grid->DeleteRows(20, 100); // more than there are: cut at the end
        grid->SetCellValue(1, 1, "Time:11:11:11");
    }
    EXPECT_EQ(m_grid->GetNumberRows(), m_stringGrid->GetNumberRows());
    EXPECT_EQ(Texts(m_grid), Texts(m_stringGrid));
    EXPECT_EQ(RedCells(m_grid), RedCells(m_stringGrid));
    EXPECT_EQ(RedCells(m_grid), (CellSet{{0, 9}, {6, 3}, {11, 5}}));
}

// Clearing removes surplus rows from the top, and their marks go with them. Trace: 150 rows down
// to MEASUREMENT_GRID_ROWS moves {149,9} to {19,9}, so 130 rows went. That drops {5,2} and brings
// {130,3} to {0,3}.
TEST_F(StringTableGridTest, ClearDeletesSurplusRowsFromTheTopWithTheirMarks)
{
    for (wxGrid* grid : {m_grid, m_stringGrid})
    {
        measurementGrid = grid;
        measurementCount = 0;
        StoreRecords(150);
        // The grid must have grown to hold all 150 records before the clear can be checked.
        ASSERT_EQ(grid->GetNumberRows(), 150);
        for (const auto& [row, col] : CellSet{{5, 2}, {130, 3}, {149, 9}})
            grid->SetCellBackgroundColour(row, col, *wxRED);

        ClearMeasurementTable(measurementCount);

        EXPECT_EQ(measurementCount, 0);
        EXPECT_EQ(grid->GetNumberRows(), MEASUREMENT_GRID_ROWS);
        EXPECT_EQ(Texts(grid), std::vector<wxString>(MEASUREMENT_GRID_ROWS * MEASUREMENT_COLUMNS));
        EXPECT_EQ(RedCells(grid), (CellSet{{0, 3}, {19, 9}}));
    }
}

// With fewer records than the grid's rows, clearing empties the texts but deletes no row. The mark
// at {11,4} therefore stays where it was.
TEST_F(MeasurementGridTest, ClearWithFewRowsInUseDeletesNoRow)
{
    StoreRecords(12);
    m_grid->SetCellBackgroundColour(11, 4, *wxRED);

    ClearMeasurementTable(measurementCount);

    EXPECT_EQ(measurementCount, 0);
    EXPECT_EQ(m_grid->GetNumberRows(), MEASUREMENT_GRID_ROWS);
    EXPECT_TRUE(Table().IsEmptyCell(0, 0));
    EXPECT_TRUE(Table().IsEmptyCell(11, 9));
    EXPECT_EQ(RedCells(m_grid), (CellSet{{11, 4}}));
}

// Stores each high byte raw, in chunks no longer than FIELD_TEXT_MAX. Each chunk is read back as a
// wxString and written into another cell, which must end up holding the same bytes, so the round
// trip loses no byte.
TEST_F(MeasurementGridTest, EveryByteSurvivesTheTripThroughTheGrid)
{
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.push_back(static_cast<char>(b));
    for (std::size_t at = 0; at < bytes.size(); at += FIELD_TEXT_MAX)
    {
        const std::string chunk = bytes.substr(at, FIELD_TEXT_MAX);
        Table().SetCellBytes(0, 0, chunk.data(), chunk.size());
        m_grid->SetCellValue(1, 0, m_grid->GetCellValue(0, 0));
        EXPECT_EQ(Cell(1, 0), chunk);
    }
    EXPECT_EQ(m_grid->GetCellValue(0, 1), wxString());
    EXPECT_TRUE(Table().IsEmptyCell(0, 1));

    // A character that has a single-byte form is stored as that byte ('°' becomes 0xB0). One
    // without it ('€') is stored as '?'.
    m_grid->SetCellValue(2, 0, wxString::FromUTF8("T1=20,5°C €"));
    EXPECT_EQ(Cell(2, 0), "T1=20,5\xB0" "C ?");
    m_grid->SetCellValue(2, 1, "Time:2024-03-15 12:34:56");
    EXPECT_EQ(Cell(2, 1), "Time:2024-03-15 12:34:56");
}

// FIELD_TEXT_MAX + 1 and 300 bytes go past the in-cell limit, while `exact` fits exactly. The
// steps switch one cell between long, short, limit-length and empty texts.
TEST_F(MeasurementGridTest, LongTextsLiveOutOfLineAndMoveWithTheirRows)
{
    const std::string longA(FIELD_TEXT_MAX + 1, 'a');
    const std::string longB(300, 'b');
    const std::string exact(FIELD_TEXT_MAX, 'e');
    auto set = [this](int row, int col, const std::string& text) {
        Table().SetCellBytes(row, col, text.data(), text.size());
    };

    // Each step overwrites a cell; a long text replaces a short one and back.
    const std::string steps[] = {longA, "short", longB, longA, exact, "", longB};
    for (const std::string& text : steps)
    {
        set(0, 3, text);
        EXPECT_EQ(Cell(0, 3), text);
        EXPECT_EQ(Table().IsEmptyCell(0, 3), text.empty());
    }

    // Rows move with their out-of-line texts; deleted rows give theirs back.
    set(1, 0, longA);
    set(2, 9, std::string(40, 'c'));
    // Inserting two rows at the top moves (0,3) to (2,3) and (1,0) to (3,0). Deleting rows 0..2
    // then discards (2,3) with its longB, moves (3,0) to (0,0), and moves (4,9) to (1,9).
    ASSERT_TRUE(m_grid->InsertRows(0, 2));
    EXPECT_EQ(Cell(2, 3), longB);
    EXPECT_EQ(Cell(3, 0), longA);
    ASSERT_TRUE(m_grid->DeleteRows(0, 3));
    EXPECT_EQ(Cell(0, 0), longA);
    EXPECT_EQ(Cell(1, 9), std::string(40, 'c'));
    set(5, 5, std::string(25, 'd')); // reuses a freed slot
    // The new text must not overwrite the long text still held by (0,0).
    EXPECT_EQ(Cell(0, 0), longA);
    EXPECT_EQ(Cell(5, 5), std::string(25, 'd'));

    // ClearGrid empties every cell, and a long text can be stored again afterwards.
    m_grid->ClearGrid();
    EXPECT_TRUE(Table().IsEmptyCell(0, 0));
    set(0, 0, longB);
    EXPECT_EQ(Cell(0, 0), longB);
}

// Row labels count from 1 and column labels are letters. Setting one column label leaves its
// neighbours at their defaults.
TEST_F(MeasurementGridTest, LabelsAreTheGridDefaultsUntilSet)
{
    EXPECT_EQ(m_grid->GetRowLabelValue(0), "1");
    EXPECT_EQ(m_grid->GetRowLabelValue(19), "20");
    EXPECT_EQ(m_grid->GetColLabelValue(2), "C");
    m_grid->SetColLabelValue(2, "czujnik1");
    EXPECT_EQ(m_grid->GetColLabelValue(2), "czujnik1");
    EXPECT_EQ(m_grid->GetColLabelValue(1), "B");
    EXPECT_EQ(m_grid->GetNumberCols(), MEASUREMENT_COLUMNS);
}

// A mark is a red background. The grid colour and Table().IsMarked must agree whichever side sets
// it. Clearing three rows, fewer than the grid has, keeps {0,9} and {2,3}. The blue cell is no
// mark.
TEST_F(MeasurementGridTest, MarksAreRedBackgroundsAndSurviveAClear)
{
    StoreRecords(3);
    const wxColour normal = m_grid->GetCellBackgroundColour(1, 4);
    ASSERT_NE(normal, *wxRED);

    // Read first, so the grid has the cell's attribute in its cache when it changes.
    m_grid->SetCellBackgroundColour(1, 4, *wxRED);
    EXPECT_EQ(m_grid->GetCellBackgroundColour(1, 4), *wxRED);
    EXPECT_TRUE(Table().IsMarked(1, 4));
    EXPECT_EQ(m_grid->GetCellBackgroundColour(1, 5), normal);

    m_grid->SetCellBackgroundColour(1, 4, normal);
    EXPECT_EQ(m_grid->GetCellBackgroundColour(1, 4), normal);
    EXPECT_FALSE(Table().IsMarked(1, 4));

    // Any colour but red is no mark; red through SetAttr is one.
    m_grid->SetCellBackgroundColour(2, 2, *wxBLUE);
    EXPECT_FALSE(Table().IsMarked(2, 2));
    auto* attr = new wxGridCellAttr;
    attr->SetBackgroundColour(*wxRED);
    m_grid->SetAttr(2, 3, attr);
    EXPECT_EQ(m_grid->GetCellBackgroundColour(2, 3), *wxRED);

    Table().SetMarked(0, 9, true);
    EXPECT_EQ(m_grid->GetCellBackgroundColour(0, 9), *wxRED);
    ClearMeasurementTable(measurementCount);
    EXPECT_EQ(RedCells(m_grid), (CellSet{{0, 9}, {2, 3}}));
    // The table answers with no attribute object for the marked cell.
    EXPECT_EQ(Table().GetAttrProvider() ? Table().GetAttrProvider()->GetAttr(0, 9, wxGridCellAttr::Cell) : nullptr,
              nullptr); // no attribute object per cell
}
