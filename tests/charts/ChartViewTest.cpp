/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartViewTest.cpp
// Purpose:     The chart tools after the eight thermometers in the real frame: time
//              axis, zoom and pan by mouse and keys, statistics, the chart as a PNG
//              picture and on the clipboard, the table as a CSV file read by LibreOffice
/////////////////////////////////////////////////////////////////////////////

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/toolbar.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartExport.h"
#include "charts/ChartLimits.h"
#include "charts/Wykresy.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

// Builds one logger line in the shape the parser reads: record number, time and eight readings.
// Only T1 and T3 vary; the other sensors stay at 20.0C. The line ends in CR LF.
std::string Record(int n, const std::string& time, const std::string& t1, const std::string& t3)
{
    return "N:" + std::to_string(n) + " Time:" + time + " T1=" + t1 + " T2=20.0C T3=" + t3 +
           " T4=20.0C T5=20.0C T6=20.0C T7=20.0C T8=20.0C\r\n";
}

// Formats seconds as hh:mm:ss. It wraps at 86400, so 86400 + 10 becomes "00:00:10".
std::string Clock(int seconds)
{
    char text[16];
    seconds %= 86400;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

class ChartView_ : public FrameTest
{
protected:
    // Hands the text to the same storing path that received logger data uses.
    void Store(const std::string& records)
    {
        StoreMeasurementRecords(records.data(), static_cast<int>(records.size()));
    }

    /// `count` records a minute apart from 23:30 (so past midnight), T1 rising by 0.1.
    void StoreMinutes(int first, int count)
    {
        // Record i is stamped 23:30 plus i minutes. So 200 records run from 23:30 to 02:49,
        // crossing midnight at i = 30. T1 repeats every 50 records, from 20.0 to 24.9.
        std::string records;
        for (int i = first; i < first + count; ++i)
        {
            char t1[16];
            std::snprintf(t1, sizeof t1, "%.1fC", 20.0 + 0.1 * (i % 50));
            records += Record(i + 1, Clock(23 * 3600 + 1800 + 60 * i), t1, "25.0C");
        }
        Store(records);
    }

    /// The chart page in front and drawn with the table as it is.
    void Draw() { DrawChartPage(); }

    /// A mouse event of `type` at (x, y) of the chart, sent as the toolkit sends it.
    void Mouse(wxEventType type, int x, int y, int wheel = 0)
    {
        // Delivers the event synchronously to the chart panel's handlers. A wheel delta of 120
        // makes one rotation of 120 a single notch.
        wxMouseEvent event(type);
        event.SetEventObject(chartPanel);
        event.SetPosition(wxPoint(x, y));
        event.m_wheelRotation = wheel;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        chartPanel->ProcessWindowEvent(event);
    }

    void Key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.SetEventObject(chartPanel);
        event.m_keyCode = code;
        chartPanel->ProcessWindowEvent(event);
    }

    int MiddleY() const { return chartPanel->GetClientSize().y / 2; }

    // Returns the first toolbar among the chart panel's siblings, or nullptr if there is none.
    wxToolBar* SensorToolBar() const
    {
        for (wxWindow* child : chartPanel->GetParent()->GetChildren())
            if (auto* bar = dynamic_cast<wxToolBar*>(child))
                return bar;
        return nullptr;
    }
};
using ChartTools = ChartView_;

