/////////////////////////////////////////////////////////////////////////////
// Name:        tests/service/ServiceTest.cpp
// Purpose:     The service conversations and the control page, end to end: a real
//              frame, its timers and receive thread, the logger simulator on a pty
/////////////////////////////////////////////////////////////////////////////

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/ProceduryOgolne.h"
#include "app/Timery.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "service/TrybSerwisowy.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SimulatedPorts.h"

namespace
{
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

bool ConversationOver()
{
    return !ConversationRuns();
}

class ServiceFixture : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    /// The logger on COM1 with its clock set, and the program connected to it: the search
    /// finds it at once and runs the connect conversation.
    bool Connect(SessionOptions options = {})
    {
        options.simulator.insert(options.simulator.end(), {"--clock", "2026-12-14 14:05:09"});
        return LoggerSession(options);
    }

    std::vector<wxString> Messages() const { return m_boxes.Messages(); }

    /// Each command went out only after the reply to the one before it had come.
    void ExpectOneCommandAtATime()
    {
        std::istringstream log(Logger().Transcript());
        bool awaiting = false;
        for (std::string line; std::getline(log, line);)
        {
            if (line.find(" RX ") != std::string::npos)
            {
                EXPECT_FALSE(awaiting) << "sent before the reply came: " << line;
                awaiting = true;
            }
            else if (line.find(" TX ") != std::string::npos && QuotedBytes(line).rfind("N:", 0) != 0)
                awaiting = false;
            else if (line.find("port closed") != std::string::npos)
                awaiting = false;
        }
    }

    static void ExpectSettingControls(bool enabled)
    {
        for (wxWindow* control : std::initializer_list<wxWindow*>{rtcAcceptButton, startStopEnabledCheck, hoursText,
                                                                  minutesText, secondsText, periodAcceptButton})
            EXPECT_EQ(control->IsEnabled(), enabled) << control->GetName();
    }
};

const Strings CONNECT = {"+++", "+++", "ATS500>\r", "ATO\r", "+++", "ATS501>\r", "AT/N\r", "AT/V\r", "ATO\r"};

// ----------------------------------------------------------------------------
// connect
// ----------------------------------------------------------------------------

using ServiceConnect = ServiceFixture;

// Connects, waits for silence, then checks four things: the exact commands in order, that none
// overlapped, the script the connect built, and the page filled from the replies.
TEST_F(ServiceConnect, ReadsStatusPeriodAndIdentityAndEnablesThePage)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitQuiet());
    // The first "+++" belongs to the search; the rest is escape, status read, back online, then
    // escape, period read, identity and version reads, back online.
    EXPECT_EQ(Received(), CONNECT) << Logger().Transcript();
    ExpectOneCommandAtATime();
    // The codes are compared as given. Because the elements are uint8_t, sizeof expected is their
    // count, 19, so only that many bytes of commandSequence are compared.
    const uint8_t expected[] = {0, 1, 6, 7, 2, 3, 8, 0, 1, 11, 12, 28, 29, 30, 31, 13, 2, 3, 127};
    EXPECT_EQ(std::vector<uint8_t>(commandSequence, commandSequence + sizeof expected),
              std::vector<uint8_t>(expected, expected + sizeof expected));
    // The cursor rests on index 18, the last of the 19 codes, once the script has run to its end.
    EXPECT_EQ(commandCursor, 18);

    EXPECT_EQ(portText->GetValue(), "1");
    EXPECT_EQ(baudText->GetValue(), "115200");
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
    EXPECT_EQ(versionText->GetValue(), "2.06");
    // 8 is bit 3 alone. Bit 3 is the START/STOP button bit, which is why startStopEnabledCheck is
    // ticked; bit 0 is clear, which is why startCheck is not.
    EXPECT_EQ(statusFlags, 8);
    EXPECT_TRUE(startCheck->IsEnabled());
    EXPECT_FALSE(startCheck->GetValue());
    EXPECT_TRUE(startStopEnabledCheck->GetValue());
    ExpectSettingControls(true);
    // The period is read but shown only by a refresh.
    EXPECT_EQ(periodSeconds, 1);
    EXPECT_TRUE(hoursText->IsEmpty());
    EXPECT_EQ(progressGauge->GetValue(), 0);
    // Once the conversation has ended, no reply is awaited, so the reply timer must be stopped.
    EXPECT_FALSE(replyTimer->IsRunning());

    // Tool 1000 on line reads the device again: the page is cleared first, then filled.
    deviceNumberText->ChangeValue("stale");
    ClickTool(1000);
    // Checked straight after the click, before any pumping: the clearing happens at once, not when
    // a reply comes.
    EXPECT_TRUE(deviceNumberText->IsEmpty());
    EXPECT_FALSE(startCheck->IsEnabled());
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
    // A reconnect on a live link needs no search, so it sends the connect commands without the
    // leading probe.
    EXPECT_EQ(ReceivedSince(CONNECT.size()), Strings(CONNECT.begin() + 1, CONNECT.end()));
}

