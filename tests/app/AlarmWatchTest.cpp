/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/AlarmWatchTest.cpp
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

#include "app/AlarmWatch.h"
#include "app/Recorder.h"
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
    ClickCell(measurementGrid, over, 4);
    EXPECT_EQ(measurementGrid->GetCellBackgroundColour(over, 4), *wxRED);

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
} // namespace
