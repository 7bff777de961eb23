/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/LinkGarbageTest.cpp
// Purpose:     A megabyte of random bytes from the logger while on line and in the
//              middle of a service and a file conversation: a real frame, its timers
//              and receive thread, the simulator on a pty
/////////////////////////////////////////////////////////////////////////////

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include "app/ProceduryOgolne.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/RecordParser.h"
#include "service/ServiceReplies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Rows = std::vector<std::vector<wxString>>;

constexpr long BURST = 1 << 20;
/// Commands of the connect conversation, the probe included; a refresh adds eight.
constexpr int CONNECT_COMMANDS = 9;
constexpr int REFRESH_COMMANDS = 8;

bool ConversationOver()
{
    return !ConversationRuns();
}

bool Idle()
{
    return CurrentLinkState() == LINK_ONLINE && ConversationOver();
}

/// Bytes the simulator sent, counted from its transcript ("TX" lines, escapes undone).
size_t SentBytes(const std::string& transcript)
{
    size_t count = 0;
    std::istringstream log(transcript);
    for (std::string line; std::getline(log, line);)
    {
        if (line.find(" TX \"") == std::string::npos)
            continue;
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        for (size_t i = open + 1; i < close; ++i, ++count)
            if (line[i] == '\\')
                i += line[i + 1] == 'x' ? 3 : 1;
    }
    return count;
}

class LinkGarbage : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    /// The logger on COM1 with a burst after its reply to command `after`; the program
    /// connected and a few records in the table.
    void Connect(int after)
    {
        ASSERT_TRUE(LoggerSession({"--clock", "2026-12-14 14:05:09", "--period", "0.3", "--files", "3", "--seed", "7",
                                   "--garbage-burst", std::to_string(BURST), "--garbage-burst-after",
                                   std::to_string(after)}));
        ASSERT_TRUE(PumpUntil([] { return measurementCount >= 3; }, 20000ms));
        m_before = StoredRows();
    }

    static Rows StoredRows()
    {
        Rows rows;
        for (int row = 0; row < measurementCount; ++row)
        {
            std::vector<wxString> cells;
            for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
                cells.push_back(measurementGrid->GetCellValue(row, col));
            rows.push_back(cells);
        }
        return rows;
    }

    /// Every row stored before the garbage is still there, unchanged.
    void ExpectRowsKept()
    {
        ASSERT_GE(measurementCount, static_cast<int>(m_before.size()));
        const Rows now = StoredRows();
        for (size_t row = 0; row < m_before.size(); ++row)
            EXPECT_EQ(now[row], m_before[row]) << "row " << row;
    }

    /// The whole burst went out to the program: it kept reading all along. (The transcript
    /// writes a line once the line has gone quiet, and is long: looked at now and then.)
    void ExpectBurstSent()
    {
        size_t sent = 0;
        for (int i = 0; i < 180 && sent <= static_cast<size_t>(BURST); ++i)
        {
            PumpFor(500ms);
            sent = SentBytes(Logger().Transcript());
        }
        EXPECT_GT(sent, static_cast<size_t>(BURST));
    }

    /// The conversation under way either ends (the link recovers) or the link drops with
    /// the no-response message; neither takes long, and nothing else is shown.
    /// True when the link recovered.
    bool ExpectRecoveredOrDropped()
    {
        const bool settled = PumpUntil(
            [this] { return (ConversationOver() && CurrentLinkState() == LINK_ONLINE) || !m_boxes.Dialogs().empty(); }, 90000ms);
        EXPECT_TRUE(settled) << "hangs: state " << int(CurrentLinkState()) << ", step " << int(commandCursor);
        if (!settled)
            return false;
        if (m_boxes.Dialogs().empty())
        {
            std::cout << "recovered" << std::endl;
            return true;
        }
        PumpFor(500ms);
        std::cout << "dropped after " << SentBytes(Logger().Transcript()) << " bytes" << std::endl;
        EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
        EXPECT_EQ(CurrentLinkState(), LINK_LOST);
        EXPECT_TRUE(ConversationOver());
        EXPECT_TRUE(PumpUntil([] { return !receiverRunning.load(); }, 2000ms));
        return false;
    }

    /// The stream has resumed: records arrive again after the garbage.
    void ExpectStreamResumes()
    {
        const int count = measurementCount;
        EXPECT_TRUE(PumpUntil([count] { return measurementCount >= count + 3; }, 60000ms))
            << "no records after the garbage";
    }

    /// A dropped link comes back with the connect tool.
    void ExpectReconnects()
    {
        m_boxes.Clear();
        ClickTool(1000);
        EXPECT_TRUE(WaitConnected(60000ms));
        EXPECT_TRUE(m_boxes.Dialogs().empty());
    }

    void RefreshFiles()
    {
        ClickTab(3);
        ASSERT_TRUE(refreshFilesButton->IsEnabled());
        Click(refreshFilesButton);
        EXPECT_EQ(CurrentLinkState(), LINK_FILE);
    }

    Rows m_before;
};