TEST_F(ServiceConnect, WrongModeOrRegistrationStopsAfterTheStatus)
{
    struct Case
    {
        const char* option;
        unsigned message;
    };
    // Each case runs its own session: a simulator option that puts the logger in a state that
    // forbids service, and the box that state must raise.
    for (const Case& c : {Case{"--mode-trm4810", MSG_TRM4810_MODE}, Case{"--registering", MSG_REGISTRATION_RUNNING}})
    {
        SCOPED_TRACE(c.option);
        // The result is not asserted, because this session ends in a message box instead of a full
        // connect.
        Connect(SessionOptions({c.option}).ClickOnly());
        ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 5000ms));
        ASSERT_TRUE(WaitQuiet());
        // A short extra pump after quiet, so that a second box would have time to appear and fail
        // the single-box check below.
        PumpFor(300ms);
        EXPECT_EQ(Messages(), std::vector<wxString>{Message(c.message)});
        EXPECT_EQ(Received(), Strings(CONNECT.begin(), CONNECT.begin() + 4)) << "no identity read, nothing more";
        // The status reply was answered, so the link is up; only the identity and settings stay
        // unread.
        EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
        EXPECT_TRUE(deviceNumberText->IsEmpty());
        EXPECT_FALSE(startCheck->IsEnabled());
        ExpectSettingControls(false);

        // The script is at its end: tool 1000 can read the device again.
        m_boxes.Clear();
        ClickTool(1000);
        ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 5000ms));
        ASSERT_TRUE(WaitQuiet());
        EXPECT_EQ(Messages(), std::vector<wxString>{Message(c.message)});
        // The reconnect stops at the same point: escape, status read, back online, three commands
        // after the four already seen.
        EXPECT_EQ(ReceivedSince(4), Strings(CONNECT.begin() + 1, CONNECT.begin() + 4));

        // Closing the session lets the next case start a new logger from scratch.
        CloseSession();
    }
}

TEST_F(ServiceConnect, UnsolicitedLinesAreWaitedThrough)
{
    struct Case
    {
        const char* after;
        const char* text;
    };
    // Before the "OK" to "+++", and before the status reply (a tag of another register).
    for (const Case& c : {Case{"1", "RTC ALARM"}, Case{"2", "AT$S504< 17"}, Case{"3", "AT$S501< 99:99:99"}})
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Connect({"--extra-line-after", c.after, "--extra-line-text", c.text}));
        ASSERT_TRUE(WaitQuiet());
        EXPECT_EQ(Received(), CONNECT);
        EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
        EXPECT_EQ(statusFlags, 8);
        // A stray line tagged with another register must not be taken as the measurement number;
        // it keeps its initial 0.
        EXPECT_EQ(measurementNumber, 0);
        CloseSession();
    }
}

TEST_F(ServiceConnect, IdentityShowsUtf8AsItIsAndOtherBytesAsCp1250)
{
    struct Case
    {
        const char* sent;
        const char* shown; // UTF-8
    };
    // A Polish device's own code page, and UTF-8: both show the same letters.
    for (const Case& c : {Case{"LKT4-\xA3\xF3\xB9", "LKT4-Łóą"}, Case{"LKT4-\xC5\x81\xC3\xB3\xC4\x85", "LKT4-Łóą"}})
    {
        SCOPED_TRACE(c.sent);
        ASSERT_TRUE(Connect({"--number", c.sent}));
        ASSERT_TRUE(WaitQuiet());
        EXPECT_EQ(deviceNumberText->GetValue(), wxString::FromUTF8(c.shown));
        // Only the shown text is converted; the stored value compares equal to the raw bytes the
        // simulator sent.
        EXPECT_EQ(deviceNumberValue, c.sent); // the value keeps the bytes as sent
        CloseSession();
    }
}

