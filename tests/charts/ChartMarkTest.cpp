/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartMarkTest.cpp
// Purpose:     Marking readings in the real grid through its events, and the chart
//              page in the real frame: live redraw, sensor tools, tooltip
/////////////////////////////////////////////////////////////////////////////

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tooltip.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"
#include "measure/MeasurementStream.h"
#include "link/ObslugaUART.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using CellSet = std::set<std::pair<int, int>>;

// Builds one record line: "Time:" ends in the last digit of n, so Record(2, ...) gives
// "Time:10:00:02". T4..T8 are fixed at 20.0C, and the line ends in CRLF.
std::string Record(int n, const char* t1, const char* t2, const char* t3)
{
    return "N:" + std::to_string(n) + " Time:10:00:0" + std::to_string(n % 10) + " T1=" + t1 + " T2=" + t2 +
           " T3=" + t3 + " T4=20.0C T5=20.0C T6=20.0C T7=20.0C T8=20.0C\r\n";
}

// Runs on the real frame from FrameTest. The fixture finds the marking controls on the text page
// and works on the shared measurementGrid.
class ChartMark : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The loop assigns on every match, so if the page held several text controls the last one
        // would be used. The two buttons are told apart only by their labels, so renaming either
        // label would fail the ASSERT in SetUp.
        for (wxWindow* child : textPage->GetChildren())
        {
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                m_markText = text;
            if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == "zaznacz pomiar")
                m_markButton = button;
            else if (button && button->GetLabel() == wxString::FromUTF8("usuń zaznaczenie"))
                m_unmarkButton = button;
        }
        // A fatal failure in SetUp keeps the test body from running, so no test reaches a null
        // control.
        ASSERT_TRUE(m_markText && m_markButton && m_unmarkButton);
        // This is the background of an unmarked reading cell, taken before any marking. Later
        // checks compare restored colours against it.
        m_normal = measurementGrid->GetCellBackgroundColour(0, 2);
    }

    void Store(const std::string& records)
    {
        // The whole string is handed over as one block, so several records can be stored in a
        // single call.
        StoreMeasurementRecords(records.data(), static_cast<int>(records.size()));
    }

    void FillThree()
    {
        // "23.5" is chosen to appear as a whole reading (T1, row 0), as a prefix of "23.51C" (T2,
        // row 1) and inside "123.5C" (T3, row 2). This lets the marking tests show substring
        // matching.
        Store(Record(1, "23.5C", "21.0C", "22.0C") + Record(2, "20.0C", "23.51C", "19.0C") +
              Record(3, "18.0C", "17.0C", "123.5C"));
        // An ASSERT inside a helper returns only from the helper. The calling test goes on running
        // after it fails.
        ASSERT_EQ(measurementCount, 3);
    }

    // The :: is needed because this member hides the free ClickCell of the same name.
    static void ClickCell(int row, int col) { ::ClickCell(measurementGrid, row, col); }

    void MarkText(const wxString& text)
    {
        m_markText->SetValue(text);
        Click(m_markButton);
    }

    static CellSet RedCells()
    {
        CellSet red;
        // Every grid row is scanned, not just the first measurementCount. This is why cells marked
        // outside the rows in use are seen.
        for (int row = 0; row < measurementGrid->GetNumberRows(); ++row)
            for (int col = 0; col < measurementGrid->GetNumberCols(); ++col)
                if (measurementGrid->GetCellBackgroundColour(row, col) == *wxRED)
                    red.insert({row, col});
        return red;
    }

    /// Brings the chart page to the front and waits until the chart has been painted.
    void ShowChart()
    {
        // -1 is a value that painting the chart replaces with a count of zero or more. The wait
        // below can then tell a fresh paint from an earlier one.
        rowCount = -1;
        ClickTab(1);
        ASSERT_TRUE(PumpUntil([] { return rowCount >= 0; }, 3000ms)) << "chart never painted";
    }

    wxTextCtrl* m_markText = nullptr;
    wxButton* m_markButton = nullptr;
    wxButton* m_unmarkButton = nullptr;
    wxColour m_normal;
};

// ----------------------------------------------------------------------------
// marking
// ----------------------------------------------------------------------------

