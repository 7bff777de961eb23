/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/LinkTest.cpp
// Purpose:     The serial link end to end: a real frame, real timers, the receive
//              thread and pseudo-terminals with the logger simulator behind them
/////////////////////////////////////////////////////////////////////////////

#include <cstring>
#include <fstream>
#include <memory>

#include <wx/textctrl.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/CComm.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LinkFixture : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    bool WaitOnline(std::chrono::milliseconds timeout = 20000ms)
    {
        return PumpUntil([] { return CurrentLinkState() == LINK_ONLINE && portOpen.load(); }, timeout);
    }

    /// Connects, and ends the connect conversation that the search starts once its "+++"
    /// has been answered: these tests drive the link themselves and want the logger in
    /// command mode on a quiet line.
    bool ConnectLinkOnly(std::chrono::milliseconds timeout = 20000ms)
    {
        return ConnectToCommandMode(timeout);
    }

    /// Sends one command the way the service conversations do, and waits for the
    /// reply line (or gives up after the timeout).
    std::string Exchange(const char* command, std::chrono::milliseconds timeout)
    {
        serviceLine[0] = 0;
        EXPECT_TRUE(SendCommandAs(LINK_SERVICE, command));
        PumpUntil([] { return serviceLine[0] != 0 || CurrentLinkState() == LINK_LOST; }, timeout);
        return serviceLine;
    }

    void ExpectDroppedWithNoResponse()
    {
        EXPECT_EQ(CurrentLinkState(), LINK_LOST);
        EXPECT_EQ(portNumber, 1);
        EXPECT_EQ(baudIndex, BAUD_INDEX_NONE);
        EXPECT_FALSE(portOpen.load());
        ASSERT_FALSE(m_boxes.Dialogs().empty());
        EXPECT_EQ(m_boxes.Dialogs().back().message, Message(MSG_NO_RESPONSE));
        EXPECT_TRUE(deviceNumberText->GetValue().empty());
        // Reaped before the link counts as lost, not merely asked to end.
        EXPECT_EQ(receiveThread, nullptr) << "receive thread not reaped";
        EXPECT_FALSE(receiverRunning.load()) << "receive thread still runs";
        EXPECT_EQ(portHandle, -1) << "port left open";
    }
};

// ----------------------------------------------------------------------------
// search
// ----------------------------------------------------------------------------

using LinkSearch = LinkFixture;

TEST_F(LinkSearch, ScansPortsInOrderAndGoesOnLineOnCom3)
{
    SilentPort com1(m_dir.Path(), 1), com2(m_dir.Path(), 2);
    SimulatorProcess com3(m_dir.Path(), 3);
    MakeFrame();

    ClickTool(ID_TOOL_CONNECT);
    ASSERT_TRUE(WaitOnline()) << com3.Transcript();
    EXPECT_EQ(portText->GetValue(), "3");
    EXPECT_EQ(baudText->GetValue(), "115200");
    EXPECT_EQ(portNumber, 3);
    EXPECT_EQ(baudIndex, 7);
    EXPECT_TRUE(m_boxes.Dialogs().empty());

    // The stored (default) port and rate first, then the scan from COM1 at 115200.
    std::vector<SilentPort::Probe> probes = com1.Probes();
    const std::vector<SilentPort::Probe> more = com2.Probes();
    probes.insert(probes.end(), more.begin(), more.end());
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].com, 1);
    EXPECT_EQ(probes[0].rate, 1200u);
    EXPECT_EQ(probes[1].com, 1);
    EXPECT_EQ(probes[1].rate, 115200u);
    EXPECT_EQ(probes[2].com, 2);
    EXPECT_EQ(probes[2].rate, 115200u);
    EXPECT_LT(probes[1].when, probes[2].when);
    const std::vector<std::string> received = com3.ReceivedLines();
    ASSERT_FALSE(received.empty());
    EXPECT_NE(received[0].find("115200 RX \"+++\""), std::string::npos) << received[0];
}

