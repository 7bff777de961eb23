/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/QuietStatusBarTest.cpp
// Purpose:     A changed status text is painted with the window's next frame, alone
/////////////////////////////////////////////////////////////////////////////

#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

using StatusBarPaint = FrameTest;

TEST_F(StatusBarPaint, AChangedTextWaitsForTheNextFrameAndPaintsItsFieldAlone)
{
    wxStatusBar* const bar = StatusBar(m_frame);
    PumpFor(200ms);
    std::vector<wxRect> paints;
    bar->Bind(wxEVT_PAINT,
              [&](wxPaintEvent& event)
              {
                  paints.push_back(bar->GetUpdateRegion().GetBox());
                  event.Skip();
              });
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
