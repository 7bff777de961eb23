/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/ReceiveThreadTest.cpp
// Purpose:     The receive thread's life, its hand-over of reply lines and the
//              search around it: a real frame, real timers, pseudo-terminals
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/textctrl.h>
#include <wx/grid.h>
#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/CComm.h"
#include "link/LinkConversation.h"
#include "link/LinkSearch.h"
#include "link/ObslugaUART.h"
#include "link/MyThread_UART_Rx.h"
#include "measure/MeasurementStream.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

/// What the reply-line seam saw.
struct SeenLine
{
    uint8_t state;
    std::string line;
    Clock::time_point when;
};
std::vector<SeenLine> gs_seen;

void RecordLine(uint8_t state, const char* line)
{
    gs_seen.push_back({state, line, Clock::now()});
}

class ReceiveFixture : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void SetUp() override
    {
        FrameTest::SetUp();
        gs_seen.clear();
        replyLineHook = &RecordLine;
    }

    void TearDown() override
    {
        replyLineHook = nullptr;
        FrameTest::TearDown();
    }

    bool WaitOnline()
    {
        return PumpUntil([] { return CurrentLinkState() == LINK_ONLINE && portOpen.load(); }, 20000ms);
    }

    /// Connects to a port that answers only "+++": the connect conversation that the
    /// search starts is cut (as a window switch would) once "+++" has its "OK", and
    /// the link is left on line for the test to drive.
    bool GoOnlineQuietly()
    {
        if (!ConnectToCommandMode(20000ms))
            return false;
        SetLinkStateForTest(LINK_ONLINE);
        return true;
    }

    /// Places a command as a conversation does and starts its transaction.
    static void Send(uint8_t state, const std::string& command) { ASSERT_TRUE(SendCommandAs(state, command)); }

    /// Waits until the thread has taken the pending command (and so has sent it or is
    /// sending it).
    static bool CommandTaken(std::chrono::milliseconds timeout = 2000ms)
    {
        return PumpUntil([] { return !txPending.load(); }, timeout);
    }
};

// ----------------------------------------------------------------------------
// the thread's life
// ----------------------------------------------------------------------------

using LinkThread = ReceiveFixture;

TEST_F(LinkThread, StartThenStopAtOnceNeverHangsNorLeaks)
{
    SilentPort com1(m_dir.Path(), 1);
    MakeFrame();
    ObslugaUART uart;
    // Warm up whatever the first thread allocates once for the process.
    ASSERT_TRUE(uart.StartReceiver(1, 115200));
    ASSERT_TRUE(uart.StopReceiver());
    const int descriptors = OpenDescriptors();

    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        // Most stops come before the thread's first pass; some after its open; some
        // while the GUI holds a pause; and a port that never opens must stop too.
        const int32_t port = i % 50 == 7 ? 9 : 1;
        ASSERT_TRUE(uart.StartReceiver(port, 115200));
        if (i % 100 == 3)
        {
            ASSERT_TRUE(PumpUntil([] { return portOpen.load(); }, 2000ms));
        }
        const bool paused = i % 10 == 5;
        if (paused)
            uart.PauseReceiver();
        ASSERT_TRUE(uart.StopReceiver());
        if (paused)
            uart.ResumeReceiver();
        ASSERT_EQ(receiveThread, nullptr);
        ASSERT_FALSE(receiverRunning.load());
        ASSERT_FALSE(portOpen.load());
    }
    EXPECT_EQ(portHandle, -1);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "descriptors left behind";
}

TEST_F(LinkThread, SearchReapsALiveThreadBeforeItsFirstProbe)
{
    struct Case
    {
        const char* name;
        uint8_t state; // the link as it was left: lost, or a conversation cut short
    };
    const Case cases[] = {
        {"lost link", LINK_LOST},
        {"service conversation cut short", LINK_SERVICE},
        {"file conversation cut short", LINK_FILE},
    };
    // COM1 is the only port: the search finds the logger again only if the old thread
    // has let go of the port and left the probe's answer to the search.
    SimulatorProcess com1(m_dir.Path(), 1);
    WriteSettings(1, 7);
    MakeFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLinkStateForTest(LINK_NONE);
        portNumber = 1;
        baudIndex = 7;
        ClickTool(ID_TOOL_CONNECT);
        ASSERT_TRUE(WaitOnline());
        ASSERT_NE(receiveThread, nullptr);

        SetLinkStateForTest(c.state);
        ResetCommandSequence();
        ClickTool(ID_TOOL_CONNECT);
        ASSERT_TRUE(WaitOnline()) << com1.Transcript();
        EXPECT_EQ(portNumber, 1);
        EXPECT_TRUE(m_boxes.Dialogs().empty());
        Timery().StopSearchTimer();
    }
    // Each session of the port ended before the next one began.
    const std::string transcript = com1.Transcript();
    size_t opened = 0, closed = 0;
    for (size_t at = 0; (at = transcript.find("port opened", at)) != std::string::npos; ++at)
        ++opened;
    for (size_t at = 0; (at = transcript.find("port closed", at)) != std::string::npos; ++at)
        ++closed;
    EXPECT_GE(closed + 1, opened) << transcript;
}