TEST_F(ChartTools, TimeAxisPlacesRowsByTheirTimeAcrossMidnight)
{
    // Two records, a gap of an hour, then past midnight.
    Store(Record(1, "23:00:00", "20.0C", "21.0C") + Record(2, "23:00:10", "21.0C", "21.0C") +
          Record(3, "00:00:10", "22.0C", "21.0C") + Record(4, "00:00:20", "23.0C", "21.0C"));
    ClickTool(ID_TOOL_SENSOR1);
    Draw();
    // The chart starts on the row axis; the tool switches the time axis on, and a second click
    // switches it off.
    EXPECT_FALSE(ChartTimeAxisShown());
    ClickTool(ID_TOOL_TIME_AXIS);
    EXPECT_TRUE(ChartTimeAxisShown());
    EXPECT_TRUE(SensorToolBar()->GetToolState(ID_TOOL_TIME_AXIS));
    Draw();
    // Rows 0 and 1 lie 10 s apart, row 2 an hour later: the tooltip finds each by its time.
    const int y = MiddleY();
    // Rebuilds the scale the chart uses from 23:00:00 to 00:00:20. Times after midnight continue
    // past 86400, so 00:00:20 is 86420.
    const HorizontalScale scale = TimeScale({23 * 3600, 86400 + 20}, colLines);
    EXPECT_TRUE(Wykresy().ChartToolTipText(scale.X(23 * 3600), y).StartsWith("N:1  Time:23:00:00"));
    EXPECT_TRUE(Wykresy().ChartToolTipText(scale.X(23 * 3600 + 10), y).StartsWith("N:2  Time:23:00:10"));
    // 23:40 lies nearer to 00:00:10 than to 23:00:10.
    EXPECT_TRUE(Wykresy().ChartToolTipText(scale.X(23 * 3600 + 40 * 60), y).StartsWith("N:3  Time:00:00:10"));
    // The right edge of the plot area. Two pixels inside it, the nearest record in time is the
    // last one.
    const int right = chartPanel->GetClientSize().x - AXIS_RIGHT_GAP;
    EXPECT_TRUE(Wykresy().ChartToolTipText(right - 2, y).StartsWith("N:4"));
    ClickTool(ID_TOOL_TIME_AXIS);
    EXPECT_FALSE(ChartTimeAxisShown());
    EXPECT_FALSE(SensorToolBar()->GetToolState(ID_TOOL_TIME_AXIS));
}