TEST_F(ServiceConnect, EscapeMeetingARecordInFlightStillConnects)
{
    // Records back to back on the logger's own schedule, from 5 s after its start: the
    // first connection comes before them, every later escape meets a record half sent.
    // Every third record is malformed (a key missing, or "T8=" without "C").
    ASSERT_TRUE(Connect({"--free-run", "--period", "0.01", "--first-record", "5", "--malformed-every", "3"}));
    // Waits until more than five records are stored, so the stream is running before any escape is
    // sent.
    ASSERT_TRUE(PumpUntil([] { return measurementCount > 5; }, 8000ms)) << "records flow";
    // Three reconnects, so that at least one escape lands while a record is half sent.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ClickTool(1000);
        ASSERT_TRUE(WaitQuiet()) << Logger().Transcript();
        EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
        EXPECT_EQ(versionText->GetValue(), "2.06");
        EXPECT_TRUE(startCheck->IsEnabled());
    }
    // Neither the cut records nor the malformed ones may raise any box.
    EXPECT_TRUE(Messages().empty());

    // The simulator's own log shows a record's tail between an escape and its "OK".
    EXPECT_GE(RecordTailsAfterEscapes(Logger().Transcript()), 1) << Logger().Transcript();
}

// ----------------------------------------------------------------------------
// refresh
// ----------------------------------------------------------------------------

using ServiceRefresh = ServiceFixture;

TEST_F(ServiceRefresh, WithoutACycleReadsPeriodAndClock)
{
    ASSERT_TRUE(Connect());
    // The refresh disables the start box and the setting controls at the click, while its
    // conversation runs.
    ClickTool(1001);
    EXPECT_FALSE(startCheck->IsEnabled());
    ExpectSettingControls(false);
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(ReceivedSince(CONNECT.size()),
              (Strings{"+++", "ATS500>\r", "ATO\r", "+++", "ATS501>\r", "ATS230>\r", "ATS231>\r", "ATO\r"}));
    EXPECT_EQ(hoursText->GetValue(), "00");
    EXPECT_EQ(minutesText->GetValue(), "00");
    // A period of 1 s read at connect is shown split into two-digit boxes: 00, 00, 01.
    EXPECT_EQ(secondsText->GetValue(), "01");
    EXPECT_EQ(rtcDateText->GetValue(), "2026-12-14");
    EXPECT_TRUE(rtcTimeText->GetValue().StartsWith("14:0")) << rtcTimeText->GetValue();
    EXPECT_EQ(rtcWeekdayText->GetValue(), wxString::FromUTF8("PONIEDZIAŁEK"));
    EXPECT_TRUE(startCheck->IsEnabled());
    EXPECT_FALSE(startCheck->GetValue());
    ExpectSettingControls(true);
    // With no cycle running, the status box stays empty.
    EXPECT_TRUE(statusText->IsEmpty());
    EXPECT_TRUE(Messages().empty());

    // Typed period values stay; the boxes are filled only when the hours box is empty.
    hoursText->ChangeValue("5");
    ClickTool(1001);
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(hoursText->GetValue(), "5");
}