TEST_F(LinkThread, LinkWaitsForTheReceiveThreadToHaveThePort)
{
    SimulatorProcess com1(m_dir.Path(), 1);
    MakeFrame();
    // Another program holds the port a while after the search let it go.
    auto holder = std::make_unique<PortHolder>(m_dir.Path() + "/porty/com1");
    static int opened;
    opened = -1;
    ASSERT_TRUE(ObslugaUART().StartLink(1, 115200, [](bool ok) { opened = ok ? 1 : 0; }));
    PumpFor(700ms);
    EXPECT_EQ(opened, -1) << "still waiting for the port";
    EXPECT_NE(CurrentLinkState(), LINK_ONLINE);
    holder.reset();
    ASSERT_TRUE(PumpUntil([] { return opened != -1; }, 3000ms));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_TRUE(ObslugaUART().LinkUp());
    EXPECT_TRUE(m_boxes.Dialogs().empty());

    // A port that never comes free: the link is given up after the thread's time for it.
    ObslugaUART().DropLink(LINK_NONE);
    holder = std::make_unique<PortHolder>(m_dir.Path() + "/porty/com1");
    opened = -1;
    ASSERT_TRUE(ObslugaUART().StartLink(1, 115200, [](bool ok) { opened = ok ? 1 : 0; }));
    ASSERT_TRUE(PumpUntil([] { return opened != -1; }, MyThread_UART_Rx::OPEN_LIMIT + 2000ms));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_EQ(receiveThread, nullptr);
}

TEST_F(LinkThread, PauseAndStopDoNotWaitForAStalledWrite)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());

    // The peer stops reading: the pty fills, and one of these writes stalls.
    com1.HoldOutput(true);
    const std::string block(1024, 'x');
    bool stalled = false;
    for (int i = 0; i < 500 && !stalled; ++i)
    {
        Send(LINK_ONLINE, block);
        Timery().StopReplyTimer(); // no watchdog in this test
        stalled = !CommandTaken(300ms);
    }
    ASSERT_TRUE(stalled) << "the pty never filled";

    ObslugaUART uart;
    const auto before = Clock::now();
    uart.PauseReceiver();
    const auto paused = Clock::now() - before;
    uart.ResumeReceiver();
    // How long is a figure (scripts/measure-latency), not a check.
    std::cout << "[ figures  ] pause_stalled_write_ms: " << Ms(paused) << "\n";

    // The stop ends the stalled write at once, far below the write's own limit.
    const auto stopStart = Clock::now();
    EXPECT_TRUE(uart.StopReceiver());
    const auto stopped = Clock::now() - stopStart;
    std::cout << "[ figures  ] stop during a stalled write: " << Ms(stopped) << " ms\n";
    EXPECT_LT(stopped, 1000ms);
    EXPECT_EQ(receiveThread, nullptr);
    EXPECT_EQ(portHandle, -1);
    com1.HoldOutput(false);
}

TEST_F(LinkThread, ClosingTheFrameEndsTheThreadWithinASecond)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());
    com1.HoldOutput(true);
    Send(LINK_ONLINE, std::string(1024, 'y'));

    const auto start = Clock::now();
    m_frame->Close();
    const auto closing = Clock::now() - start;
    // The close waits its fixed 400 ms besides the stop.
    EXPECT_LT(closing, 1400ms);
    EXPECT_EQ(receiveThread, nullptr);
    EXPECT_FALSE(receiverRunning.load());
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 2000ms));
    EXPECT_EQ(searchTimer, nullptr) << "the timers went with the frame";
    m_frame = nullptr;
    com1.HoldOutput(false);
}

// ----------------------------------------------------------------------------
// reply lines
// ----------------------------------------------------------------------------

using LinkDispatch = ReceiveFixture;

