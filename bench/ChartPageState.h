/////////////////////////////////////////////////////////////////////////////
// Name:        bench/ChartPageState.h
// Purpose:     The chart page's state that the chart figures name, checked before timing
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <gtest/gtest.h>
#include <wx/panel.h>

#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"

/// Every line shown, the statistics strip on the screen holding each of them, the whole
/// table in view on the row axis.
inline void AssertEveryLineAndTheStripShown()
{
    ASSERT_EQ(sensorMask, 0xFFu) << "not every line shown";
    ASSERT_TRUE(ChartStatisticsShown());
    ASSERT_TRUE(chartPanel->IsShownOnScreen());
    ASSERT_TRUE(statisticsPanel->IsShownOnScreen()) << "the statistics strip is not on the screen";
    ASSERT_EQ(Wykresy().StatisticsRows().size(), 1u + SENSOR_COUNT) << "the strip does not hold every line";
    ASSERT_FALSE(ChartTimeAxisShown());
    ASSERT_FALSE(CurrentChartView().zoomed);
}
