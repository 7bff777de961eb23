/////////////////////////////////////////////////////////////////////////////
// Name:        tests/unattended/LinkWatchTest.cpp
// Purpose:     The link watched while the logger streams: an adapter pulled and put
//              back, silence, the tries to reconnect and what ends them
/////////////////////////////////////////////////////////////////////////////
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/checkbox.h>
#include <wx/statusbr.h>

#include <unistd.h>

#include "unattended/LinkWatch.h"
#include "app/ProceduryOgolne.h"
#include "unattended/ProgramOptions.h"
#include "unattended/Recorder.h"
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
        // A record cut by the hang-up is no record of the transcript's; every whole one
        // arrives.
        EXPECT_EQ(rows, sent);
    }
};

TEST_F(LinkWatchTest, PulledAdapterIsNoticedAtOnceAndTheStreamGoesOnAfterItsReturn)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "4", "--away", "3"}));
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 5; }, 10000ms));

    // The hang-up ends the link at once: the port is closed, no box, the tries begin.
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 10000ms));
    const int before = measurementCount;
    EXPECT_EQ(portHandle, -1);
    EXPECT_FALSE(receiverRunning.load());
    EXPECT_TRUE(Reconnecting()) << Status(STATUS_LINK);
    EXPECT_TRUE(Status(STATUS_LAST_RECORD).StartsWith(wxString::FromUTF8("brak danych od "))) << Status(STATUS_LAST_RECORD);
    EXPECT_TRUE(m_boxes.Dialogs().empty());

    // Back: the connect conversation runs without a box and records follow the old rows.
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 20000ms)) << Logger().Transcript();
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
    EXPECT_EQ(deviceNumberText->GetValue(), "LKT4-0042");
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    EXPECT_TRUE(Status(STATUS_LINK).StartsWith(wxString::FromUTF8("połączono: COM1"))) << Status(STATUS_LINK);
    EXPECT_TRUE(Status(STATUS_LAST_RECORD).StartsWith(wxString::FromUTF8("ostatni pomiar: "))) << Status(STATUS_LAST_RECORD);
    ExpectEveryRecordOnce();
}

// ----------------------------------------------------------------------------
// records read when the line goes
// ----------------------------------------------------------------------------

std::time_t g_now = 0;
std::time_t FixedClock()
{
    return g_now;
}

class HangUpTest : public LinkWatchTest
{
protected:
    /// The recording's clock at a fixed noon (again for each session: a close puts it back).
    static void FixClock()
    {
        std::tm local{};
        local.tm_year = 2026 - 1900;
        local.tm_mon = 11;
        local.tm_mday = 17;
        local.tm_hour = 12;
        local.tm_isdst = -1;
        g_now = std::mktime(&local);
        recordingClock = FixedClock;
    }

    void TearDown() override
    {
        recordingClock = nullptr;
        LinkWatchTest::TearDown();
    }

    std::string DayFile() const { return ReadFile(m_dir.File("zapisy/termowid_2026-12-17.txt")); }

    /// Waits, without letting the window handle anything, until the receive thread has
    /// put @a count bytes into the ring.
    static bool ThreadHasRead(long count)
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (rxWrite.load() - rxRead >= count)
                return true;
            usleep(1000);
        }
        return false;
    }

    /// Waits, likewise, until the thread has seen the hang-up, closed the port and ended.
    static bool ThreadEnded()
    {
        for (int i = 0; i < 2000 && receiverRunning.load(); ++i)
            usleep(1000);
        return !receiverRunning.load();
    }
};

TEST_F(HangUpTest, RecordsReadBeforeTheLineWentAreStoredAndRecorded)
{
    enum class When
    {
        Streaming,        ///< the logger streams; nothing else runs
        Escape,           ///< a conversation's "+++" left the stream: whole records still come
        CommandAfterLoss, ///< a refresh is clicked after the loss, before its notice
    };
    struct Case
    {
        const char* name;
        When when;
        bool reconnect;
        bool box; ///< the loss is reported in a box (else the tries begin)
    };
    const Case cases[] = {
        {"streaming, reconnection on", When::Streaming, true, false},
        {"streaming, reconnection off", When::Streaming, false, true},
        {"during a conversation's escape", When::Escape, true, true},
        {"a refresh clicked as the line went", When::CommandAfterLoss, true, true},
    };
    int number = 900;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++number;
        SilentPort com1(m_dir.Path(), 1, true);
        WriteSettings(1, 7);
        FixClock();
        MakeFrame();
        if (ReconnectCheck(m_frame)->GetValue() != c.reconnect)
            Click(ReconnectCheck(m_frame));
        ASSERT_TRUE(ConnectToCommandMode(20000ms));
        com1.AnswerProbes(false);
        SetLinkStateForTest(LINK_ONLINE);
        ASSERT_TRUE(PumpUntil([] { return rxRead == rxWrite.load(); }, 2000ms));
        const int before = measurementCount;

        if (c.when == When::Escape)
        {
            ASSERT_TRUE(ObslugaUART().SendCommand("+++", 3));
            SetLinkStateForTest(LINK_SERVICE);
            ASSERT_TRUE(PumpUntil([] { return !txPending.load(); }, 2000ms));
        }
        // The record comes and the line goes at once: the window has not looked at the
        // ring since the record came.
        const std::string n = "N:" + std::to_string(number);
        const std::string record = n + " Time:12:00:01 T1=21.01C T2=21.02C T3=21.03C T4=21.04C T5=21.05C "
                                       "T6=21.06C T7=21.07C T8=21.08C\r\n";
        com1.Write(record);
        ASSERT_TRUE(ThreadHasRead(static_cast<long>(record.size())));
        com1.HangUp();
        ASSERT_TRUE(ThreadEnded());
        if (c.when == When::CommandAfterLoss)
            ClickTool(ID_TOOL_REFRESH);
        PumpFor(300ms);

        EXPECT_EQ(measurementCount, before + 1) << "the record read before the hang-up is lost";
        if (measurementCount == before + 1)
        {
            EXPECT_EQ(TableRows().back()[0], n);
            EXPECT_EQ(TableRows().back()[9], "T8=21.08C");
        }
        ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 2000ms));
        EXPECT_NE(DayFile().find(n + ";"), std::string::npos) << "not recorded: " << DayFile();
        EXPECT_EQ(CurrentLinkState(), LINK_LOST);
        if (c.box)
            EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
        else
        {
            EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
            EXPECT_TRUE(Reconnecting()) << Status(STATUS_LINK);
        }
        CloseSession();
    }
}

