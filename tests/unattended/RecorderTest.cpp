/////////////////////////////////////////////////////////////////////////////
// Name:        tests/unattended/RecorderTest.cpp
// Purpose:     The continuous recording in the window: live records in the day's
//              file as they arrive, not imports, the check box and its option, the
//              day change, a failing file in the status bar, a failing events
//              file, lost lines until acknowledged, and the rescue file at a close
/////////////////////////////////////////////////////////////////////////////
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/checkbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unattended/AlarmWatch.h"
#include "unattended/ProgramOptions.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementTableFile.h"
#include "unattended/Recording.h"
#include "app/QuietStatusBar.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

std::time_t g_now = 0;
std::time_t FixedClock()
{
    return g_now;
}

std::time_t At(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Opens of paths that hold one of these texts fail with EACCES (set from the GUI thread,
// read by the writer's).
std::mutex g_refusedMutex;
std::vector<std::string> g_refused;

void Refuse(std::vector<std::string> parts)
{
    std::lock_guard<std::mutex> lock(g_refusedMutex);
    g_refused = std::move(parts);
}

int RefusingOpen(const char* path, int flags, mode_t mode)
{
    {
        std::lock_guard<std::mutex> lock(g_refusedMutex);
        for (const std::string& part : g_refused)
            if (std::strstr(path, part.c_str()))
            {
                errno = EACCES;
                return -1;
            }
    }
    return ::open(path, flags, mode);
}

class RecorderTest : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    void SetUp() override
    {
        FrameTest::SetUp();
        Refuse({});
        recordingSystemCalls.open = RefusingOpen;
    }

    void TearDown() override
    {
        recordingClock = nullptr;
        FrameTest::TearDown();
        Refuse({});
    }

    std::string DayFile(const char* day) const { return m_dir.File(std::string("zapisy/termowid_") + day + ".txt"); }

    wxCheckBox* Check() const { return RecordingCheck(m_frame); }
    wxString Status(int field) const { return StatusBar(m_frame)->GetStatusText(field); }
};

TEST_F(RecorderTest, LiveRecordsAreInTheDaysFileAsTheTableHoldsThem)
{
    g_now = At(2026, 12, 17, 10, 0, 0);
    recordingClock = FixedClock;
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 10; }, 10000ms));
    // Each line is in the file within moments of its record, without a close.
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 2000ms));
    EXPECT_EQ(ReadFile(DayFile("2026-12-17")), MeasurementFileText()) << "the saved file's lines, every row";
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_RECORDING).Contains("termowid_2026-12-17.txt"); }, 2000ms));
    EXPECT_TRUE(Status(STATUS_LINK).Contains("COM1")) << Status(STATUS_LINK);
    EXPECT_TRUE(Status(STATUS_RECORDS).StartsWith(wxString::FromUTF8("odebrano: "))) << Status(STATUS_RECORDS);
    EXPECT_EQ(Status(STATUS_LAST_RECORD), wxString::FromUTF8("ostatni pomiar: 10:00:00"));

    // Past midnight the records go to the next day's file.
    g_now = At(2026, 12, 18, 0, 0, 1);
    const int before = measurementCount;
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 3; }, 5000ms));
    CloseSession(); // the window goes with every line written
    const std::string first = ReadFile(DayFile("2026-12-17"));
    const std::string second = ReadFile(DayFile("2026-12-18"));
    EXPECT_FALSE(second.empty());
    // Every live record once, in order, across the two files.
    std::istringstream lines(first + second);
    int n = 0;
    for (std::string line; std::getline(lines, line);)
    {
        ++n;
        EXPECT_EQ(line.rfind("N:" + std::to_string(n) + ";", 0), 0u) << line;
    }
    EXPECT_GE(n, before + 3);
}

TEST_F(RecorderTest, CheckBoxStopsTheRecordingAndIsKeptInTheOptions)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
    EXPECT_TRUE(Check()->GetValue()) << "on by default";
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 3; }, 10000ms));
    Click(Check());
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 2000ms));
    const std::string path = m_frame->Recording().Path();
    const std::string recorded = ReadFile(path);
    const int before = measurementCount;
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 5000ms));
    EXPECT_EQ(ReadFile(path), recorded) << "nothing recorded while off";
    EXPECT_EQ(Status(STATUS_RECORDING), wxString::FromUTF8("zapis ciągły wyłączony"));
    EXPECT_NE(ReadFile(std::string(ProgramOptionsPath().fn_str())).find("zapis_ciagly=0"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir.File("ustawienia.ini")).find("zapis"), std::string::npos)
        << "the settings file keeps its own keys";

    // The next start keeps it off.
    CloseSession();
    MakeFrame();
    EXPECT_FALSE(Check()->GetValue());
}

