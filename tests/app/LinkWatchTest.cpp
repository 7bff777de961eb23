/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/LinkWatchTest.cpp
// Purpose:     The link watched while the logger streams: an adapter pulled and put
//              back, silence, the tries to reconnect and what ends them
/////////////////////////////////////////////////////////////////////////////
#include <chrono>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/statusbr.h>

#include "app/LinkWatch.h"
#include "app/ProceduryOgolne.h"
#include "app/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/CComm.h"
#include "link/ObslugaUART.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LinkWatchTest : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    wxString Status(int field) const { return StatusBar(m_frame)->GetStatusText(field); }
    bool Reconnecting() const { return Status(STATUS_LINK).StartsWith(wxString::FromUTF8("ponowne łączenie…")); }

    /// Every record the logger sent is in the table, in order, once.
    void ExpectEveryRecordOnce()
    {
        const std::vector<std::vector<std::string>> sent = RecordsIn(TranscriptBytes(Logger().Transcript(), "TX"));
        const std::vector<std::vector<std::string>> rows = TableRows();
        ASSERT_LE(rows.size(), sent.size());
        // A record on the wire when the line went cannot arrive; every other one does.
        std::size_t at = 0;
        for (const auto& row : rows)
        {
            while (at < sent.size() && sent[at] != row)
                ++at;
            ASSERT_LT(at, sent.size()) << "row not sent, or out of order: " << row[0];
            ++at;
        }
        EXPECT_GE(rows.size() + 1, sent.size()) << "more than the record cut by the hang-up is missing";
    }
};

TEST_F(LinkWatchTest, PulledAdapterIsNoticedAtOnceAndTheStreamGoesOnAfterItsReturn)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "4", "--away", "3"}));
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 5; }, 10000ms));

    // The hang-up ends the link at once: the port is closed, no box, the tries begin.
    ASSERT_TRUE(PumpUntil([] { return linkState == LINK_LOST; }, 10000ms));
    const int before = measurementCount;
    EXPECT_EQ(portHandle, -1);
    EXPECT_FALSE(receiverRunning.load());
    EXPECT_TRUE(Reconnecting()) << Status(STATUS_LINK);
    EXPECT_TRUE(Status(STATUS_LAST_RECORD).StartsWith(wxString::FromUTF8("brak danych od "))) << Status(STATUS_LAST_RECORD);
    EXPECT_TRUE(m_boxes.Dialogs().empty());

    // Back: the connect conversation runs without a box and records follow the old rows.
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 20000ms)) << Logger().Transcript();
    EXPECT_EQ(linkState, LINK_ONLINE);
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    EXPECT_TRUE(Status(STATUS_LINK).StartsWith(wxString::FromUTF8("połączono: COM1"))) << Status(STATUS_LINK);
    EXPECT_TRUE(Status(STATUS_LAST_RECORD).StartsWith(wxString::FromUTF8("ostatni pomiar: "))) << Status(STATUS_LAST_RECORD);
    ExpectEveryRecordOnce();
}

TEST_F(LinkWatchTest, WithoutReconnectionAHangUpShowsNoResponseOnce)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "3", "--away", "60"}));
    Click(ReconnectCheck(m_frame));
    EXPECT_NE(ReadFile(std::string(ProgramOptionsPath().fn_str())).find("ponowne_laczenie=0"), std::string::npos);

    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 10000ms));
    PumpFor(2500ms);
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
    EXPECT_EQ(linkState, LINK_LOST);
    EXPECT_EQ(portHandle, -1);
    EXPECT_FALSE(Reconnecting()) << Status(STATUS_LINK);
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
}

TEST_F(LinkWatchTest, SilenceIsShownAndTheTriesGoOnUntilTheLoggerAnswersAgain)
{
    // One record a second: silence is 2 x 1 s + 5 s without one.
    ASSERT_TRUE(LoggerSession({"--mute-after", "4", "--mute-for", "12"}));
    const auto start = Clock::now();
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 2; }, 10000ms));
    ASSERT_TRUE(PumpUntil([this] { return Reconnecting(); }, 20000ms)) << Logger().Transcript();
    EXPECT_GE(Clock::now() - start, 9s) << "silence noticed too early";
    EXPECT_TRUE(Status(STATUS_LAST_RECORD).StartsWith(wxString::FromUTF8("brak danych od "))) << Status(STATUS_LAST_RECORD);
    const int before = measurementCount;

    // The tries that find a silent logger say so in the status bar, never in a box.
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 3; }, 30000ms)) << Logger().Transcript();
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    EXPECT_EQ(linkState, LINK_ONLINE);
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
    ExpectEveryRecordOnce();
}

TEST_F(LinkWatchTest, ALoggerBackInAnotherModeStopsTheTries)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2"}));
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 3; }, 10000ms));
    m_logger.reset();
    ASSERT_TRUE(PumpUntil([this] { return Reconnecting(); }, 10000ms));

    m_logger = std::make_unique<SimulatorProcess>(m_dir.Path(), 1, std::vector<std::string>{"--mode-trm4810"});
    ASSERT_TRUE(PumpUntil([this] { return !m_frame->Recording().Links().Trying(); }, 20000ms));
    EXPECT_TRUE(Status(STATUS_LINK).StartsWith(wxString::FromUTF8("ponowne łączenie przerwane: "))) << Status(STATUS_LINK);
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    PumpFor(2500ms);
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
}

TEST_F(LinkWatchTest, ToolSearchDuringTheTriesEndsThemAndSearchesAsTheUserAsked)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "2", "--away", "60"}));
    ASSERT_TRUE(PumpUntil([this] { return Reconnecting(); }, 10000ms));

    ClickTool(ID_TOOL_CONNECT);
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
    // No logger anywhere: the user's search ends with its own box.
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 60000ms));
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_CONNECT_FAILED)});
    PumpFor(2500ms);
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
    EXPECT_FALSE(Reconnecting()) << Status(STATUS_LINK);
}
} // namespace
