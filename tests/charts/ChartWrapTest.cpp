/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartWrapTest.cpp
// Purpose:     The chart of a table that has wrapped, where every record takes the place
//              of the oldest: what a record costs, the statistics, and where a zoom stays
/////////////////////////////////////////////////////////////////////////////

#include <cmath>
#include <cstdio>
#include <string>

#include <wx/notebook.h>
#include <wx/panel.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"
#include "measure/MeasurementStream.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

/// Rows of the ring in these tests: a few blocks of the statistics and a short one.
constexpr int RING = 1000;
/// Records two minutes apart: the ring holds 33 hours.
constexpr int SPACING_S = 120;

class ChartWrap : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        measurementRingRows = RING;
    }

    /// Records first..first+count-1: record i at i * SPACING_S from midnight, its
    /// readings repeating every few dozen records (never in step with the ring), so that
    /// the scale never changes but an overwritten row does.
    void Store(int first, int count)
    {
        std::string records;
        for (int i = first; i < first + count; ++i)
        {
            const int t = i * SPACING_S % 86400;
            char record[200];
            std::snprintf(record, sizeof record,
                          "N:%d Time:%02d:%02d:%02d T1=%.1fC T2=%.1fC T3=20.0C T4=21.0C T5=22.0C T6=23.0C "
                          "T7=%.1fC T8=-%.1fC\r\n",
                          i + 1, t / 3600, t / 60 % 60, t % 60, 20.0 + 0.1 * (i % 47), 30.0 - 0.2 * (i % 43),
                          15.0 + 0.3 * (i * 7 % 41), 1.0 + 0.1 * (i % 37));
            records += record;
        }
        StoreMeasurementRecords(records.data(), static_cast<int>(records.size()));
    }

    /// The chart page in front and drawn with the table as it is.
    void Draw() { DrawChartPage(); }

    void ShowAllLines()
    {
        for (int s = 0; s < SENSOR_COUNT; ++s)
            ClickTool(ID_TOOL_SENSOR1 + s);
    }
};

void ExpectSameStatistics(const std::array<SensorStatistics, SENSOR_COUNT>& kept,
                          const std::array<SensorStatistics, SENSOR_COUNT>& counted)
{
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        SCOPED_TRACE("thermometer " + std::to_string(s + 1));
        ASSERT_EQ(kept[s].Count(), counted[s].Count());
        if (counted[s].Count() == 0)
            continue;
        EXPECT_EQ(kept[s].Min(), counted[s].Min());
        EXPECT_EQ(kept[s].MinRow(), counted[s].MinRow());
        EXPECT_EQ(kept[s].Max(), counted[s].Max());
        EXPECT_EQ(kept[s].MaxRow(), counted[s].MaxRow());
        EXPECT_NEAR(*kept[s].Mean(), *counted[s].Mean(), 0.01);
        EXPECT_NEAR(*kept[s].MeanKinetic(), *counted[s].MeanKinetic(), 0.01);
    }
}

TEST_F(ChartWrap, ANewRecordNeitherRebuildsThePictureNorRecountsTheTable)
{
    Store(0, RING + 50);
    ASSERT_TRUE(measurementTableWrapped);
    ShowAllLines();
    ClickTool(ID_TOOL_STATISTICS);
    Draw();
    Draw();
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE("record " + std::to_string(RING + 50 + i));
        const ChartWorkCounts before = ChartWork();
        Store(RING + 50 + i, 1);
        Draw();
        ASSERT_EQ(rowCount, RING);
        const ChartWorkCounts after = ChartWork();
        EXPECT_EQ(after.pictureBuilds, before.pictureBuilds);
        // A block of rows and the ends of the stretch, never the whole table again.
        EXPECT_LT(after.statisticsReadings - before.statisticsReadings, RING * SENSOR_COUNT / 2);
    }
    // A mark is a reason to count again, the same as afresh.
    ClickCell(measurementGrid, 500, 2);
    Draw();
    ExpectSameStatistics(Wykresy().ShownStatistics(), Wykresy().CountStatistics(0, RING - 1));
}

