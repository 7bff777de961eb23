/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartDrawTest.cpp
// Purpose:     The chart drawn from a small table into a bitmap, sampled by pixel
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>

#include "app/ZmienneStatyczne.h"
#include "charts/ChartRaster.h"
#include "charts/ChartReadings.h"
#include "charts/Wykresy.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementTable.h"
#include "tests/support/MeasurementParts.h"

namespace
{

const wxColour FILL(255, 0, 255); // what the bitmap holds before the chart is drawn
const wxColour GREY(192, 192, 192);

// 600 x 400: axisRight 560, axisBottom 360, six horizontal lines (y = 310 .. 60), nine
// vertical ones (x = 100 .. 500).
constexpr int WIDTH = 600;
constexpr int HEIGHT = 400;
constexpr int AXIS_BOTTOM = HEIGHT - 40;

class ChartDraw : public testing::Test
{
protected:
    void SetUp() override
    {
        MeasurementPartsOptions options;
        options.title = "chart";
        options.shown = false; // the chart is drawn into a bitmap
        m_parts = ShowMeasurementParts(options);
        m_grid = m_parts.grid;
        sensorMask = 0xFF;
    }

    void TearDown() override
    {
        measurementCount = 0;
        measurementTableWrapped = false;
        sensorMask = 0;
        CloseMeasurementParts(m_parts);
    }

    MeasurementTable& Table() { return *MeasurementTableOf(m_grid); }

    /// Sets row texts: one entry per column from column 0 on.
    void Row(int row, const std::vector<std::string>& cells)
    {
        for (std::size_t col = 0; col < cells.size(); ++col)
            Table().SetCellBytes(row, static_cast<int>(col), cells[col].data(), cells[col].size());
    }

    /// Rows 0..values.size()-1 with "N:", "Time:" and one thermometer column per entry.
    void Fill(const std::vector<std::vector<std::string>>& readings)
    {
        for (std::size_t i = 0; i < readings.size(); ++i)
        {
            std::vector<std::string> cells{"N:" + std::to_string(i + 1), "Time:10:00:0" + std::to_string(i)};
            for (const std::string& reading : readings[i])
                cells.push_back(reading);
            Row(static_cast<int>(i), cells);
        }
        measurementCount = static_cast<int>(readings.size());
    }

    wxImage Draw(int width = WIDTH, int height = HEIGHT)
    {
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(FILL));
            dc.Clear();
            Wykresy().DrawChart(dc);
        }
        return bitmap.ConvertToImage();
    }

    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    static bool Near(const wxColour& a, const wxColour& b)
    {
        return std::abs(a.Red() - b.Red()) <= 8 && std::abs(a.Green() - b.Green()) <= 8 &&
               std::abs(a.Blue() - b.Blue()) <= 8;
    }

    /// The colour is on pixel (x, y) or a neighbour of it: a two-pixel pen covers y-1 and
    /// y or y and y+1, and a slanted line's edges are blended with the background.
    static bool ColourAt(const wxImage& image, int x, int y, const wxColour& colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Near(Pixel(image, x + dx, y + dy), colour))
                    return true;
        return false;
    }

    static bool OnlyFill(const wxImage& image)
    {
        for (int y = 0; y < image.GetHeight(); y += 3)
            for (int x = 0; x < image.GetWidth(); x += 3)
                if (Pixel(image, x, y) != FILL)
                    return false;
        return true;
    }

    MeasurementParts m_parts;
    wxGrid* m_grid = nullptr;
};

TEST_F(ChartDraw, RangeCountsAllThermometersButNoMarkedCell)
{
    Fill({{"T1=21.3C", "T2=22.0C"}, {"T1=23.0C", "T2=24.6C"}, {"T1=29.9C", "T8=-5.5C"}});
    Table().SetMarked(2, 2, true);
    Wykresy().ComputeTemperatureRange(measurementCount, m_grid->GetNumberCols());
    EXPECT_EQ(rowCount, 3);
    EXPECT_EQ(tMin, -6.0f); // T8 counts though its line is off
    EXPECT_EQ(tMax, 25.0f); // 29.9 is marked

    Table().SetMarked(2, 3, true);
    Wykresy().ComputeTemperatureRange(measurementCount, m_grid->GetNumberCols());
    EXPECT_EQ(tMin, 21.0f);
    EXPECT_EQ(tMax, 25.0f);

    Wykresy().ComputeTemperatureRange(0, m_grid->GetNumberCols());
    EXPECT_EQ(tMin, NO_VALUE);
    EXPECT_EQ(tMax, NO_VALUE);
}

