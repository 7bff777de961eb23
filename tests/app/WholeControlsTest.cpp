/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/WholeControlsTest.cpp
// Purpose:     Every control of every page whole at the window's sizes, no toolkit
//              warning, and a status bar whose usual texts show whole
/////////////////////////////////////////////////////////////////////////////

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>

#include "app/QuietStatusBar.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "tests/support/GuiTestSupport.h"
#include "unattended/Recorder.h"

namespace
{
using namespace std::chrono_literals;

/// Windows that scroll or stretch by design: any size is whole for them.
bool ScrollsOrStretches(const wxWindow* window)
{
    return window == measurementGrid || window == fileGrid || window == chartPanel || window == statisticsPanel ||
           dynamic_cast<const wxScrollHelper*>(window) != nullptr;
}

/// Every shown control under `window` that is smaller than its best size, with its sizes.
void CollectSqueezed(wxWindow* window, std::vector<std::string>& squeezed)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShown() || child->IsTopLevel() || child == measurementGrid || child == fileGrid ||
            child == chartPanel || child == statisticsPanel)
            continue;
        const wxSize size = child->GetSize();
        wxSize best = child->GetBestSize();
        // A width the layout sets (the period's narrow boxes) is the control's own.
        if (child->GetMinSize().x != wxDefaultCoord)
            best.x = child->GetMinSize().x;
        if (!ScrollsOrStretches(child) && (size.x < best.x || size.y < best.y))
        {
            std::ostringstream line;
            line << wxString(child->GetClassInfo()->GetClassName()).utf8_str() << " \""
                 << child->GetLabel().utf8_str() << "\" " << size.x << "x" << size.y << " < " << best.x << "x"
                 << best.y;
            squeezed.push_back(line.str());
        }
        CollectSqueezed(child, squeezed);
    }
}

/// What the program writes to stderr while `action` runs: where GTK puts its warnings.
std::string StderrDuring(const std::string& file, const std::function<void()>& action)
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    action();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WholeControls : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }

    /// Shows each page in turn and lists the controls cut short on any of them.
    std::vector<std::string> SqueezedOnEveryPage()
    {
        std::vector<std::string> squeezed;
        for (size_t page = 0; page < notebook->GetPageCount(); ++page)
        {
            notebook->SetSelection(page);
            PumpFor(150ms);
            std::vector<std::string> here;
            CollectSqueezed(notebook->GetPage(page), here);
            for (const std::string& line : here)
                squeezed.push_back(notebook->GetPageText(page).utf8_str().data() + std::string(": ") + line);
        }
        notebook->SetSelection(0);
        return squeezed;
    }

    /// The frame at `size`, or at its least size where that is larger.
    void ResizeTo(wxSize size)
    {
        size.IncTo(m_frame->GetMinSize());
        m_frame->SetSize(size);
        EXPECT_TRUE(PumpUntil([&] { return m_frame->GetSize() == size; }, 2000ms));
        PumpFor(150ms);
    }
};

TEST_F(WholeControls, EveryControlOfEveryPageIsWholeAtTheWindowsSizesWithoutToolkitWarnings)
{
    std::vector<std::string> squeezedAtStart;
    const std::string warnings = StderrDuring(m_dir.File("stderr.txt"),
                                              [&]
                                              {
                                                  MakeFrame();
                                                  PumpFor(300ms);
                                                  squeezedAtStart = SqueezedOnEveryPage();
                                              });
    EXPECT_TRUE(squeezedAtStart.empty()) << "at the starting size:\n" << ::testing::PrintToString(squeezedAtStart);
    EXPECT_EQ(warnings.find("Gtk-"), std::string::npos) << warnings;

    const wxSize start = m_frame->GetSize();
    const wxSize least = m_frame->GetMinSize();
    const struct
    {
        const char* name;
        wxSize size;
    } sizes[] = {
        {"the minimum", least},
        {"minimum width, starting height", wxSize(least.x, start.y)},
        {"starting width, minimum height", wxSize(start.x, least.y)},
        {"larger", wxSize(start.x + 200, start.y + 150)},
    };
    for (const auto& size : sizes)
    {
        ResizeTo(size.size);
        const std::vector<std::string> squeezed = SqueezedOnEveryPage();
        EXPECT_TRUE(squeezed.empty()) << size.name << " " << size.size.x << "x" << size.size.y << ":\n"
                                      << ::testing::PrintToString(squeezed);
    }

    // The control page holds more than a small window: at the least size it scrolls.
    ResizeTo(least);
    notebook->SetSelection(2);
    PumpFor(150ms);
    auto* const scrolled = dynamic_cast<wxScrolledWindow*>(notebook->GetPage(2));
    ASSERT_NE(scrolled, nullptr);
    EXPECT_GE(scrolled->GetVirtualSize().y, scrolled->GetSizer()->GetMinSize().y);
}

using StatusFields = FrameTest;

/// Sets the texts, has the bar painted, and says which were cut; false when the recorder
/// put its own texts back before the paint.
bool CutFields(QuietStatusBar* bar, const std::vector<wxString>& texts, std::vector<int>& cut)
{
    for (size_t field = 0; field < texts.size(); ++field)
        bar->SetStatusText(texts[field], static_cast<int>(field));
    if (!PaintedNow(bar, 5000ms))
        return false;
    cut.clear();
    for (size_t field = 0; field < texts.size(); ++field)
    {
        if (bar->GetStatusText(static_cast<int>(field)) != texts[field])
            return false;
        if (bar->GetField(static_cast<int>(field)).IsEllipsized())
            cut.push_back(static_cast<int>(field));
    }
    return true;
}

TEST_F(StatusFields, TheUsualTextsShowWholeAtTheStartAndTheRecordingGivesWayFirst)
{
    auto* const bar = dynamic_cast<QuietStatusBar*>(StatusBar(m_frame));
    ASSERT_NE(bar, nullptr);
    const std::vector<wxString> longest = {
        wxString::FromUTF8("ponowne łączenie… COM12, 115200 b/s"),
        wxString::FromUTF8("odebrano: 9999999"),
        wxString::FromUTF8("ostatni pomiar: 23:59:59"),
        wxString::FromUTF8("zapis: termowid_2026-12-17.txt"),
        wxString::FromUTF8("ALARM T8=-100.00C < -100.5, 23:59:59"),
    };
    std::vector<int> cut;
    bool painted = false;
    for (int attempt = 0; attempt < 3 && !painted; ++attempt)
        painted = CutFields(bar, longest, cut);
    ASSERT_TRUE(painted);
    EXPECT_TRUE(cut.empty()) << "cut at the starting size: " << ::testing::PrintToString(cut);

    const int startWidth = m_frame->GetSize().x;
    std::vector<wxRect> before(STATUS_FIELDS);
    for (int field = 0; field < STATUS_FIELDS; ++field)
        bar->GetFieldRect(field, before[field]);
    m_frame->SetSize(m_frame->GetMinSize().x, m_frame->GetSize().y);
    PumpUntil([&] { return m_frame->GetSize().x == m_frame->GetMinSize().x; }, 2000ms);
    PumpFor(150ms);
    if (m_frame->GetSize().x >= startWidth)
        GTEST_SKIP() << "the window starts at its least width";
    for (int field = 0; field < STATUS_FIELDS; ++field)
    {
        wxRect now;
        bar->GetFieldRect(field, now);
        if (field == STATUS_RECORDING)
            EXPECT_LT(now.width, before[field].width);
        else
            EXPECT_EQ(now.width, before[field].width) << "field " << field;
    }
}
} // namespace
