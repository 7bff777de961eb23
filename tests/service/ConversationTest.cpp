/////////////////////////////////////////////////////////////////////////////
// Name:        tests/service/ConversationTest.cpp
// Purpose:     How a service conversation ends: only by its last reply, the reply
//              watchdog or the end of the link, and never with records thrown away
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <functional>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "text/SafeFile.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "service/ServiceReplies.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

/// Commands of the connect conversation, the search's probe included.
constexpr int CONNECT_COMMANDS = 9;

class Conversation : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    bool Connect(std::vector<std::string> options)
    {
        options.insert(options.end(), {"--clock", "2026-12-14 14:05:09"});
        return LoggerSession(SessionOptions(options));
    }

    /// The commands received after the connect conversation.
    Strings AfterConnect() { return ReceivedSince(CONNECT_COMMANDS); }

    /// Every record the logger streamed so far is in the table, once, in order.
    void ExpectEveryStreamedRecordStored()
    {
        const std::vector<Strings> sent = RecordsIn(TranscriptBytes(Logger().Transcript(), "TX"));
        const std::vector<Strings> stored = TableRows();
        ASSERT_GE(sent.size(), stored.size());
        EXPECT_EQ(stored, std::vector<Strings>(sent.begin(), sent.begin() + static_cast<long>(stored.size())))
            << Logger().Transcript();
        // Only records still on the line may be missing from the table's end.
        EXPECT_LE(sent.size() - stored.size(), 1u);
    }
};

// ----------------------------------------------------------------------------
// a bound for every step
// ----------------------------------------------------------------------------

TEST_F(Conversation, StepSeeingOnlyWrongLinesInCommandModeGoesBackToStreaming)
{
    // The refresh's status read (command 11) is answered only after twelve unsolicited
    // lines, 300 ms apart: a logger that keeps talking, but not to the point.
    ASSERT_TRUE(Connect({"--extra-line-after", "10", "--extra-lines", "12", "--extra-line-gap-ms", "300"}));
    ClickTool(1001);
    ASSERT_TRUE(WaitQuiet(15000ms));
    EXPECT_EQ(AfterConnect(), (Strings{"+++", "ATS500>\r", "ATO\r"})) << Logger().Transcript();
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_TRUE(m_boxes.Dialogs().empty());
    const int before = measurementCount;
    EXPECT_TRUE(PumpUntil([before] { return measurementCount > before + 1; }, 5000ms)) << "streaming again";
}

TEST_F(Conversation, EscapeAnsweredOnlyWithWrongLinesDropsTheLink)
{
    // The refresh's "+++" (command 10) meets twelve unsolicited lines before its "OK".
    ASSERT_TRUE(Connect({"--extra-line-after", "9", "--extra-lines", "12", "--extra-line-gap-ms", "300"}));
    ClickTool(1001);
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 10000ms));
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
    EXPECT_EQ(m_boxes.Dialogs()[0].linkState, LINK_LOST);
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_EQ(receiveThread, nullptr);
    EXPECT_FALSE(ConversationRuns());
}

// ----------------------------------------------------------------------------
// the watchdog
// ----------------------------------------------------------------------------

TEST_F(Conversation, WatchdogDropsTheLinkBeforeItsBoxAndALateReplyChangesNothing)
{
    // A port that answers "+++" and nothing else unless the test writes.
    SilentPort port(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ClickTool(ID_TOOL_CONNECT);
    ASSERT_TRUE(PumpUntil([&port] { return port.Received().find("ATS500>\r") != std::string::npos; }, 5000ms));
    // The box stays open a while; the reply comes meanwhile, too late.
    m_boxes.Push({wxID_OK, {}, {}, 1500ms, {}});
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 5000ms)) << "no watchdog";
    port.Write("AT$S500< 1=0 2=0 3=0 4=1 5=0 6=0 7=0\r");
    PumpFor(2000ms);
    ASSERT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)}) << "one box per loss";
    EXPECT_EQ(m_boxes.Dialogs()[0].linkState, LINK_LOST) << "dropped before the box";
    EXPECT_EQ(port.Received().find("ATO"), std::string::npos) << "the late reply drew no answer";
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
}

// ----------------------------------------------------------------------------
// refused writes
// ----------------------------------------------------------------------------