TEST_F(LinkSearch, StoredPortAndRateAreProbedFirst)
{
    SimulatorProcess com5(m_dir.Path(), 5, {"--rate", "9600"});
    WriteSettings(5, 3);
    MakeFrame();

    // One step, one probe: found before the handler returns; the connect conversation
    // begins once the receive thread has the port.
    ClickTool(ID_TOOL_CONNECT);
    EXPECT_FALSE(searchTimer->IsRunning());
    EXPECT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_SERVICE; }, 3000ms));
    EXPECT_EQ(baudText->GetValue(), "9600");
    const std::vector<std::string> received = com5.ReceivedLines();
    ASSERT_GE(received.size(), 1u);
    EXPECT_NE(received[0].find("9600 RX \"+++\""), std::string::npos) << received[0];
}

TEST_F(LinkSearch, ProbeAnswerMustStartWithOkInsideTheWindow)
{
    struct Case
    {
        const char* name;
        int baud;
        std::vector<std::string> options;
        bool found;
    };
    const Case cases[] = {
        {"line feed before OK", 7, {"--lf-before-ok"}, false},
        {"OK after 1.2 s at 1200 bit/s", 0, {"--rate", "1200", "--reply-delay-ms", "1200"}, false},
        {"OK after 0.9 s at 1200 bit/s", 0, {"--rate", "1200", "--reply-delay-ms", "900"}, true},
    };
    MakeFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimulatorProcess com1(m_dir.Path(), 1, c.options);
        SetLinkStateForTest(LINK_NONE);
        portNumber = 1;
        baudIndex = c.baud;
        ClickTool(ID_TOOL_CONNECT);
        // Found: no next search step waits, and the connect conversation sends its "+++"
        // once the receive thread has the port.
        EXPECT_EQ(searchTimer->IsRunning(), !c.found);
        if (c.found)
        {
            EXPECT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_SERVICE; }, 3000ms));
        }
        Timery().StopSearchTimer();
        EXPECT_TRUE(ObslugaUART().StopReceiver());
        SetLinkStateForTest(LINK_NONE);
    }
}

TEST_F(LinkSearch, NoPortAtAllGivesUp)
{
    mkdir((m_dir.Path() + "/porty").c_str(), 0755);
    MakeFrame();
    ClickTool(ID_TOOL_CONNECT);
    EXPECT_EQ(CurrentLinkState(), LINK_SEARCH);
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 5000ms));
    EXPECT_EQ(portNumber, 1);
    EXPECT_EQ(baudIndex, BAUD_INDEX_NONE);
    ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_EQ(m_boxes.Dialogs()[0].message, Message(MSG_CONNECT_FAILED));
    EXPECT_FALSE(searchTimer->IsRunning());
}

TEST_F(LinkSearch, PortHeldByAnotherProcessIsSkipped)
{
    SimulatorProcess com1(m_dir.Path(), 1), com2(m_dir.Path(), 2);
    PortHolder holder(m_dir.Path() + "/porty/com1");
    MakeFrame();
    ClickTool(ID_TOOL_CONNECT);
    ASSERT_TRUE(WaitOnline()) << com2.Transcript();
    EXPECT_EQ(portNumber, 2);
    EXPECT_TRUE(com1.ReceivedLines().empty());
}

// ----------------------------------------------------------------------------
// watchdog and transfer
// ----------------------------------------------------------------------------

using LinkWatchdog = LinkFixture;

TEST_F(LinkWatchdog, SilenceDropsTheLinkAndEndsTheThread)
{
    // The probe and the "+++" are answered; everything after them meets silence.
    SimulatorProcess com1(m_dir.Path(), 1, {"--silent-after", "2"});
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(ConnectLinkOnly());
    deviceNumberText->ChangeValue("LKT4-0042");

    const auto sent = Clock::now();
    Exchange("ATS500>\r", 5000ms);
    const auto waited = Clock::now() - sent;
    ExpectDroppedWithNoResponse();
    EXPECT_GE(waited, 1500ms); // 1510 ms for a short command at 115200 bit/s
    EXPECT_EQ(portText->GetValue(), "1");
    EXPECT_EQ(baudText->GetValue(), "115200");

    // With the thread gone a command is refused instead of waiting for ever.
    m_boxes.Clear();
    EXPECT_FALSE(SendCommandAs(LINK_SERVICE, "+++"));
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_EQ(m_boxes.Dialogs().size(), 1u);
    EXPECT_FALSE(ConversationRuns());
}

