/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/RecorderTest.cpp
// Purpose:     The continuous recording in the window: live records in the day's
//              file as they arrive, not imports, the check box and its option, the
//              day change, and a failing file in the status bar
/////////////////////////////////////////////////////////////////////////////
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/checkbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementTableFile.h"
#include "measure/Recording.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

// The time FixedClock reports; a test sets it before installing FixedClock as recordingClock and
// may change it mid-test, as the midnight step does, to move the recording's clock at once.
std::time_t g_now = 0;
std::time_t FixedClock()
{
    return g_now;
}

// Builds a time from local calendar fields: the year is stored less 1900 and the month made
// zero-based, and tm_isdst = -1 lets mktime decide daylight saving, so At(2026, 12, 17, 10, 0, 0)
// is 10:00 local time wherever the tests run.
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

class RecorderTest : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    // recordingClock is put back to null before the base teardown, so no later test keeps reading
    // g_now.
    void TearDown() override
    {
        recordingClock = nullptr;
        FrameTest::TearDown();
    }

    // Day files sit under zapisy in the test directory, e.g. DayFile("2026-12-17") is
    // zapisy/termowid_2026-12-17.txt.
    std::string DayFile(const char* day) const { return m_dir.File(std::string("zapisy/termowid_") + day + ".txt"); }

    wxCheckBox* Check() const { return RecordingCheck(m_frame); }
    wxString Status(int field) const { return StatusBar(m_frame)->GetStatusText(field); }
};

TEST_F(RecorderTest, LiveRecordsAreInTheDaysFileAsTheTableHoldsThem)
{
    // The clock is fixed before the session starts, so the first records already go to the
    // 2026-12-17 file and the last-record field reads 10:00:00.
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
    // Counted before the wait so that at least three records arrive after the clock passes
    // midnight.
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
        // rfind with position 0 is a prefix test: every line must start with N:1;, N:2; and so on
        // across both files, so a record lost, repeated or reordered at the day change breaks the
        // count.
        EXPECT_EQ(line.rfind("N:" + std::to_string(n) + ";", 0), 0u) << line;
    }
    EXPECT_GE(n, before + 3);
}

TEST_F(RecorderTest, CheckBoxStopsTheRecordingAndIsKeptInTheOptions)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
    EXPECT_TRUE(Check()->GetValue()) << "on by default";
    ASSERT_TRUE(PumpUntil([] { return measurementCount >= 3; }, 10000ms));
    // Turning recording off; waiting for Pending() to reach zero lets lines already queued reach
    // the file before its contents become the baseline.
    Click(Check());
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 2000ms));
    const std::string path = m_frame->Recording().Path();
    const std::string recorded = ReadFile(path);
    const int before = measurementCount;
    ASSERT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 5000ms));
    EXPECT_EQ(ReadFile(path), recorded) << "nothing recorded while off";
    EXPECT_EQ(Status(STATUS_RECORDING), wxString::FromUTF8("zapis ciągły wyłączony"));
    // The choice is stored as zapis_ciagly=0 in the program options file, while ustawienia.ini
    // must gain no key containing zapis.
    EXPECT_NE(ReadFile(std::string(ProgramOptionsPath().fn_str())).find("zapis_ciagly=0"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir.File("ustawienia.ini")).find("zapis"), std::string::npos)
        << "the settings file keeps its own keys";

    // The next start keeps it off.
    CloseSession();
    // A new frame reads the options again, so the check box starts unticked.
    MakeFrame();
    EXPECT_FALSE(Check()->GetValue());
}

TEST_F(RecorderTest, FileThatRefusesLinesShowsInTheStatusBarAndTheTableGoesOn)
{
    g_now = At(2026, 12, 17, 10, 0, 0);
    recordingClock = FixedClock;
    // The day's file is made a symbolic link to /dev/full, so every write to it fails with ENOSPC,
    // whose text the status field must show.
    ASSERT_EQ(mkdir(m_dir.File("zapisy").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", DayFile("2026-12-17").c_str()), 0);
    ASSERT_TRUE(LoggerSession({"--period", "0.1", "--first-record", "2"}));
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_RECORDING).StartsWith(wxString::FromUTF8("BŁĄD ZAPISU")); },
                          10000ms));
    EXPECT_TRUE(Status(STATUS_RECORDING).Contains("No space left on device")) << Status(STATUS_RECORDING);
    const int before = measurementCount;
    EXPECT_TRUE(PumpUntil([before] { return measurementCount >= before + 5; }, 5000ms)) << "the table goes on";
    // Lines that could not be written stay pending for a later try instead of being dropped.
    EXPECT_GT(m_frame->Recording().Pending(), 0u) << "held for the next try";
}
} // namespace
