/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartAxisTest.cpp
// Purpose:     Times of day, the midnight rule, the horizontal scales, zoom and pan
/////////////////////////////////////////////////////////////////////////////

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ChartTime.h"
#include "charts/ChartView.h"

namespace
{

// The key may follow other text and be followed by spaces; the hour takes one or two digits up to
// 23, minutes and seconds exactly two up to 59. A letter after the seconds is ignored, but a third
// digit fails the parse, as does a missing field or a missing key.
TEST(TimeOfDay, ReadsTheTimeAfterTheKey)
{
    const struct
    {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"Time:08:00:00", 8 * 3600},
        {"Time:23:59:59", 86399},
        {"Time:7:05:09", 7 * 3600 + 5 * 60 + 9},
        {"Time: 12:30:00", 12 * 3600 + 30 * 60},
        {"Time:12:30:00x", 12 * 3600 + 30 * 60},
        {"N:5 Time:00:00:01", 1},
        {"Time:24:00:00", std::nullopt},
        {"Time:12:60:00", std::nullopt},
        {"Time:12:00:60", std::nullopt},
        {"Time:12:00", std::nullopt},
        {"Time:12:00:000", std::nullopt},
        {"Time:123:00:00", std::nullopt},
        {"Time:", std::nullopt},
        {"Time:ab:cd:ef", std::nullopt},
        {"08:00:00", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeOfDay(c.text), c.seconds) << c.text;
}

// Seconds wrap to the day: 86400 + 61 reads as 61, 00:01:01, and -1 as 86399, 23:59:59; false
// drops the seconds.
TEST(TimeOfDay, FormatsWithOrWithoutSeconds)
{
    EXPECT_EQ(FormatTimeOfDay(8 * 3600 + 5), "08:00:05");
    EXPECT_EQ(FormatTimeOfDay(8 * 3600 + 5, false), "08:00");
    EXPECT_EQ(FormatTimeOfDay(86400 + 61), "00:01:01"); // the next day reads as the clock
    EXPECT_EQ(FormatTimeOfDay(-1), "23:59:59");
}

// A time lower than the one before adds a day: 23:30 then 10 gives 86410. Times of -1 mean no
// time; they are spread evenly between the known neighbours, 100 and 130 giving 110 and 120, and
// take the nearest known time before the first or after the last. With no time at all every
// position is 0.
TEST(TimeAxisPositions, MidnightAndRowsWithoutTime)
{
    const int H = 3600;
    const struct
    {
        const char* name;
        std::vector<int> times;
        std::vector<double> positions;
    } cases[] = {
        {"in order, with a gap", {10, 20, 30, 300}, {10, 20, 30, 300}},
        {"equal times stay on the day", {10, 10, 20}, {10, 10, 20}},
        {"back in time is the next day", {23 * H, 23 * H + 1800, 10, 20}, {23 * H, 23 * H + 1800, 86410, 86420}},
        {"two midnights", {20 * H, 1 * H, 20 * H, 1 * H}, {20 * H, 86400 + 1 * H, 86400 + 20 * H, 172800 + 1 * H}},
        {"no time between two: evenly between", {100, -1, -1, 130}, {100, 110, 120, 130}},
        {"no time across midnight", {86390, -1, 10}, {86390, 86400, 86410}},
        {"before the first and after the last", {-1, -1, 50, 60, -1}, {50, 50, 50, 60, 60}},
        {"no time at all", {-1, -1}, {0, 0}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeAxisPositions(c.times), c.positions) << c.name;
}

TEST(HorizontalScale, WholeTableKeepsTheRowAxis)
{
    // 40 rows on 15 lines: 3 rows a line, odd labels, row i where ChartPointX puts it.
    const HorizontalScale scale = FullRowScale(6, 15, 40);
    EXPECT_EQ(scale.unitsPerLine, 3);
    ASSERT_FALSE(scale.labels.empty());
    EXPECT_EQ(scale.labels[0].k, 1);
    EXPECT_EQ(scale.labels[0].text, "3");
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(scale.X(i), ChartPointX(i, 3)) << i;
}

// The step rounds the span per line up to a round value, and the origin is the span's start
// rounded down to the step. Past midnight: 600 s on 9 lines is about 67 s, stepped to 120; 86100
// rounds down to 86040, so the first label, 86160, reads 23:56.
TEST(HorizontalScale, RoundStepsForZoomsAndTimes)
{
    const struct
    {
        const char* name;
        bool time;
        AxisSpan span;
        int lines;
        double origin, step;
        const char* firstLabel;
    } cases[] = {
        {"rows 100-190 on 9 lines", false, {100, 190}, 9, 100, 10, "110"},
        {"rows 3-5", false, {3, 5}, 9, 3, 1, "4"},
        {"rows 95-105: first line on a multiple", false, {95, 105}, 9, 94, 2, "96"},
        {"rows 0-999", false, {0, 999}, 16, 0, 100, "100"},
        {"one minute in seconds", true, {8 * 3600, 8 * 3600 + 60}, 9, 8 * 3600, 10, "08:00:10"},
        {"an hour in minutes", true, {8 * 3600 + 120, 9 * 3600 + 120}, 9, 8 * 3600, 600, "08:10"},
        {"a day in hours", true, {0, 86400}, 9, 0, 10800, "03:00"},
        {"past midnight", true, {86400 - 300, 86400 + 300}, 9, 86400 - 360, 120, "23:56"},
        {"three weeks", true, {0, 21 * 86400}, 9, 0, 3 * 86400, "00:00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HorizontalScale scale = c.time ? TimeScale(c.span, c.lines) : ZoomRowScale(c.span, c.lines);
        EXPECT_EQ(scale.origin, c.origin);
        EXPECT_EQ(scale.unitsPerLine, c.step);
        // The lines from the origin must reach the span's end: for 95 to 105, 94 + 9 * 2 = 112.
        EXPECT_LE(c.span.end - scale.origin, scale.unitsPerLine * c.lines);
        ASSERT_FALSE(scale.labels.empty());
        EXPECT_EQ(scale.labels[0].k, 1);
        EXPECT_EQ(scale.labels[0].text, c.firstLabel);
        // One step is one grid line from the left axis, and UnitsAt maps back: two lines give
        // origin plus two steps.
        EXPECT_EQ(scale.X(scale.origin + scale.unitsPerLine), AXIS_LEFT + GRID_STEP);
        EXPECT_DOUBLE_EQ(scale.UnitsAt(AXIS_LEFT + 2 * GRID_STEP), scale.origin + 2 * scale.unitsPerLine);
    }
}

// Zooms keep their width when moved inside the data. A wheel zoom keeps the point's place in the
// span: 150 in 100 to 200 at 0.5 gives 125 to 175, and 250 in 0 to 1000 at 0.8 gives 50 to 850. A
// negative last argument moves the records back: 100 to 200 by -30 gives 70 to 170, and by -130
// stops at 0 to 100.
TEST(ZoomAndPan, ArithmeticOfTheView)
{
    const AxisSpan data{0, 1000};
    const ChartView full{};
    const ChartView zoom{true, {100, 200}};
    const struct
    {
        const char* name;
        ChartView result;
        ChartView expected;
    } cases[] = {
        {"drag either way", ZoomTo({300, 100}, data), {true, {100, 300}}},
        {"a tiny drag is widened about its middle", ZoomTo({500, 500.5}, data), {true, {499.25, 501.25}}},
        {"beyond the data is moved inside", ZoomTo({-50, 50}, data), {true, {0, 100}}},
        {"covering the data is the full view", ZoomTo({-10, 2000}, data), full},
        {"no data to zoom into", ZoomTo({0, 0}, AxisSpan{5, 5}), full},
        {"wheel in about the middle", ZoomAbout(zoom, data, 150, 0.5), {true, {125, 175}}},
        {"wheel in about an edge keeps it", ZoomAbout(zoom, data, 100, 0.5), {true, {100, 150}}},
        {"wheel in on the full view", ZoomAbout(full, data, 250, 0.8), {true, {50, 850}}},
        {"wheel out to everything", ZoomAbout(zoom, data, 150, 100), full},
        {"pan right", PanBy(zoom, data, 50), {true, {150, 250}}},
        {"pan stops at the start", PanBy(zoom, data, -500), {true, {0, 100}}},
        {"pan stops at the end", PanBy(zoom, data, 5000), {true, {900, 1000}}},
        {"the full view does not pan", PanBy(full, data, 50), full},
        {"a zoom at the end moves along", FollowData({true, {900, 1000}}, data, {0, 1010}), {true, {910, 1010}}},
        {"a zoom elsewhere stays", FollowData(zoom, data, {0, 1010}), zoom},
        {"the full view stays full", FollowData(full, data, {0, 1010}), full},
        {"the data shrank under the zoom", FollowData(zoom, data, {0, 150}), {true, {50, 150}}},
        {"the data shrank below the zoom", FollowData(zoom, data, {0, 50}), full},
        // A wrapped table: the data's span stays, the records that stayed moved back.
        {"a zoom elsewhere stays on its records", FollowData(zoom, data, data, -30), {true, {70, 170}}},
        {"its records left: the oldest held", FollowData(zoom, data, data, -130), {true, {0, 100}}},
        {"a zoom at the end stays at the end", FollowData({true, {900, 1000}}, data, data, -30), {true, {900, 1000}}},
        {"the oldest day left the time axis", FollowData(zoom, {0, 90000}, {0, 3700}, -86400 + 1000),
         {true, {0, 100}}},
        {"a later hour keeps its records", FollowData({true, {88000, 89000}}, {0, 90000}, {0, 3700}, -86400),
         {true, {1600, 2600}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The span is compared only for a zoom, since a full view's span is not part of its
        // meaning.
        EXPECT_EQ(c.result.zoomed, c.expected.zoomed);
        if (c.expected.zoomed)
        {
            EXPECT_DOUBLE_EQ(c.result.span.begin, c.expected.span.begin);
            EXPECT_DOUBLE_EQ(c.result.span.end, c.expected.span.end);
        }
    }
}

} // namespace