TEST_F(ChartTools, DragWheelKeysAndDoubleClickMoveTheView)
{
    StoreMinutes(0, 200);
    ClickTool(ID_TOOL_SENSOR1);
    Draw();
    const int y = MiddleY();
    ASSERT_FALSE(CurrentChartView().zoomed);

    // A left drag across 100 pixels on the row axis: 2 grid lines of stepN rows.
    const int from = AXIS_LEFT + 2 * GRID_STEP;
    Mouse(wxEVT_LEFT_DOWN, from, y);
    // A motion between press and release, as a real drag produces. The zoom takes its second edge
    // from the release.
    Mouse(wxEVT_MOTION, from + 60, y);
    Mouse(wxEVT_LEFT_UP, from + 100, y);
    ChartView view = CurrentChartView();
    ASSERT_TRUE(view.zoomed);
    EXPECT_DOUBLE_EQ(view.span.begin, 2.0 * stepN);
    EXPECT_DOUBLE_EQ(view.span.end, 4.0 * stepN);
    Draw();
    // After redrawing the zoom, the grid still steps stepN rows per line. So a drag of one
    // GRID_STEP moves the view by step rows.
    const int step = static_cast<int>(ZoomRowScale(view.span, colLines).unitsPerLine);
    EXPECT_EQ(stepN, step);
    // How far one arrow key press pans: a share of the zoomed length.
    const double tenth = view.span.Length() * KEY_PAN_SHARE;

    // A click is no drag.
    Mouse(wxEVT_LEFT_DOWN, from, y);
    // A release only 2 pixels from the press counts as a click, so the span must stay.
    Mouse(wxEVT_LEFT_UP, from + 2, y);
    EXPECT_EQ(CurrentChartView().span, view.span);

    // Right drag to the left moves the view to later rows; the middle button too.
    Mouse(wxEVT_RIGHT_DOWN, from, y);
    // Dragging the plot left by one grid line, as if grabbing it, moves the view one step to later
    // rows. The middle-button drag to the right then undoes it.
    Mouse(wxEVT_MOTION, from - GRID_STEP, y);
    Mouse(wxEVT_RIGHT_UP, from - GRID_STEP, y);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, view.span.begin + step);
    Draw();
    Mouse(wxEVT_MIDDLE_DOWN, from, y);
    Mouse(wxEVT_MOTION, from + GRID_STEP, y);
    Mouse(wxEVT_MIDDLE_UP, from + GRID_STEP, y);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, view.span.begin);

    // Arrow keys: a tenth of the stretch.
    Key(WXK_RIGHT);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, view.span.begin + tenth);
    Key(WXK_LEFT);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, view.span.begin);

    // The wheel zooms about the pointer: the row under it stays under it.
    Draw();
    const int at = AXIS_LEFT + 3 * GRID_STEP;
    const double length = CurrentChartView().span.Length();
    Mouse(wxEVT_MOUSEWHEEL, at, y, 120);
    // One notch forward shortens the span by WHEEL_ZOOM_FACTOR.
    EXPECT_NEAR(CurrentChartView().span.Length(), length * WHEEL_ZOOM_FACTOR, 1e-9);
    // Forty notches backwards would reach past all the data, so the view falls back to the full
    // view.
    Mouse(wxEVT_MOUSEWHEEL, at, y, -120 * 40);
    EXPECT_FALSE(CurrentChartView().zoomed); // out beyond everything: the full view

    // Zoom again, then the double click and the tool show everything.
    Draw();
    Mouse(wxEVT_LEFT_DOWN, from, y);
    Mouse(wxEVT_LEFT_UP, from + 100, y);
    ASSERT_TRUE(CurrentChartView().zoomed);
    Mouse(wxEVT_LEFT_DCLICK, from, y);
    EXPECT_FALSE(CurrentChartView().zoomed);
    Mouse(wxEVT_LEFT_DOWN, from, y);
    Mouse(wxEVT_LEFT_UP, from + 100, y);
    ASSERT_TRUE(CurrentChartView().zoomed);
    ClickTool(ID_TOOL_FULL_VIEW);
    EXPECT_FALSE(CurrentChartView().zoomed);

    // The tooltip still names the row under the pointer in a zoom.
    Wykresy().ShowSpan({100, 129});
    Draw();
    EXPECT_TRUE(Wykresy().ChartToolTipText(AXIS_LEFT + 1, y).StartsWith("N:101 "));
}

TEST_F(ChartTools, ARedrawLeavesNothingOfTheLastDrawingBehind)
{
    StoreMinutes(0, 200);
    ClickTool(ID_TOOL_SENSOR1);
    ClickTool(ID_TOOL_SENSOR3);
    Draw();
    // Draws the chart into a 24-bit bitmap of the panel's size. The DC goes out of scope before
    // the conversion, so the drawing is finished when the image is taken.
    const auto picture = []
    {
        wxBitmap bitmap(chartPanel->GetClientSize(), 24);
        {
            wxMemoryDC dc(bitmap);
            Wykresy().DrawChart(dc);
        }
        return bitmap.ConvertToImage();
    };
    // Discards the chart's kept pictures so the comparison drawing is built from scratch, then
    // compares the raw RGB bytes of both images.
    const auto sameAsAFreshDrawing = [&](const wxImage& image)
    {
        ReleaseChartPictures();
        const wxImage fresh = picture();
        return image.GetSize() == fresh.GetSize() &&
               std::memcmp(image.GetData(), fresh.GetData(), fresh.GetWidth() * fresh.GetHeight() * 3) == 0;
    };

    // The edges of a zoom being chosen, then a click instead of a zoom: the edges go.
    const int from = AXIS_LEFT + 2 * GRID_STEP;
    Mouse(wxEVT_LEFT_DOWN, from, MiddleY());
    Mouse(wxEVT_MOTION, from + 60, MiddleY());
    const wxImage dragging = picture();
    // While the left button is held, the zoom's edge at the pointer is drawn in red just below the
    // plot's top.
    EXPECT_EQ(dragging.GetRed(from + 60, AXIS_TOP + 1), 255);
    Mouse(wxEVT_LEFT_UP, from + 2, MiddleY());
    ASSERT_FALSE(CurrentChartView().zoomed);
    EXPECT_TRUE(sameAsAFreshDrawing(picture()));
}