TEST_F(Conversation, RefusedWritesPutTheSettingsBackAndSaySo)
{
    ASSERT_TRUE(Connect({"--refuse-writes"}));
    struct Case
    {
        const char* what;
        std::function<void()> click;
        std::string command; // the write's command, up to its values
        std::string boxes;   // the period boxes afterwards, joined by ":"
    };
    // Other refusals leave the period boxes alone (empty since the connection).
    const Case cases[] = {
        {"cycle start", [] { Click(startCheck); }, "ATS500= 1=1", "::"},
        {"button", [] { Click(startStopEnabledCheck); }, "ATS500= 1=0 2=0 3=0 4=0", "::"},
        {"clock", [] { Click(rtcAcceptButton); }, "AT$S230=", "::"},
        {"period",
         [] {
             hoursText->ChangeValue("0");
             minutesText->ChangeValue("0");
             secondsText->ChangeValue("7");
             Click(periodAcceptButton);
         },
         "ATS501=00:00:07", "00:00:01"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_boxes.Clear();
        const size_t before = Received().size();
        c.click();
        ASSERT_TRUE(WaitQuiet());
        const Strings sent = ReceivedSince(before);
        ASSERT_EQ(sent.size(), 3u) << Logger().Transcript();
        EXPECT_EQ(sent[0], "+++");
        EXPECT_EQ(sent[1].rfind(c.command, 0), 0u) << sent[1];
        EXPECT_EQ(sent[2], "ATO\r") << "the write's refusal ends command mode";
        EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_SETTING_REFUSED)});
        EXPECT_EQ(m_boxes.Dialogs()[0].linkState, LINK_ONLINE) << "said once the conversation is over";
        EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
        // The logger's own values stand on the page and in the program.
        EXPECT_EQ(statusFlags, STATUS_BUTTON_ACTIVE);
        EXPECT_FALSE(startCheck->GetValue());
        EXPECT_TRUE(startStopEnabledCheck->GetValue());
        EXPECT_TRUE(startCheck->IsEnabled());
        EXPECT_TRUE(startStopEnabledCheck->IsEnabled());
        EXPECT_EQ(periodSeconds, 1);
        EXPECT_EQ(hoursText->GetValue() + ":" + minutesText->GetValue() + ":" + secondsText->GetValue(), c.boxes)
            << "the logger's period, not the refused one";
    }
    // A period of no time at all is no period: refused before anything is sent.
    m_boxes.Clear();
    const size_t before = Received().size();
    hoursText->ChangeValue("0");
    minutesText->ChangeValue("0");
    secondsText->ChangeValue("0");
    Click(periodAcceptButton);
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_BAD_PARAMETER)});
    EXPECT_TRUE(ReceivedSince(before).empty());
}

TEST_F(Conversation, StartChecksAreOffWhileAWriteRunsAndShowTheLoggerAfterIt)
{
    ASSERT_TRUE(Connect({"--reply-delay-ms", "200"}));
    ASSERT_TRUE(startCheck->IsEnabled());
    Click(startCheck);
    EXPECT_FALSE(startCheck->IsEnabled());
    EXPECT_FALSE(startStopEnabledCheck->IsEnabled());
    ASSERT_TRUE(WaitQuiet());
    EXPECT_TRUE(startCheck->IsEnabled());
    EXPECT_TRUE(startCheck->GetValue());
    EXPECT_FALSE(startStopEnabledCheck->IsEnabled()) << "a cycle runs: no button, clock or period change";
    EXPECT_FALSE(periodAcceptButton->IsEnabled());
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_SETTINGS_CHANGED)});
}

TEST_F(Conversation, AWriteCutByTheLinksEndLeavesNoHoldOnTheStartChecks)
{
    // A period write (no cycle: both checks on when it began) ends with the link. The
    // next connection finds a cycle running, where only the start check is on, and a
    // refused stop puts back what that conversation found, not what the first one did.
    struct Way
    {
        const char* what;
        std::vector<std::string> options; // the first logger's
        bool load;                        // the load tool ends the write
    };
    const Way ways[] = {
        {"watchdog", {"--silent-after", "9"}, false},
        {"give-up", {"--extra-line-after", "9", "--extra-lines", "12", "--extra-line-gap-ms", "300"}, false},
        {"hang-up", {"--hangup-after", "9"}, false},
        // The "+++" meets unsolicited lines for seconds: the load comes meanwhile.
        {"load", {"--extra-line-after", "9", "--extra-lines", "12", "--extra-line-gap-ms", "300"}, true},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(Connect(way.options));
        ASSERT_TRUE(startCheck->IsEnabled());
        ASSERT_TRUE(startStopEnabledCheck->IsEnabled());
        hoursText->ChangeValue("0");
        minutesText->ChangeValue("0");
        secondsText->ChangeValue("7");
        Click(periodAcceptButton);
        ASSERT_FALSE(startStopEnabledCheck->IsEnabled()) << "held while the write runs";
        if (way.load)
        {
            ASSERT_TRUE(WriteFileReplacing(m_dir.File("plik.txt"), "N:1;T8=1C;\r\n"));
            m_boxes.PushId(wxID_YES);
            m_boxes.Push({wxID_OK, wxString(m_dir.Path()), "plik.txt", {}, {}});
            ClickTool(ID_TOOL_LOAD);
            ASSERT_EQ(CurrentLinkState(), LINK_NONE);
        }
        else
        {
            ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 15000ms));
            ASSERT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
        }
        ASSERT_FALSE(ConversationRuns());

        m_logger.reset();
        m_boxes.Clear();
        ASSERT_TRUE(Connect({"--status", "1001000", "--refuse-writes"}));
        ASSERT_TRUE(startCheck->IsEnabled());
        ASSERT_TRUE(startCheck->GetValue());
        ASSERT_FALSE(startStopEnabledCheck->IsEnabled());
        Click(startCheck);
        ASSERT_TRUE(WaitQuiet());
        EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_SETTING_REFUSED)});
        EXPECT_TRUE(startCheck->GetValue()) << "the cycle still runs";
        EXPECT_TRUE(startCheck->IsEnabled());
        EXPECT_FALSE(startStopEnabledCheck->IsEnabled()) << "no button change while a cycle runs";
        CloseSession();
    }
}