TEST_F(ServiceRefresh, WithACycleReadsItsStartNumberAndFileOnce)
{
    ASSERT_TRUE(Connect({"--status", "1001000", "--error-items", "5,6"}));
    // The status given to the simulator marks a cycle as running. The start box is ticked and the
    // setting controls are locked from the connect on.
    EXPECT_TRUE(startCheck->IsEnabled());
    EXPECT_TRUE(startCheck->GetValue());
    ExpectSettingControls(false);

    ClickTool(1001);
    ASSERT_TRUE(WaitQuiet());
    // With a cycle running, the refresh also reads three registers before the clock, and one more
    // after it.
    EXPECT_EQ(ReceivedSince(CONNECT.size()),
              (Strings{"+++", "ATS500>\r", "ATO\r", "+++", "ATS501>\r", "ATS502>\r", "ATS503>\r", "ATS504>\r",
                       "ATS230>\r", "ATS231>\r", "ATS505>\r", "ATO\r"}));
    // The longest script: its end marker is the 27th code.
    EXPECT_EQ(commandCursor, 26);
    EXPECT_EQ(commandSequence[26], SEQUENCE_END);
    EXPECT_EQ(cycleStartDateText->GetValue(), "2026-12-14");
    EXPECT_TRUE(cycleStartTimeText->GetValue().StartsWith("14:05:")) << cycleStartTimeText->GetValue();
    EXPECT_FALSE(cycleFileText->IsEmpty());
    EXPECT_FALSE(measurementNumberText->IsEmpty());
    // Each error item given to the simulator becomes one line of the status box, each ending in a
    // newline.
    EXPECT_EQ(statusText->GetValue(), wxString::FromUTF8("błąd zapisu na kartę SD\nbłąd odczytu termometru\n"));
    EXPECT_TRUE(startCheck->GetValue());
    EXPECT_TRUE(startStopEnabledCheck->GetValue());
    ExpectSettingControls(false);

    // The start and the file are kept and not read again; the number and status are.
    cycleFileText->ChangeValue("KEPT.TXT");
    const size_t before = Received().size();
    ClickTool(1001);
    // The measurement number box is cleared at the click, because its value is read again.
    EXPECT_TRUE(measurementNumberText->IsEmpty());
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(ReceivedSince(before), (Strings{"+++", "ATS500>\r", "ATO\r", "+++", "ATS504>\r", "ATS230>\r",
                                              "ATS231>\r", "ATO\r"}));
    EXPECT_EQ(cycleFileText->GetValue(), "KEPT.TXT");
    EXPECT_EQ(cycleStartDateText->GetValue(), "2026-12-14");
    EXPECT_FALSE(measurementNumberText->IsEmpty());
}

// ----------------------------------------------------------------------------
// status, clock and period writes
// ----------------------------------------------------------------------------

using ServiceWrite = ServiceFixture;

TEST_F(ServiceWrite, StartAndStopByToolAndByCheckBox)
{
    ASSERT_TRUE(Connect({"--error-items", "5,6,7"}));
    size_t seen = CONNECT.size();
    struct Way
    {
        const char* name;
        std::function<void()> click;
    };
    // Both ways of starting and stopping must produce the same commands, boxes and states, so one
    // loop body checks both.
    const Way ways[] = {{"tool 1002", [] { ClickTool(1002); }}, {"check box", [] { Click(startCheck); }}};
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        m_boxes.Clear();
        way.click();
        // The box shows the new state at once, before the write's reply has come.
        EXPECT_TRUE(startCheck->GetValue());
        ASSERT_TRUE(WaitQuiet());
        // The write sends every item. The error items given to the simulator go out as 0, and item
        // 4, the START/STOP bit, keeps its 1.
        EXPECT_EQ(ReceivedSince(seen), (Strings{"+++", "ATS500= 1=1 2=0 3=0 4=1 5=0 6=0 7=0\r", "ATO\r"}));
        // Each write is three commands (escape, write, back online), so the count of commands
        // already checked moves on by three.
        seen += 3;
        EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_SETTINGS_CHANGED)});
        ExpectSettingControls(false);
        EXPECT_TRUE(startCheck->IsEnabled());
        // 9 is 8 + 1: the START/STOP bit kept and the start bit set.
        EXPECT_EQ(statusFlags, 9);

        m_boxes.Clear();
        way.click();
        EXPECT_FALSE(startCheck->GetValue());
        ASSERT_TRUE(WaitQuiet());
        EXPECT_EQ(ReceivedSince(seen), (Strings{"+++", "ATS500= 1=0 2=0 3=0 4=1 5=0 6=0 7=0\r", "ATO\r"}));
        seen += 3;
        EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_SETTINGS_CHANGED)});
        // Stopping the cycle unlocks the setting controls again.
        ExpectSettingControls(true);
    }

    // The START/STOP button box writes bit 3 alone.
    m_boxes.Clear();
    Click(startStopEnabledCheck);
    ASSERT_TRUE(WaitQuiet());
    // Unticking the box clears item 4; all the other items stay 0.
    EXPECT_EQ(ReceivedSince(seen), (Strings{"+++", "ATS500= 1=0 2=0 3=0 4=0 5=0 6=0 7=0\r", "ATO\r"}));
    seen += 3;

    // A cycle started from here shows no errors at the next refresh: they were cleared.
    ClickTool(1002);
    ASSERT_TRUE(WaitQuiet());
    // The start's three commands are counted but not checked, because the loop above already
    // covers them.
    seen += 3;
    ClickTool(1001);
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(statusText->GetValue(), wxString::FromUTF8("BRAK BŁĘDÓW"));
    // The last write cleared bit 3, and the refresh reads it back that way.
    EXPECT_FALSE(startStopEnabledCheck->GetValue());
}