TEST_F(ChartDraw, ReadCellValueLeavesMarkedCellsOut)
{
    Fill({{"T1=21.5C"}});
    EXPECT_EQ(Wykresy().ReadCellValue("T1=21.5C", "T1=", 0, 2), 21.5f);
    m_grid->SetCellBackgroundColour(0, 2, *wxRED);
    EXPECT_EQ(Wykresy().ReadCellValue("T1=21.5C", "T1=", 0, 2), std::nullopt);
}

TEST_F(ChartDraw, LinesRunThroughTheirComputedPoints)
{
    // T1 flat at 22, T3 rising 21..25: tMin 21, tMax 25, stepT 1, one row per line.
    Fill({{"T1=22.0C", "T2=x", "T3=21.0C"},
          {"T1=22.0C", "T2=x", "T3=22.0C"},
          {"T1=22.0C", "T2=x", "T3=23.0C"},
          {"T1=22.0C", "T2=x", "T3=24.0C"},
          {"T1=22.0C", "T2=x", "T3=25.0C"}});
    const wxImage image = Draw();
    EXPECT_EQ(stepN, 1);
    EXPECT_EQ(stepT, 1.0f);
    EXPECT_EQ(rowLines, 6);
    EXPECT_EQ(colLines, 9);

    const int y22 = ChartPointY(22, tMin, stepT, AXIS_BOTTOM);
    EXPECT_EQ(y22, 260);
    for (int x : {60, 125, 175, 240})
        EXPECT_TRUE(ColourAt(image, x, y22, SERIES_COLOURS[0])) << x;
    EXPECT_FALSE(ColourAt(image, 260, y22, SERIES_COLOURS[0])); // ends at the last row
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ColourAt(image, ChartPointX(i, stepN), ChartPointY(21.0f + i, tMin, stepT, AXIS_BOTTOM),
                             SERIES_COLOURS[2]))
            << i;

    // Frame, axes and a grid line in light grey, the background black.
    EXPECT_EQ(Pixel(image, 0, 200), GREY);
    EXPECT_EQ(Pixel(image, 300, AXIS_BOTTOM), GREY);
    EXPECT_EQ(Pixel(image, 50, 200), GREY);
    EXPECT_EQ(Pixel(image, 400, 160), GREY);
    EXPECT_EQ(Pixel(image, 420, 180), *wxBLACK);
}

TEST_F(ChartDraw, MarkedAndUnreadableCellsCutTheLineAndMissingKeysDoNot)
{
    Fill({{"T1=22.0C", "T2=23.0C"},
          {"T1=22.0C", "T2=23.0C"},
          {"T1=22.0C", ""},
          {"T1=22.0C", "T2=23.0C"},
          {"T1=22.0C", "T2=abcC"},
          {"T1=22.0C", "T2=23.0C"},
          {"T1=22.0C", "T2=23.0C"},
          {"T1=21.0C", "T2=25.0C"}});
    m_grid->SetCellBackgroundColour(2, 2, *wxRED);
    const wxImage image = Draw();
    ASSERT_EQ(stepN, 1);
    const int y1 = ChartPointY(22, tMin, stepT, AXIS_BOTTOM);
    const int y2 = ChartPointY(23, tMin, stepT, AXIS_BOTTOM);
    ASSERT_NE(y1, y2);
    // T1: rows 0-1 and 3-7 joined, nothing across the marked row 2.
    EXPECT_TRUE(ColourAt(image, 75, y1, SERIES_COLOURS[0]));
    EXPECT_FALSE(ColourAt(image, 125, y1, SERIES_COLOURS[0]));
    EXPECT_FALSE(ColourAt(image, 175, y1, SERIES_COLOURS[0]));
    EXPECT_TRUE(ColourAt(image, 225, y1, SERIES_COLOURS[0]));
    // T2: the empty cell of row 2 leaves rows 1 and 3 joined; "abc" in row 4 cuts.
    EXPECT_TRUE(ColourAt(image, 125, y2, SERIES_COLOURS[1]));
    EXPECT_TRUE(ColourAt(image, 175, y2, SERIES_COLOURS[1]));
    EXPECT_FALSE(ColourAt(image, 225, y2, SERIES_COLOURS[1]));
    EXPECT_FALSE(ColourAt(image, 275, y2, SERIES_COLOURS[1]));
    EXPECT_TRUE(ColourAt(image, 325, y2, SERIES_COLOURS[1]));
}