TEST_F(LinkDispatch, ReplyReachesItsDispatcherAsSoonAsItsTerminatorArrives)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());

    std::vector<double> latencies;
    for (uint8_t state : {LINK_SERVICE, LINK_FILE})
    {
        for (int i = 0; i < 20; ++i)
        {
            SCOPED_TRACE(i);
            gs_seen.clear();
            Send(state, "AT/V\r");
            ASSERT_TRUE(CommandTaken());
            const auto sent = Clock::now();
            com1.Write("AT/V<2.06\r");
            ASSERT_TRUE(PumpUntil([] { return !gs_seen.empty(); }, 3000ms));
            latencies.push_back(Ms(gs_seen[0].when - sent));
            EXPECT_EQ(gs_seen[0].state, state);
            EXPECT_EQ(gs_seen[0].line, "AT/V<2.06");
            EXPECT_STREQ(state == LINK_SERVICE ? serviceLine : fileLine, "AT/V<2.06");
            EXPECT_FALSE(replyTimer->IsRunning());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    // How soon is a figure (scripts/measure-latency), not a check.
    std::cout << "[ figures  ] reply_dispatch_median_ms: " << median << "\n";
    std::cout << "[ figures  ] reply_dispatch_max_ms: " << latencies.back() << "\n";
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(LinkDispatch, LineInPiecesTwoLinesAtOnceAndStaleBytes)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());

    // Three pieces: one line, handed over once, only after its terminator.
    gs_seen.clear();
    Send(LINK_SERVICE, "AT/V\r");
    ASSERT_TRUE(CommandTaken());
    for (const char* piece : {"AT/", "V<2.", "06\r"})
    {
        EXPECT_TRUE(gs_seen.empty()) << "handed over before its terminator";
        com1.Write(piece);
        PumpFor(60ms);
    }
    ASSERT_TRUE(PumpUntil([] { return !gs_seen.empty(); }, 2000ms));
    PumpFor(100ms);
    ASSERT_EQ(gs_seen.size(), 1u);
    EXPECT_EQ(gs_seen[0].line, "AT/V<2.06");

    // Two lines in one write: both are handed over, in order, at once. (A dispatcher that
    // takes the first as its reply sends the next command, which drops the second; here
    // nothing does, as when a record's tail comes before the "OK".)
    gs_seen.clear();
    Send(LINK_SERVICE, "ATS500>\r");
    ASSERT_TRUE(CommandTaken());
    com1.Write("OK\rAT$S500<42\r");
    ASSERT_TRUE(PumpUntil([] { return gs_seen.size() >= 2; }, 2000ms));
    PumpFor(150ms);
    ASSERT_EQ(gs_seen.size(), 2u);
    EXPECT_EQ(gs_seen[0].line, "OK");
    EXPECT_EQ(gs_seen[1].line, "AT$S500<42");

    // Half a record waits in the ring when a transaction starts: it is not the reply's.
    gs_seen.clear();
    SetLinkStateForTest(LINK_ONLINE);
    com1.Write("N:17\r\nTime:12:00:01\r\nT1=");
    ASSERT_TRUE(PumpUntil([] { return rxWrite.load() != rxRing; }, 2000ms));
    Send(LINK_SERVICE, "AT/N\r");
    ASSERT_TRUE(CommandTaken());
    com1.Write("AT/N<42\r");
    ASSERT_TRUE(PumpUntil([] { return !gs_seen.empty(); }, 2000ms));
    EXPECT_EQ(gs_seen[0].line, "AT/N<42");
    EXPECT_EQ(gs_seen.size(), 1u);
}

TEST_F(LinkDispatch, EveryWholeRecordAroundAHeldHeadIsStoredOnce)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());
    com1.AnswerProbes(false);

    // A record whose "T8=" is damaged ends only where the next begins; that one is half
    // sent when the conversation starts, and the logger finishes it before it answers.
    struct Case
    {
        const char* command;
        uint8_t state;
    };
    const Case cases[] = {
        {"+++", LINK_SERVICE},
        {"PLIK_LIST\r", LINK_FILE},
        {"PLIK_RETRY P0000001.TXT;0;2\r", LINK_FILE},
    };
    int number = 40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        SetLinkStateForTest(LINK_ONLINE);
        ClearMeasurementTable(measurementCount);
        gs_seen.clear();
        const std::string damaged = "N:" + std::to_string(number) +
                                    " Time:10:00:00 T1=20.1C T2=20.2C T3=20.3C T4=20.4C T5=20.5C T6=20.6C "
                                    "T7=20.7C T8 20.8C\r\n";
        const std::string head = "N:" + std::to_string(number + 1) + " Time:10:00:01 T1=21.1C T2=21.2C T3=";
        com1.Write(damaged + head);
        ASSERT_TRUE(PumpUntil([] { return rxWrite.load() != rxRing; }, 2000ms));
        PumpFor(100ms);
        EXPECT_EQ(measurementCount, 0) << "no whole record yet";

        // The conversation's first command leaves the stream, as the conversations send it.
        const size_t before = com1.Received().size();
        ASSERT_TRUE(ObslugaUART().SendCommand(c.command, std::strlen(c.command)));
        SetLinkStateForTest(c.state);
        ASSERT_TRUE(PumpUntil([&] { return com1.Received().size() >= before + std::strlen(c.command); }, 2000ms));
        com1.Write("21.3C T4=21.4C T5=21.5C T6=21.6C T7=21.7C T8=21.8C\r\nOK\r");
        ASSERT_TRUE(PumpUntil([] { return !gs_seen.empty(); }, 2000ms));
        PumpFor(100ms);
        ASSERT_EQ(gs_seen.size(), 1u) << gs_seen[0].line;
        EXPECT_EQ(gs_seen[0].line, "OK");
        ASSERT_EQ(measurementCount, 2);
        EXPECT_EQ(measurementGrid->GetCellValue(0, 0), "N:" + std::to_string(number));
        EXPECT_EQ(measurementGrid->GetCellValue(0, 7), "T6=20.6C");
        EXPECT_EQ(measurementGrid->GetCellValue(1, 0), "N:" + std::to_string(number + 1));
        EXPECT_EQ(measurementGrid->GetCellValue(1, 4), "T3=21.3C");
        EXPECT_EQ(measurementGrid->GetCellValue(1, 9), "T8=21.8C");
        number += 2;
    }
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(LinkDispatch, ConversationRunsAtLineSpeed)
{
    // A card import answers "OKF" to every record line and waits for the next: with a
    // dispatch per poll tick a hundred lines took at least five seconds.
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());

    const auto start = Clock::now();
    for (int i = 0; i < 100; ++i)
    {
        gs_seen.clear();
        Send(LINK_FILE, "OKF\r");
        ASSERT_TRUE(CommandTaken());
        const std::string line = "N:" + std::to_string(i) + " T1=21.5C";
        com1.Write(line + "\r");
        ASSERT_TRUE(PumpUntil([] { return !gs_seen.empty(); }, 3000ms));
        ASSERT_EQ(gs_seen[0].line, line);
    }
    const auto took = Clock::now() - start;
    std::cout << "[ figures  ] 100 file lines: " << Ms(took) << " ms\n";
    EXPECT_LT(took, 4000ms);
}