// A zoom that ends at the newest row follows new records and keeps its length; a zoom elsewhere
// stays where it is.
TEST_F(ChartTools, ZoomAtTheNewestRowMovesWithNewRecordsOthersStay)
{
    StoreMinutes(0, 100);
    ClickTool(ID_TOOL_SENSOR1);
    Draw();
    // 100 records are stored, so the span from 80 to 99 ends at the newest row.
    Wykresy().ShowSpan({80, 99});
    Draw();
    StoreMinutes(100, 5);
    Draw();
    // Five more records shift both ends by five, from 80..99 to 85..104.
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, 85);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.end, 104);

    Wykresy().ShowSpan({10, 29});
    Draw();
    StoreMinutes(105, 5);
    Draw();
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, 10);

    // On the time axis the same: the zoom keeps its records when switched.
    ClickTool(ID_TOOL_TIME_AXIS);
    Draw();
    const ChartView inTime = CurrentChartView();
    ASSERT_TRUE(inTime.zoomed);
    // Rows 10 and 29 of StoreMinutes lie 10 and 29 minutes after 23:30, and the switched zoom
    // keeps exactly those times.
    EXPECT_DOUBLE_EQ(inTime.span.begin, 23 * 3600 + 1800 + 600);
    EXPECT_DOUBLE_EQ(inTime.span.end, 23 * 3600 + 1800 + 29 * 60);
}

TEST_F(ChartTools, StatisticsFollowTheViewAndNewRecordsAndLeaveMarksOut)
{
    // The "x" in record 4 is not a reading, so sensor 3 counts only 3 values.
    Store(Record(1, "08:00:00", "21.0C", "30.0C") + Record(2, "08:00:10", "19.0C", "31.0C") +
          Record(3, "08:00:20", "25.0C", "29.0C") + Record(4, "08:00:30", "23.0C", "x"));
    ClickCell(measurementGrid, 2, 2); // T1 = 25 of row 3 marked
    ClickTool(ID_TOOL_SENSOR1);
    ClickTool(ID_TOOL_SENSOR3);
    Draw();
    const wxSize chartBefore = chartPanel->GetSize();
    EXPECT_FALSE(statisticsPanel->IsShown());

    ClickTool(ID_TOOL_STATISTICS);
    EXPECT_TRUE(statisticsPanel->IsShown());
    EXPECT_TRUE(SensorToolBar()->GetToolState(ID_TOOL_STATISTICS));
    Draw();
    // Showing the statistics panel takes height from the chart.
    EXPECT_LT(chartPanel->GetSize().y, chartBefore.y);
    using Row = std::array<std::string, 6>;
    // A header row comes first, then one row per shown sensor. Sensor 1 has 21, 19 and 23, with
    // the marked 25 left out: minimum 19 at 08:00:10, maximum 23 at 08:00:30, mean 21. Sensor 3
    // has 30, 31 and 29, with a mean of 30.
    std::vector<Row> rows = Wykresy().StatisticsRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "czujnik");
    EXPECT_EQ(rows[1], (Row{"czujnik 1", "3", "19.00 °C  08:00:10", "23.00 °C  08:00:30", "21.00 °C", rows[1][5]}));
    EXPECT_EQ(rows[2], (Row{"czujnik 3", "3", "29.00 °C  08:00:20", "31.00 °C  08:00:10", "30.00 °C", rows[2][5]}));
    EXPECT_EQ(rows[1][5].substr(0, 3), "21.");

    // A zoom on rows 0-1, then back; a new record adds to the count.
    Wykresy().ShowSpan({0, 1});
    Draw();
    rows = Wykresy().StatisticsRows();
    EXPECT_EQ(rows[1][1], "2");
    EXPECT_EQ(rows[1][4], "20.00 °C");
    ClickTool(ID_TOOL_FULL_VIEW);
    Draw();
    // In the full view the new record adds a fourth T1 value. Its 15 becomes the minimum, and
    // sensor 3's 28 becomes its minimum.
    Store(Record(5, "08:00:40", "15.0C", "28.0C"));
    Draw();
    rows = Wykresy().StatisticsRows();
    EXPECT_EQ(rows[1][1], "4");
    EXPECT_EQ(rows[1][2], "15.00 °C  08:00:40");
    EXPECT_EQ(rows[2][2], "28.00 °C  08:00:40");

    // Unmarking counts the 25 again.
    ClickCell(measurementGrid, 2, 2);
    Draw();
    EXPECT_EQ(Wykresy().StatisticsRows()[1][3], "25.00 °C  08:00:20");

    ClickTool(ID_TOOL_STATISTICS);
    EXPECT_FALSE(statisticsPanel->IsShown());
    // Lets the pending layout run so that the chart regains its former size.
    PumpFor(50ms);
    EXPECT_EQ(chartPanel->GetSize(), chartBefore);
}

