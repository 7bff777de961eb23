/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementGridTest.cpp
// Purpose:     A row the stream appends repaints only itself; the scroll bar catches up
/////////////////////////////////////////////////////////////////////////////

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "measure/MeasurementStream.h"
#include "tests/measure/MeasurementGridFixture.h"
#include "tests/measure/RecordText.h"

using namespace std::chrono_literals;

namespace
{

struct Paint
{
    wxWindow* window;
    wxRect area;
};

class MeasurementGridAppend : public MeasurementGridTest
{
protected:
    void SetUp() override
    {
        MeasurementGridTest::SetUp();
        PointAway();
        for (wxWindow* window : {Grid().GetGridWindow(), Grid().GetGridRowLabelWindow()})
            window->Bind(wxEVT_PAINT,
                         [this, window](wxPaintEvent& event)
                         {
                             m_paints.push_back({window, window->GetUpdateRegion().GetBox()});
                             event.Skip();
                         });
    }

    MeasurementGrid& Grid() { return static_cast<MeasurementGrid&>(*m_grid); }

    /// The pointer off the grid: a pointer over it gets every new range at once.
    void PointAway()
    {
        const wxSize screen = wxGetDisplaySize();
        wxUIActionSimulator().MouseMove(screen.x - 1, screen.y - 1);
        PumpFor(50ms);
    }

    /// Rows that the grid window shows whole.
    int RowsShown() { return Grid().GetGridWindow()->GetClientSize().y / Grid().GetDefaultRowSize(); }

    /// Records stored until the table holds `count`, the view settled afterwards.
    void StoreUntil(int count)
    {
        while (measurementCount < count)
        {
            const std::string text = RecordText(measurementCount);
            ASSERT_TRUE(ParseMeasurementRecord(text.data(), static_cast<int>(text.size())));
        }
        m_lastStore = std::chrono::steady_clock::now();
        // A batch holds the view until its timer lets it go.
        EXPECT_TRUE(PumpUntil([this] { return Grid().GetBatchCount() == 0; }, 3000ms));
        Settle();
    }

    /// Pumps until no paint has come for a while (a loaded machine paints late).
    void Settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        std::size_t seen = m_paints.size();
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline && std::chrono::steady_clock::now() - quietSince < 300ms)
        {
            PumpFor(20ms);
            if (m_paints.size() != seen)
            {
                seen = m_paints.size();
                quietSince = std::chrono::steady_clock::now();
            }
        }
    }

    /// One record stored alone, as the logger sends one a second; the paints it caused,
    /// waited for when `painted`.
    std::vector<Paint> StoreAlone(bool painted = false)
    {
        // Alone: a batch's time after the last record, with that record's view let go.
        const auto alone = m_lastStore + std::chrono::milliseconds(MEASUREMENT_VIEW_BATCH_MS);
        EXPECT_TRUE(PumpUntil([&]
                              { return std::chrono::steady_clock::now() >= alone && Grid().GetBatchCount() == 0; },
                              3000ms));
        Settle();
        m_paints.clear();
        const std::string text = RecordText(measurementCount);
        EXPECT_TRUE(ParseMeasurementRecord(text.data(), static_cast<int>(text.size())));
        m_lastStore = std::chrono::steady_clock::now();
        if (painted)
        {
            EXPECT_TRUE(PumpUntil([this] { return !m_paints.empty(); }, 3000ms));
        }
        Settle();
        return m_paints;
    }

    /// The band of `row` across `window`, one pixel to spare for the grid lines.
    wxRect RowBand(wxWindow* window, int row)
    {
        int top = 0;
        Grid().CalcScrolledPosition(0, Grid().CellToRect(row, 0).y, nullptr, &top);
        wxRect band(0, top, window->GetClientSize().x, Grid().GetRowSize(row));
        return band.Inflate(0, 1);
    }

    std::vector<Paint> m_paints;
    /// When the test last stored a record (the program's own clock ran before it).
    std::chrono::steady_clock::time_point m_lastStore;
};

} // namespace

TEST_F(MeasurementGridAppend, AnAppendedRowRepaintsItselfAndNothingElse)
{
    const int shown = RowsShown();
    ASSERT_GT(shown, MEASUREMENT_GRID_ROWS + 1) << "the window must show a row beyond the starting ones";
    StoreUntil(MEASUREMENT_GRID_ROWS);

    // The new row comes into sight: its cells and its label are painted, nothing above.
    const std::vector<Paint> inSight = StoreAlone(true);
    ASSERT_EQ(Grid().GetNumberRows(), MEASUREMENT_GRID_ROWS + 1);
    EXPECT_FALSE(inSight.empty());
    for (const Paint& paint : inSight)
        EXPECT_TRUE(RowBand(paint.window, MEASUREMENT_GRID_ROWS).Contains(paint.area))
            << (paint.window == Grid().GetGridWindow() ? "cells" : "row labels") << " painted at y " << paint.area.y
            << ", height " << paint.area.height;

    // Below the window nothing is painted, the scroll bar included (its new range would
    // lay out and redraw the whole window).
    StoreUntil(shown + 5);
    EXPECT_TRUE(StoreAlone().empty());
    EXPECT_TRUE(Grid().ScrollRangeHeld());
    EXPECT_EQ(RowCells(measurementCount - 1), RecordFields(measurementCount - 1));
}

TEST_F(MeasurementGridAppend, TheScrollBarGetsItsRangeWhenScrolledPointedAtOrAfterTheHold)
{
    StoreUntil(RowsShown() + 5);
    const auto wholeRange = [this]
    {
        int width = 0, height = 0;
        Grid().GetGridWindow()->GetVirtualSize(&width, &height);
        int perLineX = 0, perLineY = 0;
        Grid().GetScrollPixelsPerUnit(&perLineX, &perLineY);
        return (height + perLineY - 1) / perLineY;
    };
    const auto caughtUp = [&]
    { return !Grid().ScrollRangeHeld() && Grid().GetScrollRange(wxVERTICAL) == wholeRange(); };

    // Scrolled by the program (the keyboard's moves scroll the same way): the last row
    // comes into sight.
    StoreAlone();
    ASSERT_TRUE(Grid().ScrollRangeHeld());
    EXPECT_LT(Grid().GetScrollRange(wxVERTICAL), wholeRange());
    const int last = Grid().GetNumberRows() - 1;
    Grid().MakeCellVisible(last, 0);
    PumpFor(100ms);
    EXPECT_TRUE(caughtUp());
    EXPECT_TRUE(Grid().IsVisible(last, 0, true));

    // The pointer enters the grid.
    Grid().Scroll(0, 0);
    StoreAlone();
    ASSERT_TRUE(Grid().ScrollRangeHeld());
    wxUIActionSimulator().MouseMove(Grid().GetGridWindow()->GetScreenRect().GetPosition() + wxPoint(40, 40));
    EXPECT_TRUE(PumpUntil(caughtUp, 2000ms));

    // Nobody looks: the range comes after the hold.
    PointAway();
    Grid().SetScrollRangeHold(100);
    StoreAlone();
    EXPECT_TRUE(PumpUntil(caughtUp, 2000ms));
}
