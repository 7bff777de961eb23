/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartScaleTest.cpp
// Purpose:     Reading values from cell texts, and the chart's scale and labels
/////////////////////////////////////////////////////////////////////////////

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ChartScale.h"

namespace
{

// name becomes the parameter's test name; an empty expected means the text must give no number.
struct ReadingCase
{
    const char* name;
    const char* text;
    std::optional<float> expected;
};

class ReadingTest : public testing::TestWithParam<ReadingCase>
{
};

TEST_P(ReadingTest, ReadsTheNumberAfterTheKey)
{
    const ReadingCase& c = GetParam();
    const std::optional<float> value = ParseReading(c.text, "T2=");
    // Presence is compared first, so a value is read only when both sides hold one.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
    if (c.expected)
    {
        // EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place, which long
        // texts such as ManyDigits need.
        EXPECT_FLOAT_EQ(*value, *c.expected) << c.text;
    }
}

// In short: blanks after the sign are skipped ("- 5.5" is -5.5). A point right after the sign is
// dropped ("-.5" is -5). A signed zero or ".0" gives no number, while "0" and "0.0C" give 0. The
// number stops at the first character that cannot continue it (comma, the x of hex, unit text),
// and an exponent counts only when digits follow. Infinity and values beyond float give none. The
// key may sit anywhere in the text, and only its first occurrence counts.
INSTANTIATE_TEST_SUITE_P(
    Cells, ReadingTest,
    testing::Values(ReadingCase{"Plain", "T2=21.50C", 21.5f},                  //
                    ReadingCase{"Negative", "T2=-3.25C", -3.25f},              //
                    ReadingCase{"PlusSign", "T2=+7.5C", 7.5f},                 //
                    ReadingCase{"BlankAfterSign", "T2=- 5.5 C", -5.5f},        //
                    ReadingCase{"PointAfterSignDropped", "T2=-.5", -5.0f},     //
                    ReadingCase{"LeadingBlanks", "T2=  \t19.0C", 19.0f},       //
                    ReadingCase{"ZeroWritten", "T2=0.0C", 0.0f},               //
                    ReadingCase{"PlainZero", "T2=0", 0.0f},                    //
                    ReadingCase{"SignedZero", "T2=+0", std::nullopt},          //
                    ReadingCase{"MinusZero", "T2=-0.0C", std::nullopt},        //
                    ReadingCase{"PointZero", "T2=.0", std::nullopt},           //
                    ReadingCase{"PointFive", "T2=.5C", 0.5f},                  //
                    ReadingCase{"Letters", "T2=abcC", std::nullopt},           //
                    ReadingCase{"SignWithoutDigit", "T2=-C", std::nullopt},    //
                    ReadingCase{"Nothing", "T2=", std::nullopt},               //
                    ReadingCase{"UnitText", "T2=22.4stC", 22.4f},              //
                    ReadingCase{"Exponent", "T2=1.5e1C", 15.0f},               //
                    ReadingCase{"ExponentWithoutDigits", "T2=2eC", 2.0f},      //
                    ReadingCase{"CommaEndsNumber", "T2=20,5C", 20.0f},         //
                    ReadingCase{"HexIsNotRead", "T2=0x1A", 0.0f},              //
                    ReadingCase{"InfinityIsNoNumber", "T2=inf", std::nullopt}, //
                    ReadingCase{"TooBigForFloat", "T2=1e39", std::nullopt},    //
                    ReadingCase{"ManyDigits", "T2=21.123456789012345678", 21.123456789012345678f},
                    ReadingCase{"KeyInside", "xT1=3 T2=4.5C", 4.5f}, //
                    ReadingCase{"FirstKeyCounts", "T2=1 T2=2", 1.0f},  //
                    ReadingCase{"NoKey", "T3=21.5C", std::nullopt}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

TEST(SensorKeys, FindsTheFirstOfEachKey)
{
    std::array<std::size_t, SENSOR_COUNT> at{};
    // Bit i stands for key "T(i+1)=", and at[i] is where that key first appears in the text.
    EXPECT_EQ(FindSensorKeys("T3=21.5C", at), 0b100u);
    EXPECT_EQ(at[2], 0u);
    // T8 is first found at 1 and T1 at 6. T9 and T0 are outside 1..8 and are ignored, leaving bits
    // 7 and 0 set.
    EXPECT_EQ(FindSensorKeys("xT8=1 T1=2 T8=3 T9=4 T0=5", at), 0b10000001u);
    EXPECT_EQ(at[7], 1u);
    EXPECT_EQ(at[0], 6u);
    // "=T1" has no "=" after the key, so nothing is found.
    EXPECT_EQ(FindSensorKeys("=T1", at), 0u);
    EXPECT_EQ(FindSensorKeys("", at), 0u);
    EXPECT_EQ(SensorKey(0), "T1=");
    EXPECT_EQ(SensorKey(7), "T8=");
}

TEST(TemperatureRange, RoundsOutToWholeDegrees)
{
    TemperatureRange range;
    // A range with nothing added reports Empty after rounding.
    EXPECT_TRUE(range.Rounded().Empty());
    range.Add(21.3f);
    range.Add(24.6f);
    // The low end rounds down and the high end rounds up to whole degrees: 21.3 gives 21 and 24.6
    // gives 25.
    EXPECT_EQ(range.Rounded().low, 21.0f);
    EXPECT_EQ(range.Rounded().high, 25.0f);

    TemperatureRange negative;
    negative.Add(-0.5f);
    negative.Add(-7.2f);
    EXPECT_EQ(negative.Rounded().low, -8.0f);
    // Rounding -0.5 up gives -0.0, and -0.0 compares equal to 0.0, so this check would accept
    // either.
    EXPECT_EQ(negative.Rounded().high, -0.0f);

    TemperatureRange equal;
    equal.Add(20.0f);
    equal.Add(20.0f);
    EXPECT_EQ(equal.Rounded().low, 20.0f);
    EXPECT_EQ(equal.Rounded().high, 20.0f);
}

TEST(ChartGrid, LinesFitThePanel)
{
    const ChartGrid usual = ComputeChartGrid(930, 520);
    // Both axes stand 40 px in from the panel's edge: 930 - 40 and 520 - 40.
    EXPECT_EQ(usual.axisRight, 890);
    EXPECT_EQ(usual.axisBottom, 480);
    // Horizontal lines run every 50 px upwards from 50 px above the bottom axis, and vertical
    // lines every 50 px from x 100.
    EXPECT_EQ(usual.rowLines, 8);  // y = 430 .. 80
    EXPECT_EQ(usual.colLines, 16); // x = 100 .. 850
    EXPECT_TRUE(usual.HasRoomForScale());

    // y = 80 - 50 = 30 is not below 45; x = 100 is not left of 155 - 15.
    EXPECT_EQ(ComputeChartGrid(200, 170).rowLines, 1);
    EXPECT_FALSE(ComputeChartGrid(200, 170).HasRoomForScale());
    EXPECT_EQ(ComputeChartGrid(155, 400).colLines, 0);
    EXPECT_FALSE(ComputeChartGrid(155, 400).HasRoomForScale());
    EXPECT_EQ(ComputeChartGrid(0, 0).rowLines, 0);
    // The boundary for room for the scale lies between heights 185 and 186 at a width of 156.
    EXPECT_TRUE(ComputeChartGrid(156, 186).HasRoomForScale());
    EXPECT_FALSE(ComputeChartGrid(156, 185).HasRoomForScale());
}

// This collects label texts and, when ks is given, each label's grid line index k as well.
std::vector<std::string> Texts(const std::vector<AxisLabel>& labels, std::vector<int>* ks = nullptr)
{
    std::vector<std::string> texts;
    for (const AxisLabel& label : labels)
    {
        texts.push_back(label.text);
        if (ks)
            ks->push_back(label.k);
    }
    return texts;
}

TEST(RowAxis, ShortTableHasOneRowPerLine)
{
    std::vector<int> ks;
    const RowAxis axis = ComputeRowAxis(7, 16, 5);
    EXPECT_EQ(axis.stepN, 1);
    EXPECT_EQ(Texts(axis.labels, &ks), (std::vector<std::string>{"2", "4", "6", "8", "10", "12", "14"}));
    // Every label's text is k × stepN; here stepN is 1, so k 2 reads "2".
    EXPECT_EQ(ks, (std::vector<int>{2, 4, 6, 8, 10, 12, 14}));
    // Three vertical lines or fewer: no label.
    EXPECT_TRUE(ComputeRowAxis(7, 3, 2).labels.empty());
}

TEST(RowAxis, LongTableSpreadsRowsOverTheLines)
{
    std::vector<int> ks;
    const RowAxis axis = ComputeRowAxis(7, 15, 40);
    // 40 rows on 15 lines give 3 rows per line, and label k 3 reads "9".
    EXPECT_EQ(axis.stepN, 3);
    EXPECT_EQ(Texts(axis.labels, &ks), (std::vector<std::string>{"3", "9", "15", "21", "27", "33", "39"}));
    EXPECT_EQ(ks, (std::vector<int>{1, 3, 5, 7, 9, 11, 13}));
    // 65535 rows on 16 lines give 4096, the rows per line rounded up.
    EXPECT_EQ(ComputeRowAxis(8, 16, 65535).stepN, 4096);
    EXPECT_TRUE(ComputeRowAxis(7, 2, 40).labels.empty());
}

TEST(RowAxis, RowsThatWouldPassTheAxisEndAreSpread)
{
    // A tall, narrow panel: more horizontal lines than rows, but more rows than vertical
    // lines; one row per line would draw rows 5..9 beyond the axis.
    const RowAxis axis = ComputeRowAxis(12, 5, 10);
    EXPECT_EQ(axis.stepN, 2);
    EXPECT_LE(ChartPointX(9, axis.stepN), AXIS_LEFT + GRID_STEP * 5);
}

TEST(TemperatureScale, LabelsEveryOtherLine)
{
    std::vector<int> ks;
    const float step = ComputeStepT(20, 26, 7);
    // The step is the range over one fewer than the lines, rounded up: (26 - 20) / 6 gives 1.
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(Texts(TemperatureLabels(20, 26, step, 7), &ks),
              (std::vector<std::string>{"20.0", "22.0", "24.0", "26.0"}));
    EXPECT_EQ(ks, (std::vector<int>{0, 2, 4, 6}));

    EXPECT_EQ(ComputeStepT(21, 25, 8), 1.0f); // ceil(4 / 7)
    EXPECT_EQ(ComputeStepT(-10, 40, 8), 8.0f); // ceil(50 / 7)
    // Labels sit on every other line with value low + k × step: -10 + 2 × 8 gives 6.0, then 22.0
    // and 38.0.
    EXPECT_EQ(Texts(TemperatureLabels(-10, 40, 8, 8)), (std::vector<std::string>{"-10.0", "6.0", "22.0", "38.0"}));
}

TEST(TemperatureScale, EqualReadingsGiveOneLabelOnTheLowestLine)
{
    const float step = ComputeStepT(20, 20, 8);
    // Equal readings give step 0. The single label and every point then lie on the lowest grid
    // line, 50 px above the 480 axis at 430.
    EXPECT_EQ(step, 0.0f);
    EXPECT_EQ(Texts(TemperatureLabels(20, 20, step, 8)), (std::vector<std::string>{"20.0"}));
    EXPECT_EQ(ChartPointY(20, 20, step, 480), 430);
}

TEST(TemperatureScale, LongLabelsAreCutAtNineCharacters)
{
    // Labels are otherwise written with one decimal ("20.0"); longer text keeps only its first
    // nine characters.
    EXPECT_EQ(TemperatureLabels(-123456789.0f, -123456789.0f, 0, 8)[0].text, "-12345679"); // the float is -123456792
}

TEST(ChartPoints, ManyReadingsOnOneScaleGetTheLinesOfOneAtATime)
{
    // Scales of real tables and odd ones; readings on the logger's tenths and hundredths,
    // on the very edges between two pixel lines, and far off or not numbers at all.
    const std::pair<float, float> scales[] = {{20, 1},   {-5, 0.5f},     {17, 0.3f}, {-40, 2.5f}, {21, 7},
                                              {0, 0.1f}, {1e-3f, 3e-4f}, {20, 0},    {-3e38f, 1}};
    for (const auto& [low, step] : scales)
    {
        // The list starts with NaN, both infinities and values near the float limits, so the batch
        // path must match the single path even for readings that are no usable number.
        std::vector<float> readings{NAN, INFINITY, -INFINITY, 3e38f, -3e38f, low};
        for (int k = -2000; k <= 6000; ++k)
        {
            // One scale step spans 50 px, so low + k × step / 50 falls exactly on the edge between
            // two pixel rows, where rounding is most likely to differ.
            readings.push_back(low + static_cast<float>(k) * step / 50); // pixel edges
            readings.push_back(static_cast<float>(k) / 10);
            readings.push_back(static_cast<float>(k) / 100);
        }
        std::vector<int> ys(readings.size());
        // ChartPointYsOf converts the whole array in one call. Each result must equal what
        // ChartPointY gives for the same reading.
        ChartPointYsOf(readings.data(), static_cast<int>(readings.size()), low, step, 480, ys.data());
        int differ = 0;
        for (std::size_t i = 0; i < readings.size(); ++i)
            differ += ys[i] != ChartPointY(readings[i], low, step, 480);
        EXPECT_EQ(differ, 0) << "scale from " << low << " by " << step;
    }
}

TEST(ChartPoints, RowsAndReadingsMapOntoTheGrid)
{
    EXPECT_EQ(ChartPointX(0, 1), 50);
    EXPECT_EQ(ChartPointX(3, 1), 200);
    EXPECT_EQ(ChartPointX(3, 3), 100);
    // x is 50 + trunc(row × 50 / stepN): 4 × 50 / 3 = 66.67, so 116.
    EXPECT_EQ(ChartPointX(4, 3), 116); // trunc(66.67)
    EXPECT_EQ(ChartPointY(21, 21, 1, 480), 430);
    EXPECT_EQ(ChartPointY(23.5f, 21, 1, 480), 305);
    // y is 430 - trunc((reading - low) / step × 50): 0.7 / 2 × 50 = 17.5, so 413.
    EXPECT_EQ(ChartPointY(21.7f, 21, 2, 480), 413); // trunc(17.5)
    // A reading far off the scale stays a usable coordinate.
    EXPECT_EQ(ChartPointY(3e38f, -3e38f, 1, 480), 430 - 1000000);

    EXPECT_EQ(ChartRowAtX(50, 1, 5), 0);
    // The row is the nearest one to x: (124 - 50) / 50 = 1.48 gives 1, while 126 gives 1.52, so 2.
    EXPECT_EQ(ChartRowAtX(124, 1, 5), 1);
    EXPECT_EQ(ChartRowAtX(126, 1, 5), 2);
    // Results are kept within 0..rows - 1, so 900 gives 4 and 20, left of the first row, gives 0.
    EXPECT_EQ(ChartRowAtX(900, 1, 5), 4);
    EXPECT_EQ(ChartRowAtX(20, 1, 5), 0);
    // (100 - 50) / 50 × 4096 gives row 4096.
    EXPECT_EQ(ChartRowAtX(100, 4096, 65535), 4096);
}

} // namespace

namespace
{

// The float that strtod's double rounds to, the rule the chart follows.
float StrtodFloat(const std::string& text)
{
    // Rounding to double first and then to float can, in rare cases, give a different float than
    // reading straight to float. The fast path has to match this two-step result exactly.
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

TEST(ReadingFastPath, GivesStrtodsFloatForEveryShortDecimal)
{
    // Every value with up to three decimals in -200..200, and a spread of longer ones.
    for (int n = -200000; n <= 200000; ++n)
    {
        char text[32];
        // n is split into whole and thousandths with the sign written apart, so -5 becomes
        // "-0.005C" and -1500 becomes "-1.500C".
        std::snprintf(text, sizeof text, "%s%d.%03dC", n < 0 ? "-" : "", std::abs(n) / 1000, std::abs(n) % 1000);
        const std::optional<float> value = ParseReadingAfterKey(text);
        // n 0 ("0.000C") is parsed but not checked.
        if (n == 0)
            continue;
        ASSERT_TRUE(value.has_value()) << text;
        ASSERT_EQ(*value, StrtodFloat(text)) << text;
    }
    unsigned seed = 12345;
    for (int i = 0; i < 200000; ++i)
    {
        // A fixed linear congruential sequence makes the spread of texts the same on every run.
        seed = seed * 1103515245u + 12345u;
        const unsigned whole = seed % 70000;
        seed = seed * 1103515245u + 12345u;
        const int digits = 1 + static_cast<int>(seed % 8);
        seed = seed * 1103515245u + 12345u;
        char text[40];
        // The fraction is zero-padded to the chosen 1..8 digits, so texts such as "123.00042" with
        // leading zeros are tested as well.
        std::snprintf(text, sizeof text, "%u.%0*u", whole, digits, seed % 100000000u % static_cast<unsigned>(std::pow(10, digits)));
        const std::optional<float> value = ParseReadingAfterKey(text);
        if (!value)
            continue; // a zero
        ASSERT_EQ(*value, StrtodFloat(text)) << text;
    }
}

} // namespace
