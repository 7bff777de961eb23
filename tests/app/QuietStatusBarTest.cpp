/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/QuietStatusBarTest.cpp
// Purpose:     A changed status text is painted with the window's next frame, alone;
//              the tooltip follows the field under the pointer
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include "app/QuietStatusBar.h"
#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

using StatusBarPaint = FrameTest;

namespace
{
/// The areas a window paints while this lives; the program's own handler paints all the same.
class PaintAreas
{
public:
    explicit PaintAreas(wxWindow* window) : m_window(window) { m_window->Bind(wxEVT_PAINT, &PaintAreas::OnPaint, this); }
    ~PaintAreas() { m_window->Unbind(wxEVT_PAINT, &PaintAreas::OnPaint, this); }
    PaintAreas(const PaintAreas&) = delete;
    PaintAreas& operator=(const PaintAreas&) = delete;
    std::vector<wxRect> areas;

private:
    void OnPaint(wxPaintEvent& event)
    {
        areas.push_back(m_window->GetUpdateRegion().GetBox());
        event.Skip();
    }
    wxWindow* m_window;
};
} // namespace

TEST_F(StatusBarPaint, AChangedTextWaitsForTheNextFrameAndPaintsItsFieldAlone)
{
    wxStatusBar* const bar = StatusBar(m_frame);
    PumpFor(200ms);
    // Unbound when the test ends, before the frame's next paint.
    PaintAreas painted(bar);
    const std::vector<wxRect>& paints = painted.areas;
    bar->SetStatusText("odebrano: 1", 1);
    // The stock bar paints at once, with whatever else of the window waits for a paint.
    EXPECT_TRUE(paints.empty());
    EXPECT_EQ(bar->GetStatusText(1), "odebrano: 1");
    ASSERT_TRUE(PumpUntil([&] { return !paints.empty(); }, 2000ms));
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(1, field));
    EXPECT_TRUE(std::any_of(paints.begin(), paints.end(), [&](const wxRect& area) { return area.Contains(field); }));
    wxRect other;
    ASSERT_TRUE(bar->GetFieldRect(3, other));
    EXPECT_TRUE(std::none_of(paints.begin(), paints.end(), [&](const wxRect& area) { return area.Intersects(other); }));
}

TEST_F(StatusBarPaint, TheTooltipFollowsTheFieldUnderThePointer)
{
    auto* const bar = dynamic_cast<QuietStatusBar*>(StatusBar(m_frame));
    ASSERT_NE(bar, nullptr);
    bar->SetFieldToolTip(4, "what to do");
    const wxString longText(wxString("a long text ") + wxString('x', 400) + " end");
    bar->SetStatusText("short", 0);
    bar->SetStatusText(longText, 2);
    bar->SetStatusText(wxString(), 4);
    // The fields' cut is known once they are drawn: the bar's own paint follows this one.
    ASSERT_TRUE(PaintedNow(bar, 5000ms)) << "the bar was never painted";
    auto at = [bar](int field) {
        wxRect rect;
        EXPECT_TRUE(bar->GetFieldRect(field, rect));
        return rect.GetPosition() + wxPoint(3, 3);
    };

    EXPECT_EQ(bar->ToolTipAt(at(0)), wxString()) << "shown whole: no tooltip";
    EXPECT_EQ(bar->ToolTipAt(at(2)), longText) << "cut short: the whole text";
    EXPECT_EQ(bar->ToolTipAt(at(4)), wxString()) << "a field's own tooltip waits for a text";
    bar->SetStatusText("ALARM", 4);
    EXPECT_EQ(bar->ToolTipAt(at(4)), "what to do");

    // The pointer moving along the bar sets and clears the bar's tooltip.
    auto move = [bar](const wxPoint& to) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(to);
        motion.SetEventObject(bar);
        bar->ProcessWindowEvent(motion);
        return bar->GetToolTipText();
    };
    EXPECT_EQ(move(at(4)), "what to do");
    EXPECT_EQ(move(at(2)), longText);
    EXPECT_EQ(move(at(0)), wxString());
}
