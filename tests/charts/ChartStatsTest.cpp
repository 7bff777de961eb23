/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartStatsTest.cpp
// Purpose:     Statistics of a thermometer against a straightforward computation
/////////////////////////////////////////////////////////////////////////////

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ChartStats.h"

namespace
{

// The textbook formulas, in one pass each.
struct Plain
{
    // mean and mkt accumulate in double, while min and max stay float so they can be compared
    // exactly with the class's values. minAt and maxAt start at -1, meaning that no reading has
    // been seen yet.
    double mean = 0, mkt = 0;
    float min = 0, max = 0;
    int minAt = -1, maxAt = -1;
};

// Computes the reference figures in one loop over the readings. Min and max use strict
// comparisons, so of equal values the first one's index is kept. The mean kinetic temperature
// averages e^(-10000/T) over kelvin temperatures and inverts that average. Equal readings give the
// reading back, since -ln(e^(-x)) = x.
Plain Straightforward(const std::vector<float>& readings)
{
    Plain plain;
    double sum = 0, kinetic = 0;
    for (std::size_t i = 0; i < readings.size(); ++i)
    {
        const float v = readings[i];
        // A negative minAt makes the first reading the minimum whatever its value. After that,
        // only a strictly smaller value moves it. So in {21.5, 19, 25.25, 19, …} the minimum row
        // is 1, not 3.
        if (plain.minAt < 0 || v < plain.min)
            plain.min = v, plain.minAt = static_cast<int>(i);
        if (plain.maxAt < 0 || v > plain.max)
            plain.max = v, plain.maxAt = static_cast<int>(i);
        sum += v;
        // For -260 °C the temperature is 13.15 K and the exponent is about -760. That is beneath
        // what a double can hold, so this reading's term adds 0.
        kinetic += std::exp(-10000.0 / (v + 273.15));
    }
    plain.mean = sum / readings.size();
    // Inverts the averaged exponential back to °C. For 20 and 30 °C this gives about 26.26, which
    // is above the plain mean of 25.
    plain.mkt = 10000.0 / -std::log(kinetic / readings.size()) - 273.15;
    return plain;
}

// Feeds each table row by row into SensorStatistics, using the index as the row number, and checks
// every figure against Straightforward.
TEST(SensorStatistics, AgreesWithTheTextbook)
{
    const std::vector<std::vector<float>> tables = {
        {20.0f},
        {21.5f, 19.0f, 25.25f, 19.0f, 25.25f, 22.0f},
        {-5.5f, 0.0f, 4.0f, -12.0f},
        {2.0f, 8.0f, 2.0f, 8.0f, 30.0f, 40.0f}, // MKT well above the mean
        {-260.0f, -259.0f},                      // e^(-ΔH/RT) below a double's range
    };
    for (const std::vector<float>& readings : tables)
    {
        SCOPED_TRACE(::testing::PrintToString(readings));
        SensorStatistics stats;
        for (std::size_t i = 0; i < readings.size(); ++i)
            stats.Add(readings[i], static_cast<int>(i));
        const Plain plain = Straightforward(readings);
        // Exact equality is expected for count, extremes and their rows, because these are copied
        // readings and not computed values.
        EXPECT_EQ(stats.Count(), static_cast<int>(readings.size()));
        EXPECT_EQ(stats.Min(), plain.min);
        EXPECT_EQ(stats.MinRow(), plain.minAt);
        EXPECT_EQ(stats.Max(), plain.max);
        EXPECT_EQ(stats.MaxRow(), plain.maxAt);
        EXPECT_NEAR(*stats.Mean(), plain.mean, 1e-9);
        // Stopping here when the optional is empty keeps the dereferences below from touching an
        // empty value.
        ASSERT_TRUE(stats.MeanKinetic().has_value());
        // A close comparison happens only where the textbook figure is finite. Otherwise the
        // running figure only has to lie between the minimum and maximum reading.
        if (std::isfinite(plain.mkt))
            EXPECT_NEAR(*stats.MeanKinetic(), plain.mkt, 1e-4);
        else // the textbook sum vanished; the running one still lies between the readings
        {
            EXPECT_GE(*stats.MeanKinetic(), plain.min);
            EXPECT_LE(*stats.MeanKinetic(), plain.max);
        }
    }
}

// Checks that merging a head and a tail, counted separately, equals a single pass over the whole
// table.
TEST(SensorStatistics, PartsMergedInOrderEqualOneCount)
{
    // Each table cut at every place, the second part counted on rows of its own: the
    // merge gives what one pass gives, ties keeping the first row.
    const std::vector<std::vector<float>> tables = {
        {21.5f, 19.0f, 25.25f, 19.0f, 25.25f, 22.0f},
        {-5.5f, 0.0f, 4.0f, -12.0f},
        {-260.0f, -259.0f, 30.0f},
        {-300.0f, 20.0f}, // below absolute zero: no MKT, in either part
    };
    // The cut runs from 0 to size inclusive, so both an empty head and an empty tail are
    // exercised.
    for (const std::vector<float>& readings : tables)
        for (std::size_t cut = 0; cut <= readings.size(); ++cut)
        {
            SCOPED_TRACE(::testing::PrintToString(readings) + " cut at " + std::to_string(cut));
            SensorStatistics whole, head, tail;
            for (std::size_t i = 0; i < readings.size(); ++i)
            {
                whole.Add(readings[i], static_cast<int>(i));
                if (i < cut)
                    head.Add(readings[i], static_cast<int>(i));
                else
                    tail.Add(readings[i], static_cast<int>(i - cut));
            }
            // The tail numbered its rows from 0, so the cut is passed as the offset that shifts
            // its rows. Tail row 0 of a cut at 3 must compare as row 3 of the whole.
            head.Merge(tail, static_cast<int>(cut));
            EXPECT_EQ(head.Count(), whole.Count());
            EXPECT_EQ(head.Min(), whole.Min());
            EXPECT_EQ(head.MinRow(), whole.MinRow());
            EXPECT_EQ(head.Max(), whole.Max());
            EXPECT_EQ(head.MaxRow(), whole.MaxRow());
            EXPECT_NEAR(*head.Mean(), *whole.Mean(), 1e-9);
            // A reading below absolute zero in either part must leave the merged MKT absent, just
            // as it does in the single pass.
            ASSERT_EQ(head.MeanKinetic().has_value(), whole.MeanKinetic().has_value());
            if (whole.MeanKinetic())
                EXPECT_NEAR(*head.MeanKinetic(), *whole.MeanKinetic(), 1e-4);
        }
}

TEST(SensorStatistics, KnownMeanKineticTemperature)
{
    // Equal readings: the MKT is the reading itself; 20 and 30 °C: 26.26 °C.
    SensorStatistics flat, pair;
    for (int i = 0; i < 5; ++i)
        flat.Add(23.0f, i);
    pair.Add(20.0f, 0);
    pair.Add(30.0f, 1);
    EXPECT_NEAR(*flat.MeanKinetic(), 23.0, 1e-4);
    EXPECT_NEAR(*pair.MeanKinetic(), 26.26, 0.005);
}

// An empty set of statistics has a count of 0 and no mean or MKT. Its cells still name the sensor.
TEST(SensorStatistics, NothingToSay)
{
    SensorStatistics none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(none.Mean());
    EXPECT_FALSE(none.MeanKinetic());
    const auto cells = StatisticsCells(2, none, "", "");
    // Sensor index 2 is shown as "czujnik 3", so the label is the index plus one.
    EXPECT_EQ(cells[0], "czujnik 3");
    EXPECT_EQ(cells[1], "0");
    // A missing MKT is shown as a dash rather than a number.
    EXPECT_EQ(cells[5], "—");

    SensorStatistics frozen; // at absolute zero a kinetic mean has no meaning
    frozen.Add(20.0f, 0);
    frozen.Add(-300.0f, 1);
    EXPECT_TRUE(frozen.Mean());
    EXPECT_FALSE(frozen.MeanKinetic());
}

TEST(SensorStatistics, CellsShowValuesAndTimes)
{
    SensorStatistics stats;
    stats.Add(21.5f, 0);
    stats.Add(19.25f, 1);
    // The first time string goes with the minimum and the second with the maximum. 19.25 was read
    // at 08:00:05 and 21.5 at 08:00:00.
    const auto cells = StatisticsCells(0, stats, "08:00:05", "08:00:00");
    EXPECT_EQ(cells[0], "czujnik 1");
    EXPECT_EQ(cells[1], "2");
    EXPECT_EQ(cells[2], "19.25 °C  08:00:05");
    EXPECT_EQ(cells[3], "21.50 °C  08:00:00");
    // The mean 20.375 is printed with two decimals as 20.38.
    EXPECT_EQ(cells[4], "20.38 °C");
    EXPECT_EQ(cells[5].substr(0, 3), "20.");
}

} // namespace