TEST_F(ChartDraw, NothingIsCopiedWithoutAReading)
{
    EXPECT_TRUE(OnlyFill(Draw())); // empty table

    Fill({{"T1=22.0C", "T2=23.0C"}, {"T1=22.5C", "T2=23.5C"}});
    EXPECT_FALSE(OnlyFill(Draw()));
    for (int row = 0; row < 2; ++row)
        for (int col = 2; col < 4; ++col)
            m_grid->SetCellBackgroundColour(row, col, *wxRED);
    EXPECT_TRUE(OnlyFill(Draw())); // every reading marked
    EXPECT_EQ(tMin, NO_VALUE);
}

TEST_F(ChartDraw, HidingALineLeavesTheLabelsAlone)
{
    Fill({{"T1=10.0C", "T2=40.0C"}, {"T1=12.0C", "T2=35.0C"}, {"T1=11.0C", "T2=30.0C"}});
    sensorMask = 0b11;
    const wxImage both = Draw();
    const float lowBoth = tMin, highBoth = tMax;
    sensorMask = 0b01;
    const wxImage one = Draw();
    EXPECT_EQ(tMin, lowBoth);
    EXPECT_EQ(tMax, highBoth);
    // The temperature labels stand left of the vertical axis.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 2; x < AXIS_LEFT - 2; ++x)
            ASSERT_EQ(Pixel(both, x, y), Pixel(one, x, y)) << x << "," << y;
    EXPECT_TRUE(ColourAt(both, 75, ChartPointY(37.5f, tMin, stepT, AXIS_BOTTOM), SERIES_COLOURS[1]));
    EXPECT_FALSE(ColourAt(one, 75, ChartPointY(37.5f, tMin, stepT, AXIS_BOTTOM), SERIES_COLOURS[1]));

    sensorMask = 0;
    const wxImage none = Draw();
    EXPECT_FALSE(OnlyFill(none)); // axes, grid and labels without a line
    EXPECT_FALSE(ColourAt(none, 75, ChartPointY(11.0f, tMin, stepT, AXIS_BOTTOM), SERIES_COLOURS[0]));
}

TEST_F(ChartDraw, EqualReadingsLieOnTheLowestGridLine)
{
    Fill({{"T1=20.0C"}, {"T1=20.0C"}, {"T1=20.0C"}});
    const wxImage image = Draw();
    EXPECT_EQ(tMin, 20.0f);
    EXPECT_EQ(tMax, 20.0f);
    EXPECT_EQ(stepT, 0.0f);
    EXPECT_TRUE(ColourAt(image, 125, AXIS_BOTTOM - 50, SERIES_COLOURS[0]));
}

TEST_F(ChartDraw, WrappedTableIsDrawnOldestFirst)
{
    // Grid rows 0-1 hold the newest records (30), rows 2-4 the oldest (20).
    Fill({{"T1=30.0C"}, {"T1=30.0C"}, {"T1=20.0C"}, {"T1=20.0C"}, {"T1=20.0C"}});
    measurementCount = 2;
    measurementTableWrapped = true;
    const wxImage image = Draw();
    EXPECT_EQ(rowCount, 5);
    const int low = ChartPointY(20, tMin, stepT, AXIS_BOTTOM);
    const int high = ChartPointY(30, tMin, stepT, AXIS_BOTTOM);
    EXPECT_TRUE(ColourAt(image, 75, low, SERIES_COLOURS[0]));
    EXPECT_TRUE(ColourAt(image, 125, low, SERIES_COLOURS[0]));
    EXPECT_TRUE(ColourAt(image, 225, high, SERIES_COLOURS[0]));
    EXPECT_FALSE(ColourAt(image, 75, high, SERIES_COLOURS[0]));
}

TEST_F(ChartDraw, LongTableIsDrawnAsItsEveryRowWould)
{
    // 2000 rows on 9 vertical lines: stepN 223, many rows per pixel column. A spike in
    // one row still reaches its height, and a cut still shows.
    for (int i = 0; i < 2000; ++i)
    {
        const std::string value = i == 1000 ? "T1=40.0C" : (i % 2 ? "T1=20.0C" : "T1=21.0C");
        Row(i >= m_grid->GetNumberRows() ? (m_grid->AppendRows(1), i) : i, {"N:", "Time:", value});
    }
    for (int i = 1500; i < 1600; ++i)
        Table().SetMarked(i, 2, true);
    measurementCount = 2000;
    const wxImage image = Draw();
    EXPECT_EQ(stepN, 223);
    const int spikeX = ChartPointX(1000, stepN);
    EXPECT_TRUE(ColourAt(image, spikeX, ChartPointY(39, tMin, stepT, AXIS_BOTTOM), SERIES_COLOURS[0]));
    const int cutX = (ChartPointX(1499, stepN) + ChartPointX(1600, stepN)) / 2;
    EXPECT_FALSE(ColourAt(image, cutX, ChartPointY(20.5f, tMin, stepT, AXIS_BOTTOM), SERIES_COLOURS[0]));
    EXPECT_TRUE(ColourAt(image, cutX - 30, ChartPointY(20.5f, tMin, stepT, AXIS_BOTTOM), SERIES_COLOURS[0]));
}