// ----------------------------------------------------------------------------
// the stream without idle ticks
// ----------------------------------------------------------------------------

TEST_F(LinkDispatch, StreamNeedsNoTimerAndStoresEveryRecord)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(GoOnlineQuietly());
    ClearMeasurementTable(measurementCount);

    // Nothing ticks while nothing arrives: the receive thread's notices drive the poll.
    const auto noTimer = [] { return !searchTimer->IsRunning() && !replyTimer->IsRunning(); };
    ASSERT_TRUE(PumpUntil(noTimer, 2000ms));
    const char* const records[] = {"N:1\r\nTime:10:00:00\r\nT1=20.1\r\nT2=20.2\r\nT3=20.3\r\nT4=20.4\r\n",
                                   "T5=20.5\r\nT6=20.6\r\nT7=20.7\r\nT8=20.8C\r\n"};
    com1.Write(records[0]);
    PumpFor(120ms);
    EXPECT_EQ(measurementCount, 0) << "half a record is no record";
    com1.Write(records[1]);
    ASSERT_TRUE(PumpUntil([] { return measurementCount == 1; }, 2000ms));
    EXPECT_EQ(measurementGrid->GetCellValue(0, 0), "N:1");
    EXPECT_EQ(measurementGrid->GetCellValue(0, 9), "T8=20.8C");
    EXPECT_TRUE(noTimer());
}

// ----------------------------------------------------------------------------
// permission
// ----------------------------------------------------------------------------

using LinkPermission = ReceiveFixture;

TEST_F(LinkPermission, RefusedPortIsSkippedAndTheMessageSaysWhy)
{
    // A sysctl file that is read-only even for root: opening it for writing is refused
    // with EACCES, as a tty of the group dialout is for a user outside it.
    mkdir((m_dir.Path() + "/porty").c_str(), 0755);
    ASSERT_EQ(symlink("/proc/sys/kernel/version", (m_dir.Path() + "/porty/com1").c_str()), 0);
    MakeFrame();

    ClickTool(ID_TOOL_CONNECT);
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 5000ms));
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    const wxString plain = Message(MSG_CONNECT_FAILED);
    const wxString message = m_boxes.Dialogs()[0].message;
    EXPECT_TRUE(message.StartsWith(plain + "\n")) << message;
    EXPECT_TRUE(message.EndsWith(wxString::FromUTF8(PermissionHint()))) << message;
    EXPECT_TRUE(message.Contains("dialout"));
    EXPECT_EQ(m_boxes.Dialogs()[0].caption, wxString::FromUTF8(FindMessage(MSG_CONNECT_FAILED)->caption));

    // Without the refused port the next search gives the plain message.
    unlink((m_dir.Path() + "/porty/com1").c_str());
    ClickTool(ID_TOOL_CONNECT);
    ASSERT_TRUE(PumpUntil([this] { return m_boxes.Dialogs().size() == 2; }, 5000ms));
    EXPECT_EQ(m_boxes.Dialogs()[1].message, plain);
}
} // namespace
