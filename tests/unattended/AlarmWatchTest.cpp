/////////////////////////////////////////////////////////////////////////////
// Name:        tests/unattended/AlarmWatchTest.cpp
// Purpose:     Temperature alarms with the logger streaming: limits set in their
//              dialog, an alarm crossing both ways, the events file, the status bar
//              until acknowledged, the cells' colour, and the options kept
/////////////////////////////////////////////////////////////////////////////
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "unattended/AlarmWatch.h"
#include "unattended/ProgramOptions.h"
#include "unattended/Recorder.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartLimits.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

const wxColour ORANGE(255, 165, 0);

class AlarmWatchTest : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    wxString Status(int field) const { return StatusBar(m_frame)->GetStatusText(field); }

    /// Sets the limits through the dialog of the button "Alarmy…".
    void SetLimitsInDialog(int sensor, const char* low, const char* high)
    {
        m_boxes.Push({wxID_OK, {}, {}, {}, {}}, [=](wxDialog& dialog) {
            auto& limits = dynamic_cast<AlarmLimitsDialog&>(dialog);
            limits.Field(sensor, false)->ChangeValue(low);
            limits.Field(sensor, true)->ChangeValue(high);
        });
        Click(AlarmsButton(m_frame));
    }

    /// A key pressed with the focus in `focus`, as wxGTK takes it: the accelerator tables
    /// from the focus up to its window, the first command found sent as a menu event to
    /// the window whose table holds it. False when no table holds the key.
    static bool PressAccelerator(wxWindow* focus, int keyCode)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = keyCode;
        key.SetEventObject(focus);
        for (wxWindow* window = focus; window; window = window->GetParent())
        {
            const int command = window->GetAcceleratorTable()->GetCommand(key);
            if (command != -1)
            {
                wxCommandEvent menu(wxEVT_MENU, command);
                menu.SetEventObject(window);
                return window->HandleWindowEvent(menu);
            }
            if (window->IsTopLevel())
                break;
        }
        return false;
    }

    /// The pointer moved to `at` on the status bar.
    void MoveOverStatusBar(const wxPoint& at)
    {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(StatusBar(m_frame));
        StatusBar(m_frame)->ProcessWindowEvent(motion);
    }

    wxString OptionsText() const { return wxString::FromUTF8(ReadFile(std::string(ProgramOptionsPath().fn_str()))); }

    std::vector<std::string> EventLines() const
    {
        std::istringstream text(ReadFile(m_dir.File(std::string("zapisy/") + ALARM_EVENTS_FILE)));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            lines.push_back(line.substr(20)); // after "YYYY-MM-DD hh:mm:ss;"
        return lines;
    }
};

TEST_F(AlarmWatchTest, ACrossingBothWaysIsInTheEventsFileAndTheStatusBarUntilSeen)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--live-values", "3=25.0:31.2:29.0"}));
    SetLimitsInDialog(2, "", "30");
    EXPECT_EQ(ChartLimits()[2].high, 30.0f) << "the chart draws the limit";
    EXPECT_FALSE(ChartLimits()[2].low);

    ASSERT_TRUE(PumpUntil([this] { return EventLines().size() >= 2; }, 10000ms));
    const std::vector<std::string> lines = EventLines();
    EXPECT_EQ(lines[0], "T3;start;31.2;>;30.0");
    EXPECT_EQ(lines[1], "T3;koniec;29.0;>;30.0");
    EXPECT_TRUE(Status(STATUS_ALARM).StartsWith("ALARM T3=31.2C > 30.0, ")) << Status(STATUS_ALARM);

    // Cells beyond the limit are orange, the others keep their colour, a mark its red.
    int over = -1;
    int inside = -1;
    for (int row = 0; row < measurementCount && (over < 0 || inside < 0); ++row)
        (measurementGrid->GetCellValue(row, 4) == "T3=31.20C" ? over : inside) = row;
    ASSERT_GE(over, 0);
    ASSERT_GE(inside, 0);
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(over, 4), ORANGE);
    EXPECT_NE(measurementGrid->GetCellBackgroundColour(inside, 4), ORANGE);
    // Told apart without colour too: a cell in alarm is bold, a marked one is not.
    EXPECT_EQ(measurementGrid->GetCellFont(over, 4).GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(measurementGrid->GetCellFont(inside, 4).GetWeight(), wxFONTWEIGHT_BOLD);
    ClickCell(measurementGrid, over, 4);
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(over, 4), *wxRED);
    EXPECT_NE(measurementGrid->GetCellFont(over, 4).GetWeight(), wxFONTWEIGHT_BOLD);

    // A click on the status bar acknowledges the alarm.
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.SetEventObject(StatusBar(m_frame));
    StatusBar(m_frame)->ProcessWindowEvent(click);
    EXPECT_FALSE(Status(STATUS_ALARM).StartsWith("ALARM")) << Status(STATUS_ALARM);

    // Limits taken away: the colour goes at once, and the options keep what was set.
    SetLimitsInDialog(2, "", "");
    ClickCell(measurementGrid, over, 4); // unmark
    EXPECT_NE(measurementGrid->GetCellBackgroundColour(over, 4), ORANGE);
    EXPECT_FALSE(ChartLimits()[2].high);
    SetLimitsInDialog(0, "-5,5", "");
    EXPECT_NE(ReadFile(std::string(ProgramOptionsPath().fn_str())).find("T1_dolna=-5.5"), std::string::npos);
}