TEST_F(ChartDraw, ManyRowsPerColumnDrawTheirColumnsFirstHighestLowestAndLastPoint)
{
    // A wandering reading over 3000 rows (about seven per pixel column): small steps,
    // level stretches and jumps, cut once by a marked cell. The line's pixels are those
    // of a 2-pixel line through each column's first, highest, lowest and last point.
    std::mt19937 random(7);
    std::vector<float> values;
    float v = 20;
    for (int i = 0; i < 3000; ++i)
    {
        const unsigned kind = random() % 10;
        if (kind < 4)
            v += 0.1f * static_cast<float>(static_cast<int>(random() % 7) - 3);
        else if (kind == 4)
            v += random() % 2 ? 2.0f : -2.0f;
        if (v < 5)
            v += 10; // away from "-0.0", which reads as no number
        char text[32];
        std::snprintf(text, sizeof text, "T1=%.1fC", v);
        values.push_back(std::strtof(text + 3, nullptr));
        if (i >= m_grid->GetNumberRows())
            m_grid->AppendRows(1);
        Row(i, {"N:", "Time:", text});
    }
    constexpr int CUT = 1700;
    Table().SetMarked(CUT, 2, true);
    measurementCount = 3000;
    sensorMask = 1;
    const wxImage image = Draw();

    std::vector<uint8_t> expected(static_cast<std::size_t>(WIDTH) * HEIGHT * 3, 0);
    ChartRaster raster(expected.data(), WIDTH, HEIGHT);
    std::vector<int> xs, ys;
    const auto point = [&](int x, float reading)
    {
        xs.push_back(x);
        ys.push_back(ChartPointY(reading, tMin, stepT, AXIS_BOTTOM));
    };
    const auto drawStretch = [&](int first, int last)
    {
        for (int i = first; i <= last;)
        {
            const int x = ChartPointX(i, stepN);
            int end = i;
            while (end + 1 <= last && ChartPointX(end + 1, stepN) == x)
                ++end;
            point(x, values[i]);
            if (end > i)
            {
                point(x, *std::max_element(&values[i], &values[end] + 1));
                point(x, *std::min_element(&values[i], &values[end] + 1));
                point(x, values[end]);
            }
            i = end + 1;
        }
        for (std::size_t k = 1; k < xs.size(); ++k)
            raster.Line(xs[k - 1], ys[k - 1], xs[k], ys[k], 2, {255, 255, 255});
        xs.clear();
        ys.clear();
    };
    drawStretch(0, CUT - 1);
    drawStretch(CUT + 1, 2999);

    int drawn = 0, wrong = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = AXIS_LEFT; x < WIDTH - 40; ++x)
        {
            const bool want = expected[(static_cast<std::size_t>(y) * WIDTH + x) * 3] == 255;
            drawn += want;
            wrong += want != (Pixel(image, x, y) == SERIES_COLOURS[0]);
        }
    EXPECT_GT(drawn, 3000);
    EXPECT_EQ(wrong, 0);
}

TEST_F(ChartDraw, TinyPanelsDrawFrameAndAxesOnly)
{
    Fill({{"T1=22.0C"}, {"T1=23.0C"}});
    for (const wxSize size : {wxSize(150, 400), wxSize(400, 170), wxSize(60, 60), wxSize(1, 1)})
    {
        const wxImage image = Draw(size.x, size.y);
        if (size.x > 100 && size.y > 100)
        {
            EXPECT_EQ(Pixel(image, 0, size.y / 2), GREY) << size.x << "x" << size.y;
            EXPECT_EQ(Pixel(image, size.x / 2, size.y - 40), GREY);
            EXPECT_EQ(Pixel(image, size.x / 2 + 3, size.y / 2 - 3), *wxBLACK);
        }
    }
}

TEST_F(ChartDraw, ToolTipIsEmptyWithoutAChart)
{
    // No panel to point at.
    EXPECT_TRUE(Wykresy().ChartToolTipText(100, 100).empty());
}

} // namespace