// ----------------------------------------------------------------------------
// the chart as a picture
// ----------------------------------------------------------------------------

bool Near(const wxImage& image, int x, int y, const wxColour& colour)
{
    // Looks in the 3×3 pixels around (x, y), allowing 8 per channel. This way lines drawn a pixel
    // off, or with blended edges, still count.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight())
                continue;
            if (std::abs(image.GetRed(px, py) - colour.Red()) <= 8 &&
                std::abs(image.GetGreen(px, py) - colour.Green()) <= 8 &&
                std::abs(image.GetBlue(px, py) - colour.Blue()) <= 8)
                return true;
        }
    return false;
}

// Counts pixels that match the colour exactly in rows y0 up to, but not including, y1, across the
// whole width.
int CountColour(const wxImage& image, const wxColour& colour, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                     image.GetBlue(x, y) == colour.Blue();
    return count;
}

// Queues the answer to the next modal dialog. It selects the given entry of the radio box named
// "size" and closes with action.
void ChooseSize(ModalRecorder& boxes, int action, int choice)
{
    boxes.Push({action, {}, {}, {}, {}}, [choice](wxDialog& dialog) {
        auto* size = dynamic_cast<wxRadioBox*>(dialog.FindWindow("size"));
        ASSERT_NE(size, nullptr);
        size->SetSelection(choice);
    });
}

class ChartPicture : public ChartView_
{
protected:
    void SetUp() override
    {
        ChartView_::SetUp();
        // T1 flat at 22, T3 rising 21..25, T2 at 20 but hidden.
        for (int i = 0; i < 5; ++i)
            Store(Record(i + 1, "10:00:0" + std::to_string(i), "22.0C", std::to_string(21 + i) + ".0C"));
        ClickTool(ID_TOOL_SENSOR1);
        ClickTool(ID_TOOL_SENSOR3);
        Draw();
    }

    // The chart image tool opens two dialogs, the size choice and then the file dialog answered
    // with the test folder and name. The saved PNG is read back.
    wxImage Save(int choice, const std::string& name)
    {
        ChooseSize(m_boxes, wxID_SAVE, choice);
        m_boxes.Push({wxID_OK, m_dir.Path(), name, {}, {}});
        ClickTool(ID_TOOL_CHART_IMAGE);
        return wxImage(m_dir.File(name), wxBITMAP_TYPE_PNG);
    }
};