TEST_F(AlarmWatchTest, AWrongLimitKeepsTheDialogOpen)
{
    MakeFrame();
    // The first OK meets a low limit above the high one: a warning, and the dialog stays.
    m_boxes.Push({wxID_OK, {}, {}, {}, {}}, [](wxDialog& dialog) {
        auto& limits = dynamic_cast<AlarmLimitsDialog&>(dialog);
        limits.Field(1, false)->ChangeValue("40");
        limits.Field(1, true)->ChangeValue("30");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(ok);
    });
    Click(AlarmsButton(m_frame));
    EXPECT_EQ(m_boxes.Messages(),
              (std::vector<wxString>{wxString::FromUTF8("T2: dolna granica jest wyższa od górnej."), wxString()}));
    // What the dialog returned was not taken either.
    EXPECT_FALSE(ChartLimits()[1].low);
}
TEST_F(AlarmWatchTest, AReadingFlickeringAtALimitIsOneAlarmThatStaysAcknowledged)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--live-values", "3=29.9:30.1"}));
    SetLimitsInDialog(2, "", "30");
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_ALARM).StartsWith("ALARM"); }, 10000ms));
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.SetEventObject(StatusBar(m_frame));
    StatusBar(m_frame)->ProcessWindowEvent(click);

    // Six more records, each across the limit and back, but never 0.2 inside it.
    const int seen = measurementCount;
    ASSERT_TRUE(PumpUntil([seen] { return measurementCount >= seen + 6; }, 10000ms));
    ASSERT_TRUE(PumpUntil([this] { return m_frame->Recording().Pending() == 0; }, 5000ms));
    EXPECT_EQ(EventLines(), std::vector<std::string>{"T3;start;30.1;>;30.0"});
    EXPECT_EQ(Status(STATUS_ALARM), wxString::FromUTF8("alarm trwa: T3")) << "seen, and not back";
}

TEST_F(AlarmWatchTest, F8AcknowledgesTheNewestAlarmAndTheAlarmFieldSaysSo)
{
    ASSERT_TRUE(LoggerSession({"--period", "0.2", "--live-values", "3=25.0:31.2:29.0"}));
    SetLimitsInDialog(2, "", "30");
    ASSERT_TRUE(PumpUntil([this] { return Status(STATUS_ALARM).StartsWith("ALARM"); }, 10000ms));

    // The pointer over the alarm field: its tooltip names the key (after the alarm's whole
    // text, if the field cuts it short); elsewhere on the bar, none.
    wxRect field;
    ASSERT_TRUE(StatusBar(m_frame)->GetFieldRect(STATUS_ALARM, field));
    MoveOverStatusBar(field.GetPosition() + wxPoint(4, 4));
    EXPECT_TRUE(StatusBar(m_frame)->GetToolTipText().EndsWith(
        wxString::FromUTF8("kliknięcie lub F8: potwierdzenie alarmu")))
        << StatusBar(m_frame)->GetToolTipText();
    ASSERT_TRUE(StatusBar(m_frame)->GetFieldRect(STATUS_RECORDS, field));
    MoveOverStatusBar(field.GetPosition() + wxPoint(4, 4));
    EXPECT_EQ(StatusBar(m_frame)->GetToolTipText(), wxString());

    // F8 with the focus in the table, the page the alarm shows on.
    EXPECT_TRUE(PressAccelerator(measurementGrid->GetGridWindow(), WXK_F8));
    EXPECT_FALSE(Status(STATUS_ALARM).StartsWith("ALARM")) << Status(STATUS_ALARM);
    // Another key does nothing of the kind.
    EXPECT_FALSE(PressAccelerator(measurementGrid->GetGridWindow(), WXK_F7));
}

