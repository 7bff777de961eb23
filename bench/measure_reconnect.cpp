/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_reconnect.cpp
// Purpose:     Not a test: scripts/measure-unattended runs it. An adapter pulled and
//              put back while the logger streams, several times: from the simulator's
//              port going to the status bar showing the loss, and from its return to
//              the first new record stored.
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include <wx/statusbr.h>

#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class MeasureReconnect : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }
};

TEST_F(MeasureReconnect, PulledAndPutBack)
{
    const int runs = 5;
    std::vector<double> detect, reconnect;
    for (int run = 0; run < runs; ++run)
    {
        ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "3", "--away", "3"}));
        const std::string link = m_dir.File("porty/com1");
        auto present = [&] {
            struct stat st;
            return ::lstat(link.c_str(), &st) == 0;
        };
        // The simulator removes its link right after it closes its side.
        ASSERT_TRUE(PumpUntil([&] { return !present(); }, 20000ms));
        const auto gone = Clock::now();
        ASSERT_TRUE(PumpUntil(
            [this] {
                return StatusBar(m_frame)->GetStatusText(STATUS_LINK).StartsWith(wxString::FromUTF8("ponowne łączenie"));
            },
            5000ms));
        detect.push_back(Ms(Clock::now() - gone));
        const int before = measurementCount;
        ASSERT_TRUE(PumpUntil(present, 20000ms));
        const auto back = Clock::now();
        ASSERT_TRUE(PumpUntil([before] { return measurementCount > before; }, 20000ms));
        reconnect.push_back(Ms(Clock::now() - back) / 1000);
        CloseSession();
    }
    std::printf("hangup_detect_ms: %.1f (median of %d; worst %.1f)\n", Median(detect), runs,
                *std::max_element(detect.begin(), detect.end()));
    std::printf("reconnect_s: %.2f (median of %d; worst %.2f)\n", Median(reconnect), runs,
                *std::max_element(reconnect.begin(), reconnect.end()));
    std::fflush(stdout);
}
} // namespace