TEST_F(ChartPicture, PngHoldsTheLinesInTheirColoursAndTheLegend)
{
    const ChartLimitSet none;
    ChartLimitSet limits;
    limits[0].high = 24.0f;  // T1, inside the scale
    limits[1].low = 22.0f;   // T2 is hidden: not drawn
    limits[2].high = 100.0f; // T3, far above: not drawn, the scale stays
    SetChartLimits(limits);
    Draw();
    // Choice 0 produces a picture of the panel's own size.
    const wxImage image = Save(0, "wykres.png");
    ASSERT_TRUE(image.IsOk());
    const wxSize panel = chartPanel->GetClientSize();
    EXPECT_EQ(image.GetSize(), panel);
    EXPECT_EQ(tMax, 25.0f);
    const int bottom = panel.y - AXIS_BOTTOM_GAP;
    // With one row per grid step, each record has its own x position.
    ASSERT_EQ(stepN, 1);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(Near(image, ChartPointX(i, stepN), ChartPointY(21.0f + i, tMin, stepT, bottom), SERIES_COLOURS[2]))
            << i;
        // Looks 10 pixels to the right of each point along T1's flat line. The last point has no
        // segment to its right, so it is excused.
        EXPECT_TRUE(Near(image, ChartPointX(i, stepN) + 10, ChartPointY(22.0f, tMin, stepT, bottom),
                         SERIES_COLOURS[0]) ||
                    i == 4)
            << i;
    }
    EXPECT_EQ(CountColour(image, SERIES_COLOURS[1], 0, panel.y), 0); // T2 hidden, and its limit
    // The limit of T1: dashes across the plot on its line, 6 pixels of every 10.
    const int limitY = ChartPointY(24.0f, tMin, stepT, bottom);
    // The limit is dashed, 6 pixels drawn in every 10. That is more than half of the plot's width,
    // taken as the panel width minus 100.
    const int dashes = CountColour(image, SERIES_COLOURS[0], limitY, limitY + 1);
    EXPECT_GT(dashes, (panel.x - 100) / 2);
    // The legend above the plot: a sample and a name for each shown line.
    EXPECT_GT(CountColour(image, SERIES_COLOURS[0], 0, AXIS_TOP - 2), 10);
    EXPECT_GT(CountColour(image, SERIES_COLOURS[2], 0, AXIS_TOP - 2), 10);
    // Exactly the size dialog and the file dialog were shown: no error message.
    EXPECT_EQ(m_boxes.Dialogs().size(), 2u);
    // The folder chosen in the file dialog is remembered for the next save.
    EXPECT_EQ(savePath, wxString(m_dir.Path()));

    // The panel itself has no legend.
    SetChartLimits(none);
}