TEST_F(LinkWatchdog, TricklingReplyKeepsTheLink)
{
    SimulatorProcess com1(m_dir.Path(), 1, {"--trickle-ms", "450"});
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(ConnectLinkOnly());

    // Ten bytes, one every 450 ms: 4.5 s in all, far beyond the first 1510 ms.
    EXPECT_EQ(Exchange("AT/V\r", 8000ms), "AT/V<2.06");
    EXPECT_EQ(CurrentLinkState(), LINK_SERVICE);
    EXPECT_TRUE(portOpen.load());
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}

TEST_F(LinkWatchdog, HangUpWhileOnLine)
{
    SimulatorProcess com1(m_dir.Path(), 1, {"--hangup-after", "2"});
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(ConnectLinkOnly());

    // The next command makes the simulator close the line; nothing hangs, nothing
    // spins, and the watchdog reports the silence.
    Exchange("ATS500>\r", 5000ms);
    ExpectDroppedWithNoResponse();
}

TEST_F(LinkWatchdog, EndlessBytesWithoutALineEndEndTheStepAsNoReply)
{
    // Bytes keep the watchdog waiting for a reply that trickles in, but a line that has
    // outgrown any reply answers nothing: the step's 3 s bound holds for it too. The
    // babble fills the ring over and over meanwhile.
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    for (const uint8_t state : {LINK_SERVICE, LINK_FILE})
    {
        SCOPED_TRACE(state == LINK_SERVICE ? "service step" : "file step");
        m_boxes.Clear();
        ASSERT_TRUE(ConnectLinkOnly());
        serviceLine[0] = fileLine[0] = 0;
        ASSERT_TRUE(SendCommandAs(state, "AT/V\r"));
        ASSERT_TRUE(PumpUntil([&com1] { return com1.Received().find("AT/V\r") != std::string::npos; }, 3000ms));
        const auto sent = Clock::now();
        com1.Babble(true);
        const bool ended = PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 9000ms);
        const auto waited = Clock::now() - sent;
        com1.Babble(false);
        ASSERT_TRUE(ended) << "the babble kept the step waiting";
        EXPECT_GE(waited, std::chrono::milliseconds(STEP_GIVE_UP_MS));
        ExpectDroppedWithNoResponse();
        EXPECT_EQ(m_boxes.Dialogs().size(), 1u);
        EXPECT_EQ(state == LINK_SERVICE ? serviceLine[0] : fileLine[0], 0) << "babble taken for a reply";
    }
}

TEST_F(LinkWatchdog, OverlongLineAndNulBytesDoNotOverrun)
{
    SilentPort com1(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(ConnectLinkOnly());

    // A line with a NUL inside is cut there, and nothing else happens.
    serviceLine[0] = 0;
    ASSERT_TRUE(SendCommandAs(LINK_SERVICE, "AT/N\r"));
    // A logger answers what it has read: bytes from before the command are no reply.
    ASSERT_TRUE(PumpUntil([&com1] { return com1.Received().find("AT/N\r") != std::string::npos; }, 3000ms));
    com1.Write(std::string("AT/N<4", 6) + std::string(1, '\0') + "2\r");
    ASSERT_TRUE(PumpUntil([] { return serviceLine[0] != 0; }, 3000ms));
    EXPECT_STREQ(serviceLine, "AT/N<4");

    // 5,000 bytes without a line end: the ring fills, nothing is overwritten, and the
    // watchdog ends the wait.
    serviceLine[0] = 0;
    ASSERT_TRUE(SendCommandAs(LINK_SERVICE, "AT/N\r"));
    com1.Write(std::string(5000, 'A'));
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 6000ms));
    EXPECT_EQ(serviceLine[0], 0);
    ExpectDroppedWithNoResponse();
}
} // namespace