TEST_F(AlarmWatchTest, AHysteresisWithoutRoomBetweenTheLimitsIsRefused)
{
    MakeFrame();
    // Each refused text leaves the dialog open with a box; the last one is taken.
    m_boxes.Push({wxID_OK, {}, {}, {}, {}}, [](wxDialog& dialog) {
        auto& limits = dynamic_cast<AlarmLimitsDialog&>(dialog);
        EXPECT_EQ(limits.HysteresisField()->GetValue(), "0.2") << "the default";
        limits.Field(1, false)->ChangeValue("29,8");
        limits.Field(1, true)->ChangeValue("30");
        for (const char* text : {"0,2", "0.25", "-0.1", "", "0,2C"})
        {
            limits.HysteresisField()->ChangeValue(text);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(&dialog);
            dialog.ProcessWindowEvent(ok);
        }
        limits.HysteresisField()->ChangeValue("0,15");
    });
    Click(AlarmsButton(m_frame));
    const wxString rule = wxString::FromUTF8(
        "T2: histereza (%s °C) musi być mniejsza od odstępu między dolną a górną granicą (0.2 °C).");
    const wxString number = wxString::FromUTF8("Histereza musi być liczbą nie mniejszą od zera.");
    EXPECT_EQ(m_boxes.Messages(), (std::vector<wxString>{wxString::Format(rule, "0.2"), wxString::Format(rule, "0.25"),
                                                         number, number, number, wxString()}));
    EXPECT_EQ(m_frame->Recording().Alarms().Hysteresis(), 0.15);
    EXPECT_EQ(ChartLimits()[1].low, 29.8);
    EXPECT_NE(OptionsText().Find("histereza=0.15"), wxNOT_FOUND) << OptionsText();
}

TEST_F(AlarmWatchTest, LimitsKeepEveryDecimalTypedThroughTheOptionsFile)
{
    MakeFrame();
    m_boxes.Push({wxID_OK, {}, {}, {}, {}}, [](wxDialog& dialog) {
        auto& limits = dynamic_cast<AlarmLimitsDialog&>(dialog);
        limits.Field(0, false)->ChangeValue("-0,0625");
        limits.Field(0, true)->ChangeValue("21,125");
        limits.HysteresisField()->ChangeValue("0,005");
    });
    Click(AlarmsButton(m_frame));
    for (const char* kept : {"T1_dolna=-0.0625", "T1_gorna=21.125", "histereza=0.005"})
        EXPECT_NE(OptionsText().Find(kept), wxNOT_FOUND) << kept << " in\n" << OptionsText();

    // The next start reads them back as they were typed, and judges by them.
    CloseSession();
    MakeFrame();
    EXPECT_EQ(ChartLimits()[0].low, -0.0625);
    EXPECT_EQ(ChartLimits()[0].high, 21.125);
    EXPECT_EQ(m_frame->Recording().Alarms().Hysteresis(), 0.005);
    EXPECT_TRUE(CellOutsideLimits("T1=21.13C", ChartLimits()));
    EXPECT_FALSE(CellOutsideLimits("T1=21.12C", ChartLimits()));
    EXPECT_TRUE(CellOutsideLimits("T1=-0.07C", ChartLimits()));
    EXPECT_FALSE(CellOutsideLimits("T1=-0.06C", ChartLimits()));
    m_boxes.Push({wxID_CANCEL, {}, {}, {}, {}}, [](wxDialog& dialog) {
        auto& limits = dynamic_cast<AlarmLimitsDialog&>(dialog);
        EXPECT_EQ(limits.Field(0, false)->GetValue(), "-0.0625");
        EXPECT_EQ(limits.Field(0, true)->GetValue(), "21.125");
        EXPECT_EQ(limits.HysteresisField()->GetValue(), "0.005");
    });
    Click(AlarmsButton(m_frame));
}
} // namespace