// ----------------------------------------------------------------------------
// what answers a write
// ----------------------------------------------------------------------------

TEST_F(Conversation, OnlyALineThatCameAfterTheWriteCanRefuseIt)
{
    // The test plays the logger: it answers "+++" with "OK" and `beforeCommand` in one
    // piece, so that those bytes are in when the write goes out, then the write with
    // `afterCommand`.
    struct Case
    {
        const char* what;
        std::string beforeCommand;
        std::string afterCommand;
        unsigned message;
    };
    const std::string record =
        "N:7 Time:14:05:16 T1=21.50C T2=21.60C T3=21.70C T4=21.80C T5=21.90C T6=22.00C T7=22.10C T8=22.20C\r";
    const Case cases[] = {
        {"a record, then OK", "", record + "OK\r", MSG_SETTINGS_CHANGED},
        {"the rest of a line begun before the write, then OK", "RTC AL", "ARM\rOK\r", MSG_SETTINGS_CHANGED},
        {"a whole line before the write, then OK", "RTC ALARM\r", "OK\r", MSG_SETTINGS_CHANGED},
        {"another line after the write", "", "RTC ALARM\r", MSG_SETTING_REFUSED},
        {"ERROR after the write", "", "ERROR\r", MSG_SETTING_REFUSED},
    };
    SilentPort port(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ASSERT_TRUE(ConnectToCommandMode(20000ms));
    port.AnswerProbes(false);
    size_t seen = port.Received().size();
    // Waits for the command to come after what was seen so far, then answers it.
    auto answer = [&port, &seen](const std::string& command, const std::string& reply) {
        size_t at = std::string::npos;
        const bool came = PumpUntil(
            [&] {
                at = port.Received().find(command, seen);
                return at != std::string::npos;
            },
            5000ms);
        if (!came)
            return testing::AssertionFailure() << "no " << command << " after " << port.Received().substr(seen);
        seen = at + command.size();
        port.Write(reply);
        return testing::AssertionSuccess();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_boxes.Clear();
        SetLinkStateForTest(LINK_ONLINE);
        hoursText->ChangeValue("0");
        minutesText->ChangeValue("0");
        secondsText->ChangeValue("7");
        // As a connect's status read with no cycle running leaves it: no connect ran here.
        periodAcceptButton->Enable();
        Click(periodAcceptButton);
        ASSERT_TRUE(answer("+++", "OK\r" + c.beforeCommand));
        ASSERT_TRUE(answer("ATS501=00:00:07\r", c.afterCommand));
        ASSERT_TRUE(answer("ATO\r", "OK\r"));
        ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 5000ms));
        EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(c.message)});
        EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
        EXPECT_TRUE(ConversationIdle());
        // An "OK" that comes after the refusal finds no conversation to answer.
        PumpFor(100ms);
    }
}

// ----------------------------------------------------------------------------
// records in flight
// ----------------------------------------------------------------------------

TEST_F(Conversation, RecordOnTheLineWhenEscapeGoesOutIsStoredInOrder)
{
    // At 9,600 bit/s a record is on the wire half the time; the logger finishes it before
    // it answers "+++".
    ASSERT_TRUE(LoggerSession(
        SessionOptions({"--free-run", "--period", "0.2", "--first-record", "2", "--clock", "2026-12-14 14:05:09"})
            .Rate(3)));
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        // Clicks at every phase of the logger's schedule of records.
        PumpFor(std::chrono::milliseconds(i * 17 % 200));
        ClickTool(1001);
        ASSERT_TRUE(WaitQuiet(15000ms)) << Logger().Transcript();
        ASSERT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    }
    const int count = measurementCount;
    ASSERT_TRUE(PumpUntil([count] { return measurementCount > count + 1; }, 5000ms));
    ASSERT_TRUE(WaitQuiet());
    ExpectEveryStreamedRecordStored();
    // A record was on the line at some escape (the simulator's transcript shows its tail
    // between "+++" and "OK"), or the test proved nothing.
    EXPECT_GE(RecordTailsAfterEscapes(Logger().Transcript()), 1);
}
} // namespace