TEST_F(ChartWrap, StatisticsAfterADayOfWrappedRecordsEqualAFreshCount)
{
    Store(0, RING);
    ShowAllLines();
    ClickTool(ID_TOOL_STATISTICS);
    Draw();
    // A day of records two minutes apart, drawn as they come (some in a burst), over a
    // zoom and back.
    for (int i = 0; i < 720;)
    {
        const int count = i % 100 == 40 ? 37 : 1;
        Store(RING + i, count);
        i += count;
        if (i % 4 == 0 || count > 1)
            Draw();
        if (i == 300)
        {
            Wykresy().ShowSpan({100, 400});
            Draw();
            ExpectSameStatistics(Wykresy().ShownStatistics(), Wykresy().CountStatistics(100, 400));
            ClickTool(ID_TOOL_FULL_VIEW);
        }
    }
    Draw();
    ExpectSameStatistics(Wykresy().ShownStatistics(), Wykresy().CountStatistics(0, RING - 1));

    // Zooms whose ends fall on either side of a block's edge and of the seam where the
    // newest rows of the grid follow its oldest.
    const int seam = RING - measurementCount; // the chart row of grid row 0
    ASSERT_TRUE(seam > 200 && seam < RING - 200) << seam;
    const struct
    {
        int first, last;
    } spans[] = {{0, 2}, {1, 255}, {254, 513}, {seam - 3, seam + 2}, {seam - 200, seam + 200}, {RING - 3, RING - 1}};
    for (const auto& span : spans)
    {
        SCOPED_TRACE("rows " + std::to_string(span.first) + ".." + std::to_string(span.last));
        Wykresy().ShowSpan({static_cast<double>(span.first), static_cast<double>(span.last)});
        Draw();
        ExpectSameStatistics(Wykresy().ShownStatistics(), Wykresy().CountStatistics(span.first, span.last));
    }
}

TEST_F(ChartWrap, ZoomOnTheRowAxisStaysOnItsRecordsUntilTheyLeave)
{
    Store(0, RING + 100);
    sensorMask = 1;
    Draw();
    Wykresy().ShowSpan({100, 199});
    Draw();
    // Record 1201 (chart row 100) is 30 records later chart row 70: one at a time, then
    // a burst.
    for (int i = 0; i < 10; ++i)
    {
        Store(RING + 100 + i, 1);
        Draw();
    }
    Store(RING + 110, 20);
    Draw();
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, 70);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.end, 169);

    // Its first records leave the table: the oldest rows held, the same length.
    Store(RING + 130, 80);
    Draw();
    ASSERT_TRUE(CurrentChartView().zoomed);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, 0);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.end, 99);

    // A zoom on the newest rows goes on showing the newest.
    Wykresy().ShowSpan({RING - 50, RING - 1});
    Draw();
    Store(RING + 210, 5);
    Draw();
    EXPECT_DOUBLE_EQ(CurrentChartView().span.begin, RING - 50);
    EXPECT_DOUBLE_EQ(CurrentChartView().span.end, RING - 1);
}

TEST_F(ChartWrap, ZoomOnTheTimeAxisStaysWhenTheOldestDayLeaves)
{
    // Oldest record 700 at 23:20 of the first day, newest 1699 on the third day.
    Store(0, 1700);
    sensorMask = 1;
    ClickTool(ID_TOOL_TIME_AXIS);
    Draw();
    // Noon to one o'clock of the second day, from midnight of the first.
    Wykresy().ShowSpan({86400 + 12 * 3600, 86400 + 13 * 3600});
    Draw();
    for (int i = 0; i < 30; i += 3)
    {
        Store(1700 + i, 3);
        Draw();
    }
    // The first day left the table: the axis counts from midnight of the second.
    ASSERT_TRUE(CurrentChartView().zoomed);
    EXPECT_NEAR(CurrentChartView().span.begin, 12 * 3600, 1e-6);
    EXPECT_NEAR(CurrentChartView().span.end, 13 * 3600, 1e-6);
}

} // namespace