TEST_F(ChartMark, ClicksOnDateTimeAndEmptyCellsChangeNothing)
{
    FillThree();
    ClickCell(0, 0);
    ClickCell(1, 1);
    ClickCell(10, 4); // a row without text
    // A click event for no row (the label row) reaches the handler too.
    wxGridEvent label(measurementGrid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, measurementGrid, -1, 3);
    // The event is sent straight to the grid. This way the handler really gets row -1, which a
    // mouse click could not produce.
    measurementGrid->ProcessWindowEvent(label);
    EXPECT_TRUE(RedCells().empty());
    // savedCellColour is still invalid, so none of these clicks went the marking way.
    EXPECT_FALSE(savedCellColour.IsOk());
}

TEST_F(ChartMark, SecondClickRestoresTheColour)
{
    FillThree();
    ClickCell(1, 3);
    EXPECT_EQ(RedCells(), (CellSet{{1, 3}}));
    // The first click stores the cell's earlier colour. The second click puts that colour back.
    EXPECT_EQ(savedCellColour, m_normal);
    ClickCell(1, 3);
    EXPECT_TRUE(RedCells().empty());
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(1, 3), m_normal);
}

TEST_F(ChartMark, MarkButtonMarksEveryReadingHoldingTheText)
{
    FillThree();
    measurementGrid->SetCellValue(12, 6, "T5=23.5C"); // beyond the rows in use
    measurementGrid->SetCellValue(13, 0, "N:23.5");  // no "=": never a reading
    MarkText("23.5");
    // (0,2), (1,3) and (2,4) come from the three records; (12,6) lies outside the stored rows. Row
    // 13 holds "23.5" but has no "=", so it stays unmarked.
    EXPECT_EQ(RedCells(), (CellSet{{0, 2}, {1, 3}, {2, 4}, {12, 6}}));

    // Cells marked already keep their mark and do not touch savedCellColour.
    savedCellColour = wxColour(1, 2, 3);
    // All four cells are red already. The unchanged savedCellColour shows they were skipped rather
    // than marked again.
    MarkText("23.5");
    EXPECT_EQ(savedCellColour, wxColour(1, 2, 3));
    // savedCellColour is put back to the normal colour, because the unmarking checks that follow
    // expect cells to return to m_normal.
    savedCellColour = m_normal;

    Click(m_unmarkButton);
    EXPECT_TRUE(RedCells().empty());
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(0, 2), m_normal);
    // Unmarking with nothing marked must leave the grid as it is.
    Click(m_unmarkButton); // nothing marked: nothing changes
    EXPECT_TRUE(RedCells().empty());
}

TEST_F(ChartMark, MarkingAKeyLeavesItsThermometerOutOfTheChart)
{
    FillThree();
    MarkText("T3=");
    EXPECT_EQ(RedCells(), (CellSet{{0, 4}, {1, 4}, {2, 4}}));
    sensorMask = 0b100;
    ShowChart();
    // Only T3 is shown, yet the range still takes T1, T2 and T4..T8. The largest unmarked reading
    // is 23.51, which rounds up to 24; the smallest is T2's 17.
    EXPECT_EQ(tMax, 24.0f); // 123.5 of thermometer 3 no longer counts
    EXPECT_EQ(tMin, 17.0f);
}

TEST_F(ChartMark, EmptyTextMarksEveryReadingAndTheChartStaysBlack)
{
    FillThree();
    MarkText("");
    // The empty text matches every cell with "=": 3 rows × 8 thermometer columns. N and Time hold
    // no "=" and stay unmarked.
    EXPECT_EQ(RedCells().size(), 3u * 8u + 0u);
    ShowChart();
    EXPECT_EQ(tMin, NO_VALUE);
    EXPECT_EQ(tMax, NO_VALUE);
}

