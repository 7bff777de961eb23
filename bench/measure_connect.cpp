/////////////////////////////////////////////////////////////////////////////
// Name:        bench/measure_connect.cpp
// Purpose:     Not a test: scripts/measure-connect runs it. Times tool 1000 with the
//              logger already found, from the click to the control page filled, at
//              115200 and 9600 bit/s, beside the line time of the bytes exchanged.
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// Bytes of a transcript line's quoted text (escapes count as one byte).
size_t QuotedLength(const std::string& line, std::string& text)
{
    // The text between the first and the last double quote is copied. Each backslash escape is
    // counted as one byte and stored as '.'. A \x escape also skips its two hex digits, so \x0d
    // becomes a single '.'.
    const size_t open = line.find('"'), close = line.rfind('"');
    text.clear();
    for (size_t i = open + 1; i < close; ++i)
    {
        if (line[i] == '\\')
        {
            ++i;
            if (line[i] == 'x')
                i += 2;
            text += '.';
        }
        else
            text += line[i];
    }
    return text.size();
}

// The vector is taken by copy and sorted. For an even size this returns the upper of the two
// middle values; with seven samples it returns the fourth smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class MeasureConnect : public FrameTest
{
protected:
    // The frame is made in Run, after the simulator has started and the settings have been
    // written.
    bool DelayFrame() const override { return true; }

    void Run(int baudIndex)
    {
        // At115200 passes index 7 and At9600 passes index 3.
        const int rate = baudTable[baudIndex];
        // A long period keeps records off the line while the conversations run.
        SimulatorProcess sim(m_dir.Path(), 1, {"--rate", std::to_string(rate), "--period", "60"});
        WriteSettings(1, baudIndex);
        MakeFrame();
        // The first click brings the link online. The rounds start only once the link is online
        // and no conversation is running.
        auto over = [] { return CurrentLinkState() == LINK_ONLINE && !ConversationRuns(); };
        Click();
        ASSERT_TRUE(PumpUntil(over, 20000ms));

        std::vector<double> clickToFilled, escapeToFilled;
        size_t transcriptLines = 0;
        for (int i = 0; i < 7; ++i)
        {
            PumpFor(100ms);
            // The size of the transcript is taken before each click. After the loop it marks where
            // the last round's lines begin.
            transcriptLines = Lines(sim).size();
            const auto clicked = Clock::now();
            Click(); // waits 200 ms, then sends "+++"
            // clickToFilled includes the wait inside Click. escapeToFilled starts only when Click
            // returns.
            const auto escaped = Clock::now();
            ASSERT_TRUE(PumpUntil([] { return !deviceNumberText->IsEmpty() && startCheck->IsEnabled(); }, 20000ms));
            const auto filled = Clock::now();
            clickToFilled.push_back(std::chrono::duration<double, std::milli>(filled - clicked).count());
            escapeToFilled.push_back(std::chrono::duration<double, std::milli>(filled - escaped).count());
            ASSERT_TRUE(PumpUntil(over, 20000ms));
        }

        // The bytes of the last conversation up to the version reply, both directions.
        PumpFor(100ms);
        const std::vector<std::string> lines = Lines(sim);
        size_t bytes = 0;
        std::string text;
        // Only RX and TX lines are counted, and record lines that start with "N:" are skipped. The
        // loop stops after the version reply "AT/V<", and that reply is counted too.
        for (size_t i = transcriptLines; i < lines.size(); ++i)
        {
            if (lines[i].find(" RX ") == std::string::npos && lines[i].find(" TX ") == std::string::npos)
                continue;
            const size_t n = QuotedLength(lines[i], text);
            if (text.rfind("N:", 0) == 0)
                continue;
            bytes += n;
            if (text.rfind("AT/V<", 0) == 0)
                break;
        }
        // Each byte counts as 10 bit times. For example, 100 bytes at 9600 bit/s give
        // 100*10*1000/9600, about 104.2 ms.
        const double lineMs = bytes * 10.0 * 1000.0 / rate;
        std::printf("click_to_page_filled_ms_%d: %.1f\n", rate, Median(clickToFilled));
        std::printf("escape_to_page_filled_ms_%d: %.1f\n", rate, Median(escapeToFilled));
        std::printf("bytes_exchanged_%d: %zu\n", rate, bytes);
        std::printf("line_time_ms_%d: %.1f\n", rate, lineMs);
        // This is the median of escapeToFilled minus the line time: the time that is not spent on
        // the wire.
        std::printf("overhead_beyond_line_time_ms_%d: %.1f\n", rate, Median(escapeToFilled) - lineMs);
        std::fflush(stdout);
    }

    void Click()
    {
        // A tool event with id 1000 goes straight to the frame's own event handling, as if the
        // tool had been clicked.
        wxCommandEvent click(wxEVT_TOOL, 1000);
        click.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(click);
    }

    static std::vector<std::string> Lines(const SimulatorProcess& sim)
    {
        std::vector<std::string> lines;
        // The simulator's transcript is split into separate lines, so that Run can count the ones
        // added since each click.
        std::istringstream in(sim.Transcript());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(MeasureConnect, At115200)
{
    Run(7);
}

TEST_F(MeasureConnect, At9600)
{
    Run(3);
}
} // namespace