TEST_F(RecorderTest, FileThatRefusesLinesShowsInTheStatusBarAndTheTableGoesOn)
{
    g_now = At(2026, 12, 17, 10, 0, 0);
    recordingClock = FixedClock;
    ASSERT_EQ(mkdir(m_dir.File("zapisy").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", DayFile("2026-12-17").c_str()), 0);
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_RECORDING).StartsWith(wxString::FromUTF8("BŁĄD ZAPISU")); },
                          10000ms));
    EXPECT_TRUE(Status(STATUS_RECORDING).Contains("No space left on device")) << Status(STATUS_RECORDING);
    const int before = measurementCount;
    EXPECT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 5000ms)) << "the table goes on";
    EXPECT_GT(m_frame->Recording().Pending(), 0u) << "held for the next try";
}
TEST_F(RecorderTest, AFailingEventsFileIsNamedAndHoldsNoRecord)
{
    g_now = At(2026, 12, 17, 10, 0, 0);
    recordingClock = FixedClock;
    ProgramOptions options;
    options.limits[2].high = 30.0f;
    SaveProgramOptions(options);
    Refuse({ALARM_EVENTS_FILE});
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--live-values", "3=25.0:31.2:29.0"}));
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_ALARM).StartsWith("ALARM"); }, 10000ms));
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_RECORDING).Contains(ALARM_EVENTS_FILE); }, 3000ms));
    // The field names the files; its tooltip gives their whole paths.
    const wxString status = Status(STATUS_RECORDING);
    EXPECT_TRUE(status.StartsWith(wxString::FromUTF8("zapis: termowid_2026-12-17.txt;"))) << status;
    EXPECT_TRUE(status.Contains(wxString::FromUTF8("; BŁĄD ZAPISU ") + ALARM_EVENTS_FILE + ": Permission denied"))
        << status;
    auto* const bar = dynamic_cast<QuietStatusBar*>(StatusBar(m_frame));
    ASSERT_NE(bar, nullptr);
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(STATUS_RECORDING, field));
    const wxString tip = bar->ToolTipAt(field.GetPosition() + wxPoint(3, 3));
    EXPECT_TRUE(tip.Contains(wxString(DayFile("2026-12-17")) + "\n")) << tip;
    EXPECT_TRUE(tip.Contains(wxString(m_dir.File("zapisy/")) + ALARM_EVENTS_FILE + "\n")) << tip;
    EXPECT_TRUE(tip.Contains("F9")) << tip;
    EXPECT_EQ(StatusBar(m_frame)->GetForegroundColour(), *wxRED);
    // Every record is in the day's file all the while.
    const int before = measurementCount;
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 5000ms));
    ASSERT_TRUE(PumpUntil([this] { return ReadFile(DayFile("2026-12-17")) == MeasurementFileText(); }, 3000ms));
    EXPECT_GT(m_frame->Recording().Pending(), 0u) << "the events are held for their next try";
}