TEST_F(LinkGarbage, WhileOnLineTheStreamRecoversAndNoRowIsLost)
{
    // The burst follows the "OK" to the refresh's last "ATO": the program is on line.
    Connect(CONNECT_COMMANDS + REFRESH_COMMANDS);
    ClickTool(1001);
    ASSERT_TRUE(PumpUntil(Idle, 20000ms));
    ExpectStreamResumes();
    ExpectBurstSent();
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    ExpectRowsKept();
}

TEST_F(LinkGarbage, InAServiceConversationItEndsOrDropsWithNoResponse)
{
    // The burst follows the "OK" to the refresh's "+++": the status read waits behind it.
    Connect(CONNECT_COMMANDS + 1);
    ClickTool(1001);
    const bool recovered = ExpectRecoveredOrDropped();
    if (recovered)
        ExpectBurstSent();
    ExpectRowsKept();
    if (recovered)
    {
        ExpectStreamResumes();
        // The next conversation is a clean one.
        ClickTool(1001);
        EXPECT_TRUE(PumpUntil(Idle, 20000ms));
        EXPECT_TRUE(m_boxes.Dialogs().empty());
        EXPECT_EQ(rtcDateText->GetValue(), "2026-12-14");
    }
    else
        ExpectReconnects();
    ExpectRowsKept();
}

TEST_F(LinkGarbage, InTheCardListItEndsOrDropsWithNoResponse)
{
    // The burst follows the first entry of the list.
    Connect(CONNECT_COMMANDS + 1);
    RefreshFiles();
    const bool recovered = ExpectRecoveredOrDropped();
    if (recovered)
        ExpectBurstSent();
    EXPECT_EQ(fileGrid->GetCellValue(0, 0), "P0000001.TXT");
    ExpectRowsKept();
    if (recovered)
    {
        // Every line the program took for an entry was acknowledged: the logger answers
        // the last of those, then streams again, and a new list works.
        ExpectStreamResumes();
        // Right after a live record, so that none is on the wire with the command.
        const int count = measurementCount;
        ASSERT_TRUE(PumpUntil([count] { return measurementCount > count; }, 5000ms));
        RefreshFiles();
        EXPECT_TRUE(PumpUntil(Idle, 20000ms));
        // Bytes of the burst still on their way, and answers to the acknowledgements that
        // garbage lines drew, can mix with this list's lines (the protocol has no framing),
        // so only its end is certain: it ends, with every file or more in it.
        EXPECT_GE(fileCount, 3);
        EXPECT_TRUE(m_boxes.Dialogs().empty());
    }
    else
        ExpectReconnects();
    ExpectRowsKept();
}
TEST_F(LinkGarbage, LineLongerThanTheRingInAConversationIsDroppedAndTheReplyStillTaken)
{
    // A port that answers every "+++" with "OK" and nothing else unless the test writes.
    SilentPort port(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ClickTool(1000);
    ASSERT_TRUE(PumpUntil([&port] { return port.Received().find("ATS500>\r") != std::string::npos; }, 5000ms))
        << "status read sent";
    // Two rings' worth of noise without a line end, then the status reply: more than the
    // pseudo-terminal holds, so it is written while the program reads.
    std::thread writer(
        [&port] { port.Write(std::string(2 * RX_RING_SIZE + 100, 'x') + "AT$S500< 1=0 2=0 3=0 4=1 5=0 6=0 7=1\r"); });
    const bool taken = PumpUntil([] { return commandCursor > 3; }, 10000ms);
    writer.join();
    ASSERT_TRUE(taken) << "the reply was never taken";
    EXPECT_EQ(statusFlags, STATUS_BUTTON_ACTIVE | STATUS_CYCLES_SKIPPED);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
}
} // namespace