TEST_F(ChartPicture, WideSizeAndTheClipboard)
{
    // Choice 1 is the wide size. The bare name is given ".png" when it is saved.
    const wxImage wide = Save(1, "breit");
    ASSERT_TRUE(wxFileExists(m_dir.File("breit.png"))); // ".png" added to a bare name
    const wxImage image(m_dir.File("breit.png"), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(image.GetWidth(), CHART_IMAGE_WIDE_WIDTH);
    EXPECT_EQ(image.GetHeight(), CHART_IMAGE_WIDE_HEIGHT);
    EXPECT_GT(CountColour(image, SERIES_COLOURS[2], AXIS_TOP, CHART_IMAGE_WIDE_HEIGHT - AXIS_BOTTOM_GAP), 100);

    // Copying to the clipboard only asks for the size, so a third dialog makes the count complete.
    ChooseSize(m_boxes, wxID_COPY, 0);
    ClickTool(ID_TOOL_CHART_IMAGE);
    ASSERT_EQ(m_boxes.Dialogs().size(), 3u) << m_boxes.Dialogs().back().message;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxBitmapDataObject data;
    const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    // Size choice 0 copies a bitmap of the panel's size.
    EXPECT_EQ(data.GetBitmap().GetSize(), chartPanel->GetClientSize());
}

// On an empty chart both tools answer with a message alone, and nothing is written.
TEST_F(ChartTools, NothingToSaveOnAnEmptyChart)
{
    ClickTool(ID_TOOL_CHART_IMAGE);
    ClickTool(ID_TOOL_CSV_EXPORT);
    ASSERT_EQ(m_boxes.Dialogs().size(), 2u);
    EXPECT_EQ(m_boxes.Dialogs()[0].kind, "message");
    EXPECT_EQ(m_boxes.Dialogs()[1].message, "Brak danych do zapisu");
}

// ----------------------------------------------------------------------------
// the table as a spreadsheet file
// ----------------------------------------------------------------------------

class ChartCsvExport : public ChartView_
{
protected:
    void SetUp() override
    {
        ChartView_::SetUp();
        // Writes raw cell bytes straight into the table, so the export has to cope with unparsed
        // text such as "abcC", "-.5" and "+0.0".
        auto row = [](int r, std::vector<std::string> cells) {
            MeasurementTable* table = MeasurementTableOf(measurementGrid);
            for (std::size_t c = 0; c < cells.size(); ++c)
                table->SetCellBytes(r, static_cast<int>(c), cells[c].data(), cells[c].size());
        };
        row(0, {"N:1", "Time:08:00:00", "T1=21.50C", "T2=-.5C", "T3=+0.0C", "T4=abcC", "T5=0.0C", "T6=-3.25C",
                "T7=1e1C", "T8=22.0C"});
        row(1, {"N:2", "Time:8:00:10", "T1=21.6C", "", "T3=22.0C", "T4=23C", "T5=19.0C", "T6=20.0C", "T7=21.0C",
                "T8=123.456C"});
        // The cells were written directly, so the record count is set by hand.
        measurementCount = 2;
        // Marks T3 of the second row. The export leaves that field empty.
        ClickCell(measurementGrid, 1, 4); // T3 of row 2
    }

    // The first dialog offers the decimal separator and is answered with choice. The second names
    // the file. The file's bytes are returned.
    std::string Export(int choice, const std::string& name)
    {
        m_boxes.Push({wxID_OK, {}, {}, {}, {}}, [choice](wxDialog& dialog) {
            auto* box = dynamic_cast<wxRadioBox*>(dialog.FindWindow("decimal"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetSelection(), 0); // a comma unless the user chooses otherwise
            box->SetSelection(choice);
        });
        m_boxes.Push({wxID_OK, m_dir.Path(), name, {}, {}});
        ClickTool(ID_TOOL_CSV_EXPORT);
        return ReadFile(m_dir.File(name));
    }
};

// Semicolon separated, CR LF lines, decimal comma. "Time:8:00:10" is padded to 08:00:10, and the
// marked T3 of row 2 is empty.
const char EXPECTED_COMMA[] = "N;Czas;T1;T2;T3;T4;T5;T6;T7;T8\r\n"
                              "1;08:00:00;21,5;-5;;;0;-3,25;10;22\r\n"
                              "2;08:00:10;21,6;;;23;19;20;21;123,456\r\n";

TEST_F(ChartCsvExport, RoundTripAgainstHandWrittenText)
{
    EXPECT_EQ(Export(0, "pomiary.csv"), EXPECTED_COMMA);
    // The header is skipped and every comma after it becomes a point. Fields are separated by ';',
    // so no separator is touched.
    std::string point = EXPECTED_COMMA;
    for (std::size_t at = point.find("\r\n") + 2; at < point.size(); ++at)
        if (point[at] == ',')
            point[at] = '.';
    EXPECT_EQ(Export(1, "pomiary-kropka.csv"), point);
}

// The cells of a LibreOffice flat spreadsheet: per row, per column, value type and value.
using SheetCells = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Returns the quoted value of ` name="…"` inside tag, or an empty string when the attribute is
// absent.
std::string Attribute(const std::string& tag, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size();
    return tag.substr(start, tag.find('"', start) - start);
}

// A minimal scan of a flat spreadsheet. Each table-row gives a row, and each table-cell tag gives
// its value type and value. A repeat count is honoured, capped at 20, which still covers the 10
// columns checked.
SheetCells ReadFods(const std::string& xml)
{
    SheetCells rows;
    std::size_t at = 0;
    while ((at = xml.find("<table:table-row", at)) != std::string::npos)
    {
        const std::size_t end = xml.find("</table:table-row>", at);
        const std::string row = xml.substr(at, end - at);
        at = end;
        rows.emplace_back();
        std::size_t cell = 0;
        while ((cell = row.find("<table:table-cell", cell)) != std::string::npos)
        {
            const std::string tag = row.substr(cell, row.find('>', cell) - cell);
            cell += tag.size();
            const std::string repeated = Attribute(tag, "table:number-columns-repeated");
            const int times = repeated.empty() ? 1 : std::min(std::atoi(repeated.c_str()), 20);
            for (int i = 0; i < times; ++i)
                rows.back().push_back({Attribute(tag, "office:value-type"), Attribute(tag, "office:value")});
        }
    }
    return rows;
}

TEST_F(ChartCsvExport, SpreadsheetTakesTheReadingsAsNumbers)
{
    const struct
    {
        int choice;
        const char* language; // of the import: Polish reads a comma, US English a point
    } cases[] = {{0, "1045"}, {1, "1033"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        const std::string name = std::string("arkusz-") + c.language + ".csv";
        const std::string csv = Export(c.choice, name);
        ASSERT_FALSE(csv.empty());
        // soffice with a profile of its own, so that parallel runs never share one.
        const std::string profile = m_dir.File(std::string("lo-") + c.language);
        // Converts the CSV headless to a flat spreadsheet in the test folder. HOME and the user
        // installation both point to the case's own profile, and timeout limits the run to 180
        // seconds.
        const std::string command = "mkdir -p '" + profile + "' && cd '" + m_dir.Path() + "' && HOME='" + profile +
                                    "' timeout 180 soffice -env:UserInstallation=file://" + profile +
                                    " --headless --infilter=\"CSV:59,34,76,1,," + c.language +
                                    "\" --convert-to fods --outdir '" + m_dir.Path() + "' '" + name +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The converted file keeps the CSV's name with ".csv" replaced by ".fods".
        const std::string fods = ReadFile(m_dir.File(name.substr(0, name.size() - 4) + ".fods"));
        const SheetCells sheet = ReadFods(fods);
        // At least the header and the two data rows.
        ASSERT_GE(sheet.size(), 3u) << fods.substr(0, 2000);

        // Every reading of the CSV is a number cell with its value; empty fields stay empty.
        std::istringstream lines(csv);
        std::string line;
        std::getline(lines, line); // the header
        int checked = 0;
        // Line r of the CSV, counted after the header, is compared with sheet row r, since the
        // sheet keeps the header as row 0.
        for (std::size_t r = 1; std::getline(lines, line); ++r)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string field; std::getline(split, field, ';');)
                fields.push_back(field);
            // Padding to 10 fields makes missing trailing fields count as empty.
            fields.resize(10);
            for (int col = 2; col < 10; ++col)
            {
                SCOPED_TRACE(line + " column " + std::to_string(col));
                // A column beyond the row's cells counts as an empty cell.
                const auto cell = col < static_cast<int>(sheet[r].size()) ? sheet[r][col]
                                                                          : std::pair<std::string, std::string>();
                if (fields[col].empty())
                {
                    EXPECT_TRUE(cell.first.empty());
                    continue;
                }
                // Both separators are turned into a point so that atof reads the expected value.
                std::string number = fields[col];
                for (char& ch : number)
                    if (ch == ',')
                        ch = '.';
                EXPECT_EQ(cell.first, "float");
                EXPECT_NEAR(std::atof(cell.second.c_str()), std::atof(number.c_str()), 1e-9);
                ++checked;
            }
            EXPECT_EQ(sheet[r][0].first, "float"); // N too
        }
        // Six filled readings in each data row: 21.5, -5, 0, -3.25, 10 and 22, then 21.6, 23, 19,
        // 20, 21 and 123.456.
        EXPECT_EQ(checked, 12);
    }
}

} // namespace