// ----------------------------------------------------------------------------
// the tries keep off the window's thread
// ----------------------------------------------------------------------------

struct PortOpen
{
    std::thread::id thread;
    Clock::time_point when;
};
std::mutex g_opensMutex;
std::vector<PortOpen> g_opens;

void RecordOpen(uint8_t /*port*/)
{
    std::lock_guard<std::mutex> lock(g_opensMutex);
    g_opens.push_back({std::this_thread::get_id(), Clock::now()});
}

TEST_F(LinkWatchTest, TriesOpenThePortOnTheReceiveThreadOnceATry)
{
    // A driver slow to open would freeze the window if a try opened the port there.
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "3", "--away", "5"}));
    ASSERT_TRUE(PumpUntil([] { return CurrentLinkState() == LINK_LOST; }, 10000ms));
    {
        std::lock_guard<std::mutex> lock(g_opensMutex);
        g_opens.clear();
    }
    portOpenHook = &RecordOpen;
    const int before = measurementCount;

    // The tries while the adapter is away fail, and say why in the status bar.
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_LINK).Contains("(brak portu)"); }, 5000ms))
        << Status(STATUS_LINK);
    EXPECT_TRUE(Reconnecting()) << Status(STATUS_LINK);
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 3; }, 20000ms)) << Logger().Transcript();
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
    portOpenHook = nullptr;

    const std::thread::id window = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_opensMutex);
    ASSERT_GE(g_opens.size(), 2u) << "a failed try and the one that found the logger";
    for (const PortOpen& open : g_opens)
        EXPECT_NE(open.thread, window) << "a try opened the port on the window's thread";
    // One open a try, and the tries TRY_INTERVAL_MS apart.
    for (std::size_t i = 1; i < g_opens.size(); ++i)
        EXPECT_GE(g_opens[i].when - g_opens[i - 1].when, std::chrono::milliseconds(LinkWatch::TRY_INTERVAL_MS * 3 / 4))
            << "open " << i;
}

TEST_F(LinkWatchTest, WithoutReconnectionAHangUpShowsNoResponseOnce)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--replug-after", "3", "--away", "60"}));
    Click(ReconnectCheck(m_frame));
    EXPECT_NE(ReadFile(std::string(ProgramOptionsPath().fn_str())).find("ponowne_laczenie=0"), std::string::npos);

    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.Dialogs().empty(); }, 10000ms));
    PumpFor(2500ms);
    EXPECT_EQ(m_boxes.Messages(), std::vector<wxString>{Message(MSG_NO_RESPONSE)});
    EXPECT_EQ(CurrentLinkState(), LINK_LOST);
    EXPECT_EQ(portHandle, -1);
    EXPECT_FALSE(Reconnecting()) << Status(STATUS_LINK);
    EXPECT_FALSE(m_frame->Recording().Links().Trying());
}

TEST_F(LinkWatchTest, SilenceIsShownAndTheTriesGoOnUntilTheLoggerAnswersAgain)
{
    // One record a second: silence is 2 x 1 s + 5 s without one.
    ASSERT_TRUE(LoggerSession({"--mute-after", "4", "--mute-for", "12"}));
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 2; }, 10000ms));
    // Counted from the last record the pump saw stored, which it sees a little after the
    // program did (a loaded machine delays the session's start, not this).
    auto lastRecord = Clock::now();
    int seen = measurementCount;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            if (measurementCount != seen)
            {
                seen = measurementCount;
                lastRecord = Clock::now();
            }
            return Reconnecting();
        },
        20000ms))
        << Logger().Transcript();
    EXPECT_GE(Clock::now() - lastRecord, 6500ms) << "silence noticed too early";
    EXPECT_TRUE(Status(STATUS_LAST_RECORD).StartsWith(wxString::FromUTF8("brak danych od "))) << Status(STATUS_LAST_RECORD);
    const int before = measurementCount;

    // The tries that find a silent logger say so in the status bar, never in a box. A try
    // whose "+++" the logger missed while still silent stores the records that follow, and
    // fails all the same: the next one connects.
    ASSERT_TRUE(PumpUntil(
        [this, before] {
            return measurementCount >= before + 3 && !m_frame->Recording().Links().Trying();
        },
        30000ms))
        << Logger().Transcript();
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    EXPECT_EQ(CurrentLinkState(), LINK_ONLINE);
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