TEST_F(ServiceWrite, PeriodIsCheckedThenWritten)
{
    ASSERT_TRUE(Connect());
    size_t seen = CONNECT.size();
    struct Case
    {
        const char* h;
        const char* m;
        const char* s;
        const char* command; // nullptr: refused
    };
    // Hours must be 0 to 23, minutes and seconds 0 to 59. Surrounding spaces and a leading '+' are
    // accepted, so " 7 ", "5", "+5" becomes "07:05:05". An empty box, a suffix or a minus sign is
    // refused.
    const Case cases[] = {
        {"7", "5", "0", "ATS501=07:05:00\r"}, {" 7 ", "5", "+5", "ATS501=07:05:05\r"}, {"24", "5", "0", nullptr},
        {"7", "", "0", nullptr},              {"7", "5", "5s", nullptr},              {"7", "5", "-1", nullptr},
        {"0", "60", "0", nullptr},            {"23", "59", "59", "ATS501=23:59:59\r"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.h) + "/" + c.m + "/" + c.s);
        m_boxes.Clear();
        hoursText->ChangeValue(c.h);
        minutesText->ChangeValue(c.m);
        secondsText->ChangeValue(c.s);
        Click(periodAcceptButton);
        ASSERT_TRUE(WaitQuiet());
        if (c.command)
        {
            EXPECT_EQ(ReceivedSince(seen), (Strings{"+++", c.command, "ATO\r"}));
            seen += 3;
            EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_SETTINGS_CHANGED)});
        }
        else
        {
            // A refused period sends nothing at all, not even the escape.
            EXPECT_TRUE(ReceivedSince(seen).empty()) << "nothing sent";
            EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_BAD_PARAMETER)});
        }
    }
}

TEST_F(ServiceWrite, ClockIsTheLocalTimeWhenTheCommandsWereBuilt)
{
    ASSERT_TRUE(Connect());
    // The clock commands may be built in any second between these two readings, so every second in
    // that window is tried.
    const std::time_t before = std::time(nullptr);
    Click(rtcAcceptButton);
    ASSERT_TRUE(WaitQuiet());
    const std::time_t after = std::time(nullptr);
    const Strings sent = ReceivedSince(CONNECT.size());
    // Four commands: the escape, the time, the date, and the return to online.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "+++");
    EXPECT_EQ(sent[3], "ATO\r");
    bool timeMatches = false, dateMatches = false;
    for (std::time_t t = before; t <= after; ++t)
    {
        std::tm local{};
        localtime_r(&t, &local);
        timeMatches = timeMatches || sent[1] == ClockTimeCommand(local);
        dateMatches = dateMatches || sent[2] == ClockDateCommand(local);
    }
    EXPECT_TRUE(timeMatches) << sent[1];
    EXPECT_TRUE(dateMatches) << sent[2];
    EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_SETTINGS_CHANGED)});
}

// ----------------------------------------------------------------------------
// interruptions
// ----------------------------------------------------------------------------

using ServiceInterrupted = ServiceFixture;

