/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartStreamTest.cpp
// Purpose:     The chart page follows the records the logger streams
/////////////////////////////////////////////////////////////////////////////

#include <iostream>

#include <wx/notebook.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"
#include "link/ObslugaUART.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;

/// The logger streams over the simulated serial line while the chart page is shown.
class ChartStream : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void SetUp() override
    {
        FrameTest::SetUp();
        sensorMask = 0xFF;
    }
};

TEST_F(ChartStream, RecordsFromTheLoggerAppearOnTheShownChart)
{
    // A record every 0.3 s; the first waits, so that nothing stands in front of the "OK".
    ASSERT_TRUE(LoggerSession({"--period", "0.3", "--first-record", "3"}));
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 2; }, 5000ms));

    rowCount = -1;
    ClickTab(1);
    ASSERT_TRUE(PumpUntil([] { return rowCount >= 0; }, 3000ms)) << "chart never painted";
    // Each new record reaches the chart without any user action; how soon (about a second)
    // is a figure (scripts/measure-latency), not a check.
    for (int i = 0; i < 3; ++i)
    {
        const int target = measurementCount + 1;
        ASSERT_TRUE(PumpUntil([&] { return measurementCount >= target; }, 3000ms));
        const auto stored = std::chrono::steady_clock::now();
        ASSERT_TRUE(PumpUntil([&] { return rowCount >= target; }, 5000ms)) << "record " << target << " not drawn";
        std::cout << "[ figures  ] stream_stored_to_drawn_ms: "
                  << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stored).count()
                  << "\n";
    }
    EXPECT_NE(tMin, NO_VALUE);
}

} // namespace