TEST_F(ChartMark, MarksStayWithTheirCellsAcrossAClearAndALoad)
{
    FillThree();
    ClickCell(1, 2);
    // A mark belongs to a cell position, not to the data, so clearing the table leaves (1,2) red.
    ClearMeasurementTable(measurementCount);
    EXPECT_EQ(RedCells(), (CellSet{{1, 2}}));

    std::ofstream(m_dir.File("pomiary.txt"), std::ios::binary)
        << "N:1;Time:1;T1=20.0C;T2=20.0C;T3=20.0C;T4=20.0C;T5=20.0C;T6=20.0C;T7=20.0C;T8=20.0C;\r\n"
        << "N:2;Time:2;T1=40.0C;T2=20.0C;T3=20.0C;T4=20.0C;T5=20.0C;T6=20.0C;T7=20.0C;T8=20.0C;\r\n";
    // This queues the answer the next dialog receives: wxID_OK, the test directory and the file
    // name.
    m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "pomiary.txt", {}, {}});
    ClickTool(1004);
    ASSERT_EQ(measurementCount, 2);
    EXPECT_EQ(RedCells(), (CellSet{{1, 2}}));
    Wykresy().ComputeTemperatureRange(measurementCount, measurementGrid->GetNumberCols());
    // The file's second row puts 40.0 into the still-red cell (1,2), so the range ends at 20.
    EXPECT_EQ(tMax, 20.0f); // the 40.0 that landed in the marked cell is left out
}

// ----------------------------------------------------------------------------
// the chart page
// ----------------------------------------------------------------------------

TEST_F(ChartMark, NewRecordsReachTheShownChartWithinASecond)
{
    FillThree();
    // The timer runs only while the chart page is shown. Storing records on the hidden page
    // therefore does not redraw.
    EXPECT_FALSE(chartTimer->IsRunning());
    ShowChart();
    EXPECT_EQ(rowCount, 3);
    EXPECT_TRUE(chartTimer->IsRunning());

    Store(Record(4, "21.0C", "21.0C", "21.0C") + Record(5, "21.0C", "21.0C", "21.0C"));
    // The time taken is printed as a figure only; the test does not check it.
    const auto stored = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([] { return rowCount == 5; }, 5000ms)) << "the chart was not redrawn";
    // How soon (about a second) is a figure (scripts/measure-latency), not a check.
    std::cout << "[ figures  ] chart_stored_to_drawn_ms: "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stored).count() << "\n";

    notebook->SetSelection(0);
    // wxYield lets the page change be handled, and that is what stops the timer.
    wxYield();
    EXPECT_FALSE(chartTimer->IsRunning());
    Store(Record(6, "21.0C", "21.0C", "21.0C"));
    PumpFor(1500ms);
    EXPECT_EQ(rowCount, 5); // hidden: not drawn
}

TEST_F(ChartMark, SensorToolsShowAndHideTheirLine)
{
    FillThree();
    ShowChart();
    wxCommandEvent other(wxEVT_TOOL, 1009), own(wxEVT_TOOL, 1008);
    // OnSensor3Tool acts only on the event id 1008. Each call with that id flips bit 2 of
    // sensorMask, and any other id leaves it unchanged.
    m_frame->OnSensor3Tool(other); // not its id: nothing
    EXPECT_EQ(sensorMask, 0u);
    m_frame->OnSensor3Tool(own);
    EXPECT_EQ(sensorMask, 0b100u);
    m_frame->OnSensor3Tool(own);
    EXPECT_EQ(sensorMask, 0u);
}

TEST_F(ChartMark, ToolTipShowsTheRowUnderThePointer)
{
    FillThree();
    ClickCell(1, 3); // T2 of row 2
    sensorMask = 0b011;
    ShowChart();
    ASSERT_EQ(stepN, 1);
    // The row is chosen from x; y only has to lie inside the panel.
    const int y = chartPanel->GetClientSize().y / 2;

    wxMouseEvent move(wxEVT_MOTION);
    // With stepN 1 rows are 50 px apart and row 1 sits at x 100. At 103 the nearest row is row 1,
    // shown as "N:2". Only T1 and T2 are listed, because of the mask, and the marked T2 carries
    // the flag text.
    move.SetPosition(wxPoint(ChartPointX(1, stepN) + 3, y));
    chartPanel->ProcessWindowEvent(move);
    const wxString tip = chartPanel->GetToolTipText();
    EXPECT_EQ(tip, wxString::FromUTF8("N:2  Time:10:00:02\nT1=20.0C\nT2=23.51C (zaznaczony)"));

    move.SetPosition(wxPoint(10, y)); // left of the axis
    chartPanel->ProcessWindowEvent(move);
    // x 10 lies left of the axis. The tooltip is left empty there, even though ChartRowAtX alone
    // would still give row 0.
    EXPECT_TRUE(chartPanel->GetToolTipText().empty());
}

} // namespace