TEST_F(ServiceInterrupted, WindowSwitchesAndBoxesLeaveTheConversationRunning)
{
    // Delayed replies keep the refresh running while the window events and the About box arrive.
    ASSERT_TRUE(Connect({"--reply-delay-ms", "300"}));
    const int before = measurementCount;
    ClickTool(1001);
    // Waits until the cursor reaches 3, the point at which the status read has gone out.
    ASSERT_TRUE(PumpUntil([] { return commandCursor == 3; }, 3000ms)) << "status read sent";
    // The user looks at another window and back, and opens the About box meanwhile.
    for (bool active : {false, true})
    {
        // The window is deactivated and then activated again, as a switch to another window and
        // back would do.
        wxActivateEvent event(wxEVT_ACTIVATE, active, m_frame->GetId());
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }
    ClickTool(1005);

    // The refresh goes on to its end: the logger is back to streaming, the page filled.
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(ReceivedSince(CONNECT.size()),
              (Strings{"+++", "ATS500>\r", "ATO\r", "+++", "ATS501>\r", "ATS230>\r", "ATS231>\r", "ATO\r"}));
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_EQ(rtcDateText->GetValue(), "2026-12-14");
    EXPECT_TRUE(startCheck->IsEnabled());
    // The About box is the only box: the window events raise none and do not cut the refresh.
    ASSERT_EQ(Messages().size(), 1u) << "the About box alone";
    // More than one new record stored shows the stream was taken up again after the refresh.
    EXPECT_TRUE(PumpUntil([before] { return measurementCount > before + 1; }, 5000ms)) << "records stored again";
}

TEST_F(ServiceInterrupted, SilenceEndsInNoResponseAndToolConnectWorksAgain)
{
    // The probe, "+++" and the status read are answered; "ATO" is not.
    Connect(SessionOptions({"--silent-after", "3"}).ClickOnly());
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 6000ms));
    EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
    // A missing reply ends the conversation and marks the link lost.
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_TRUE(ConversationOver());
    // The receive thread must stop within a second of the loss.
    EXPECT_TRUE(PumpUntil([] { return !receiverRunning.load(); }, 1000ms));
    EXPECT_FALSE(startCheck->IsEnabled());

    // Tool 1000 starts a new search.
    ClickTool(1000);
    // Right after the click the state has already left LINK_LOST.
    EXPECT_NE(CurrentLinkState(), LINK_LOST);
    // Stops the search, so it does not run on after the test ends.
    Timery().StopSearchTimer();
}

TEST_F(ServiceInterrupted, UnacceptedLineThenSilenceEndsInNoResponse)
{
    // A port that answers every "+++" with "OK" and nothing else unless the test writes.
    SilentPort port(m_dir.Path(), 1, true);
    WriteSettings(1, 7);
    MakeFrame();
    ClickTool(1000);
    ASSERT_TRUE(PumpUntil([&port] { return port.Received().find("ATS500>\r") != std::string::npos; }, 3000ms))
        << "status read sent";
    // A line that is no acceptable reply. Only silence follows it, so the wait must still end in
    // the no-response box.
    port.Write("ERROR\r");
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 5000ms)) << "waits for ever";
    EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_TRUE(ConversationOver());
}

TEST_F(ServiceInterrupted, LineCapturedForACutConversationIsNotTakenLater)
{
    ASSERT_TRUE(Connect());
    // A conversation cut right after a reply line was captured, before its dispatch.
    std::strcpy(serviceLine, "OK");
    serviceReplyReady = true;
    ClickTool(1001);
    // The flag is dropped at the click. A stale "OK" taken as the reply would shift every later
    // reply by one.
    EXPECT_FALSE(serviceReplyReady) << "the new command drops the stale line";
    ASSERT_TRUE(WaitQuiet());
    EXPECT_EQ(ReceivedSince(CONNECT.size()),
              (Strings{"+++", "ATS500>\r", "ATO\r", "+++", "ATS501>\r", "ATS230>\r", "ATS231>\r", "ATO\r"}));
    EXPECT_TRUE(Messages().empty());
    ExpectOneCommandAtATime();
}

TEST_F(ServiceInterrupted, HangUpInTheMiddleOfAReply)
{
    // The status reply stops half way and the line goes.
    Connect(SessionOptions({"--hangup-mid-reply", "2"}).ClickOnly());
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 6000ms));
    // A further 1.5 s, so that a second no-response box would show and fail the check below.
    PumpFor(1500ms);
    EXPECT_EQ(Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)}) << "shown once";
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_TRUE(ConversationOver());
    EXPECT_TRUE(PumpUntil([] { return !receiverRunning.load(); }, 1000ms));
    EXPECT_FALSE(startCheck->IsEnabled());
    // After the hang-up the port is down and no reply is awaited.
    EXPECT_FALSE(ObslugaUART().LinkUp());
    EXPECT_FALSE(replyTimer->IsRunning());
}
} // namespace