// Lines dropped past the hold limit show in the status bar until the user has seen them (a
// click on the field, or F9 through the frame's keys), and the recording's losses are a
// line in the events file.
TEST_F(RecorderTest, LostLinesAreShownUntilAcknowledged)
{
    g_now = At(2026, 12, 17, 10, 0, 0);
    recordingClock = FixedClock;
    recordingTiming.heldMax = 2;
    recordingTiming.retryDelay = 100ms;
    Refuse({"termowid_2026"});
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
    const wxString lost = wxString::FromUTF8("UTRACONO WIERSZY: ");
    ASSERT_TRUE(PumpUntil([&] { return Status(STATUS_RECORDING).Contains(lost); }, 10000ms));
    EXPECT_TRUE(Status(STATUS_RECORDING).StartsWith(wxString::FromUTF8("BŁĄD ZAPISU "))) << Status(STATUS_RECORDING);
    ASSERT_TRUE(PumpUntil(
        [this] {
            return std::regex_search(ReadFile(m_dir.File(std::string("zapisy/") + ALARM_EVENTS_FILE)),
                                     std::regex("(^|\n)2026-12-17 10:00:00;zapis;utracono;[1-9][0-9]*\n"));
        },
        3000ms))
        << ReadFile(m_dir.File(std::string("zapisy/") + ALARM_EVENTS_FILE));

    // The field's tooltip names the key.
    wxStatusBar* const bar = StatusBar(m_frame);
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(STATUS_RECORDING, field));
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(bar);
    motion.SetPosition(field.GetPosition() + wxPoint(5, 5));
    bar->ProcessWindowEvent(motion);
    EXPECT_TRUE(bar->GetToolTipText().Contains("F9")) << bar->GetToolTipText();

    auto heal = [&] {
        Refuse({});
        // No more losses once the file takes lines again.
        ASSERT_TRUE(PumpUntil([&] { return m_frame->Recording().Pending() == 0; }, 3000ms));
        PumpFor(1200ms);
    };
    heal();
    // A click elsewhere on the bar leaves the notice; one on the recording field takes it.
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.SetEventObject(bar);
    click.SetPosition(wxPoint(2, field.y + 2));
    bar->ProcessWindowEvent(click);
    EXPECT_TRUE(Status(STATUS_RECORDING).Contains(lost));
    click.SetPosition(field.GetPosition() + wxPoint(5, 5));
    bar->ProcessWindowEvent(click);
    EXPECT_TRUE(Status(STATUS_RECORDING).StartsWith(wxString::FromUTF8("zapis: "))) << Status(STATUS_RECORDING);
    EXPECT_FALSE(Status(STATUS_RECORDING).Contains(lost));
    EXPECT_NE(bar->GetForegroundColour(), *wxRED);

    // Lost again in the next day's file, then acknowledged with F9.
    g_now = At(2026, 12, 18, 10, 0, 0);
    Refuse({"termowid_2026-12-18"});
    ASSERT_TRUE(PumpUntil([&] { return Status(STATUS_RECORDING).Contains(lost); }, 10000ms));
    heal();
    wxKeyEvent f9(wxEVT_KEY_DOWN);
    f9.m_keyCode = WXK_F9;
    const int command = m_frame->GetAcceleratorTable()->GetCommand(f9);
    ASSERT_NE(command, -1) << "F9 is one of the frame's keys";
    wxCommandEvent key(wxEVT_MENU, command);
    key.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(key);
    EXPECT_FALSE(Status(STATUS_RECORDING).Contains(lost)) << Status(STATUS_RECORDING);
}

// A close while the recording's folder takes no line: the lines go to a rescue file in the
// next place that takes one, and a box names it; when none does, the box counts the loss.
TEST_F(RecorderTest, ACloseWithHeldLinesRescuesThemAndSaysWhere)
{
    const std::string home = m_dir.File("home"), run = m_dir.File("run");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
    const std::string oldRunText = oldRun ? oldRun : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    for (const bool nowhere : {false, true})
    {
        SCOPED_TRACE(nowhere ? "no place takes them" : "the home folder takes them");
        g_now = At(2026, 12, 17, 10, 0, 0);
        recordingClock = FixedClock;
        recordingTiming.stopLimit = 300ms;
        Refuse(nowhere ? std::vector<std::string>{m_dir.Path()} : std::vector<std::string>{"zapisy/"});
        ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
        ASSERT_TRUE(PumpUntil([] { return measurementCount >= 5; }, 10000ms));
        ASSERT_TRUE(m_boxes.Dialogs().empty());
        // Closed as the user closes it.
        m_frame->Close();
        ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000ms));
        m_frame = nullptr;
        const std::string rescue = home + "/termowid_ratunek_2026-12-17_100000.txt";
        ASSERT_EQ(m_boxes.Dialogs().size(), 1u);
        const wxString message = m_boxes.Dialogs()[0].message;
        if (!nowhere)
        {
            EXPECT_TRUE(message.Contains(wxString(rescue))) << message;
            // Every live record once, in order, in the rescue file.
            std::istringstream lines(ReadFile(rescue));
            int n = 0;
            for (std::string line; std::getline(lines, line);)
            {
                ++n;
                EXPECT_EQ(line.rfind("N:" + std::to_string(n) + ";", 0), 0u) << line;
            }
            EXPECT_GE(n, 5);
            EXPECT_TRUE(message.Contains(wxString::Format("%d wierszy", n))) << message;
            EXPECT_EQ(access(m_dir.File("zapisy/termowid_ratunek_2026-12-17_100000.txt").c_str(), F_OK), -1);
        }
        else
        {
            EXPECT_TRUE(message.Contains(wxString::FromUTF8("zostały utracone"))) << message;
            EXPECT_EQ(access((run + "/termowid_ratunek_2026-12-17_100000.txt").c_str(), F_OK), -1);
        }
        unlink(rescue.c_str());
        CloseSession();
        recordingSystemCalls.open = RefusingOpen;
    }
    setenv("HOME", oldHome.c_str(), 1);
    if (oldRun)
        setenv("XDG_RUNTIME_DIR", oldRunText.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
} // namespace
