/////////////////////////////////////////////////////////////////////////////
// Name:        tests/app/WiringTest.cpp
// Purpose:     Every handler of the main frame is reached by its own event from its
//              own source, and lets the event go on or ends it as it should
/////////////////////////////////////////////////////////////////////////////

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/LinkConversation.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using namespace std::chrono_literals;

// One record per run of a probed handler, pushed by PROBE after the real handler returns.
struct Call
{
    // The handler's name as PROBE spells it, matched against Row::handler.
    std::string handler;
    // GetSkipped() read after the real handler: true means the event goes on to later handlers,
    // false means it ended there.
    bool skipped;
};

/// The real frame, with each handler noting that it ran and whether, after the real
/// handler's work, the event goes on.
class ProbeFrame : public TRM4810Frame
{
public:
    // No parent: the frame is a top-level window, and the test finds it gone by wxTopLevelWindows
    // becoming empty.
    ProbeFrame() : TRM4810Frame(nullptr) {}
    // Filled in run order; the test clears it before each row, so it holds only what that row's
    // send and any spontaneous toolkit events caused. The using declarations around it make
    // GUIFrame's protected controls reachable from the test's lambdas.
    std::vector<Call> calls;

    using GUIFrame::chartPanel;
    using GUIFrame::fileGrid;
    using GUIFrame::hoursText;
    using GUIFrame::minutesText;
    using GUIFrame::secondsText;
    using GUIFrame::importButton;
    using GUIFrame::markButton;
    using GUIFrame::measurementGrid;
    using GUIFrame::notebook;
    using GUIFrame::periodAcceptButton;
    using GUIFrame::refreshFilesButton;
    using GUIFrame::rtcAcceptButton;
    using GUIFrame::startCheck;
    using GUIFrame::startStopEnabledCheck;
    using GUIFrame::statisticsPanel;
    using GUIFrame::unmarkButton;

// The skip flag is cleared before the real handler runs, so the flag read afterwards is set only
// if that handler called Skip itself. Each expansion overrides one virtual handler of TRM4810Frame
// and keeps its real work.
#define PROBE(Handler, Event)                                                                                          \
    void Handler(Event& event) override                                                                                \
    {                                                                                                                  \
        event.Skip(false);                                                                                             \
        TRM4810Frame::Handler(event);                                                                                  \
        calls.push_back({#Handler, event.GetSkipped()});                                                               \
    }
    PROBE(OnActivate, wxActivateEvent)
    PROBE(OnClose, wxCloseEvent)
    PROBE(OnConnectTool, wxCommandEvent)
    PROBE(OnRefreshTool, wxCommandEvent)
    PROBE(OnStartStopTool, wxCommandEvent)
    PROBE(OnSaveTool, wxCommandEvent)
    PROBE(OnLoadTool, wxCommandEvent)
    PROBE(OnAboutTool, wxCommandEvent)
    PROBE(OnNotebookLeftUp, wxMouseEvent)
    PROBE(OnPageChanged, wxNotebookEvent)
    PROBE(OnGridCellLeftClick, wxGridEvent)
    PROBE(OnMarkButton, wxCommandEvent)
    PROBE(OnUnmarkButton, wxCommandEvent)
    PROBE(OnChartPaint, wxPaintEvent)
    PROBE(OnChartSize, wxSizeEvent)
    PROBE(OnSensor1Tool, wxCommandEvent)
    PROBE(OnSensor2Tool, wxCommandEvent)
    PROBE(OnSensor3Tool, wxCommandEvent)
    PROBE(OnSensor4Tool, wxCommandEvent)
    PROBE(OnSensor5Tool, wxCommandEvent)
    PROBE(OnSensor6Tool, wxCommandEvent)
    PROBE(OnSensor7Tool, wxCommandEvent)
    PROBE(OnSensor8Tool, wxCommandEvent)
    PROBE(OnStartCheck, wxCommandEvent)
    PROBE(OnStartStopEnabledCheck, wxCommandEvent)
    PROBE(OnRtcAccept, wxCommandEvent)
    PROBE(OnPeriodAccept, wxCommandEvent)
    PROBE(OnFileSelectCell, wxGridEvent)
    PROBE(OnRefreshFiles, wxCommandEvent)
    PROBE(OnImport, wxCommandEvent)
    PROBE(OnTimeAxisTool, wxCommandEvent)
    PROBE(OnFullViewTool, wxCommandEvent)
    PROBE(OnStatisticsTool, wxCommandEvent)
    PROBE(OnChartImageTool, wxCommandEvent)
    PROBE(OnCsvExportTool, wxCommandEvent)
    PROBE(OnStatisticsPaint, wxPaintEvent)
#undef PROBE
};

// DelayFrame returning true keeps the fixture from making its frame, so the test can put its own
// ProbeFrame in m_frame.
class Wiring : public FrameTest
{
protected:
    bool DelayFrame() const override { return true; }
};

/// Sends a command event of a control to it, as the toolkit does for a click.
void SendCommand(wxWindow* control, wxEventType type)
{
    // The control's own id and event object, so handlers bound by id or looking at the source see
    // the same as for a real click.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    // ProcessWindowEvent runs the control's handler chain, and a command event not ended there
    // goes up the parents to the frame.
    control->ProcessWindowEvent(event);
}

/// Runs send with the link marked on line, then takes the link down again.
void OnLine(const std::function<void()>& send)
{
    // Only the marked state changes; no link thread is started. It is reset to LINK_NONE
    // afterwards because every later row except these three expects the link off line.
    SetLinkStateForTest(LINK_ONLINE);
    send();
    SetLinkStateForTest(LINK_NONE);
}

TEST_F(Wiring, EachEventReachesItsHandlerAndGoesOnOrEndsThere)
{
    // The toolkit owns the frame once shown; m_frame lets the fixture's helpers such as ClickTool
    // act on it.
    auto* frame = new ProbeFrame;
    m_frame = frame;
    frame->ShowAndStart();
    wxYield();
    // The first group of rows relies on starting off line.
    ASSERT_EQ(CurrentLinkState(), LINK_NONE);

    // One event to send and what its handler must do: passesOn is the expected skip flag.
    struct Row
    {
        const char* handler;
        std::function<void()> send;
        bool passesOn;
    };
    // Off line: the conditional handlers end the event, the others let it go on.
    const Row rows[] = {
        {"OnActivate",
         [&] {
             // An activation (second argument true) aimed at the frame itself.
             wxActivateEvent event(wxEVT_ACTIVATE, true, frame->GetId());
             event.SetEventObject(frame);
             frame->ProcessWindowEvent(event);
         },
         false},
        {"OnConnectTool",
         [&] {
             commandSequence[0] = 1; // a conversation under way: the tool only waits
             commandCursor = 0;
             ClickTool(1000);
             // Put back afterwards so no later row finds a conversation pending.
             commandSequence[0] = SEQUENCE_END;
         },
         true},
        {"OnRefreshTool", [&] { ClickTool(1001); }, true},
        {"OnStartStopTool", [&] { ClickTool(1002); }, true},
        {"OnSaveTool", [&] { ClickTool(1003); }, true},
        {"OnLoadTool", [&] { ClickTool(1004); }, true},
        {"OnAboutTool", [&] { ClickTool(1005); }, true},
        {"OnNotebookLeftUp",
         [&] {
             // A left-button release with no position, delivered to the notebook.
             wxMouseEvent event(wxEVT_LEFT_UP);
             event.SetEventObject(frame->notebook);
             frame->notebook->ProcessWindowEvent(event);
         },
         true},
        {"OnPageChanged",
         [&] {
             // A change from page 0 to page 0, so the shown page stays the same.
             wxBookCtrlEvent event(wxEVT_NOTEBOOK_PAGE_CHANGED, frame->notebook->GetId(), 0, 0);
             event.SetEventObject(frame->notebook);
             frame->notebook->ProcessWindowEvent(event);
         },
         true},
        {"OnGridCellLeftClick",
         [&] {
             // Row 0, column 0 of the measurement grid; the grid is both the event's object and
             // its receiver.
             wxGridEvent event(frame->measurementGrid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, frame->measurementGrid, 0,
                               0);
             frame->measurementGrid->ProcessWindowEvent(event);
         },
         true},
        {"OnMarkButton", [&] { SendCommand(frame->markButton, wxEVT_BUTTON); }, true},
        {"OnUnmarkButton", [&] { SendCommand(frame->unmarkButton, wxEVT_BUTTON); }, true},
        // A paint event can only come from the toolkit, and only for a page in view.
        {"OnChartPaint",
         [&] {
             // ChangeSelection switches pages without sending a page-changed event, so no
             // OnPageChanged call joins this row's calls; Update asks for the paint at once, and
             // the pump lets the toolkit deliver it.
             frame->notebook->ChangeSelection(1);
             frame->chartPanel->Refresh();
             frame->chartPanel->Update();
             PumpUntil([&] { return !frame->calls.empty(); }, 2000ms);
             frame->notebook->ChangeSelection(0);
         },
         true},
        {"OnChartSize",
         [&] {
             // A size event carrying the panel's current size, so nothing is actually resized.
             wxSizeEvent event(frame->chartPanel->GetSize(), frame->chartPanel->GetId());
             event.SetEventObject(frame->chartPanel);
             frame->chartPanel->ProcessWindowEvent(event);
         },
         true},
        {"OnSensor1Tool", [&] { ClickTool(1006); }, true},
        {"OnSensor2Tool", [&] { ClickTool(1007); }, true},
        {"OnSensor3Tool", [&] { ClickTool(1008); }, true},
        {"OnSensor4Tool", [&] { ClickTool(1009); }, true},
        {"OnSensor5Tool", [&] { ClickTool(1010); }, true},
        {"OnSensor6Tool", [&] { ClickTool(1011); }, true},
        {"OnSensor7Tool", [&] { ClickTool(1012); }, true},
        {"OnSensor8Tool", [&] { ClickTool(1013); }, true},
        {"OnStartCheck", [&] { SendCommand(frame->startCheck, wxEVT_CHECKBOX); }, false},
        {"OnStartStopEnabledCheck", [&] { SendCommand(frame->startStopEnabledCheck, wxEVT_CHECKBOX); }, true},
        {"OnRtcAccept", [&] { SendCommand(frame->rtcAcceptButton, wxEVT_BUTTON); }, false},
        {"OnPeriodAccept", [&] { SendCommand(frame->periodAcceptButton, wxEVT_BUTTON); }, false},
        // On line the same three go on after their work (here a refused send: no link
        // thread runs, which the program reports).
        {"OnStartCheck", [&] { OnLine([&] { SendCommand(frame->startCheck, wxEVT_CHECKBOX); }); }, true},
        {"OnRtcAccept", [&] { OnLine([&] { SendCommand(frame->rtcAcceptButton, wxEVT_BUTTON); }); }, true},
        {"OnPeriodAccept",
         [&] {
             // ChangeValue sets the texts without sending text events, so only the button's
             // handler is recorded, with a period of 1, 2 and 3 to send.
             frame->hoursText->ChangeValue("1");
             frame->minutesText->ChangeValue("2");
             frame->secondsText->ChangeValue("3");
             OnLine([&] { SendCommand(frame->periodAcceptButton, wxEVT_BUTTON); });
         },
         true},
        {"OnFileSelectCell",
         [&] {
             // A cell selection at row 0, column 0 of the file grid.
             wxGridEvent event(frame->fileGrid->GetId(), wxEVT_GRID_SELECT_CELL, frame->fileGrid, 0, 0);
             frame->fileGrid->ProcessWindowEvent(event);
         },
         false},
        {"OnRefreshFiles", [&] { SendCommand(frame->refreshFilesButton, wxEVT_BUTTON); }, false},
        {"OnImport", [&] { SendCommand(frame->importButton, wxEVT_BUTTON); }, false},
        {"OnTimeAxisTool", [&] { ClickTool(1014); }, true},
        {"OnTimeAxisTool", [&] { ClickTool(1014); }, true},
        {"OnFullViewTool", [&] { ClickTool(1015); }, true},
        // Shown by the first click, so that its paint handler can be reached.
        {"OnStatisticsTool", [&] { ClickTool(1016); }, true},
        {"OnStatisticsPaint",
         [&] {
             // Unlike the chart's row, the wait is for this handler by name, since a chart paint
             // may be recorded first.
             frame->notebook->ChangeSelection(1);
             frame->statisticsPanel->Refresh();
             frame->statisticsPanel->Update();
             PumpUntil(
                 [&] {
                     for (const Call& call : frame->calls)
                         if (call.handler == "OnStatisticsPaint")
                             return true;
                     return false;
                 },
                 2000ms);
             frame->notebook->ChangeSelection(0);
         },
         true},
        {"OnStatisticsTool", [&] { ClickTool(1016); }, true},
        // An empty table: each tells so in a box, which the recorder answers.
        {"OnChartImageTool", [&] { ClickTool(1017); }, true},
        {"OnCsvExportTool", [&] { ClickTool(1018); }, true},
        // Last: the close destroys the frame.
        {"OnClose",
         [&] {
             // SetCanVeto(true) lets the handler refuse the close; the row expects the handler to
             // end the event.
             wxCloseEvent event(wxEVT_CLOSE_WINDOW, frame->GetId());
             event.SetEventObject(frame);
             event.SetCanVeto(true);
             frame->ProcessWindowEvent(event);
         },
         false},
    };

    // The toolkit may paint, size or activate by itself at any moment.
    const auto spontaneous = [](const std::string& h) {
        // Calls of these handlers are tolerated in any row, and their own rows may see them run
        // more than once.
        return h == "OnChartPaint" || h == "OnChartSize" || h == "OnActivate" || h == "OnStatisticsPaint";
    };
    // Taken before the rows: each of the eight sensor tools is clicked once, so the check at the
    // end expects bits 0 to 7 each flipped, e.g. 0x05 becomes 0xFA.
    const uint32_t mask = sensorMask;
    for (const Row& row : rows)
    {
        // Handler names repeat across rows, so a failure shows which handler but the row's
        // position must be told from the order of failures.
        SCOPED_TRACE(row.handler);
        frame->calls.clear();
        row.send();
        // Counts only runs of the row's own handler; a recorded call of any other handler must be
        // a spontaneous one.
        int ran = 0;
        for (const Call& call : frame->calls)
        {
            if (call.handler == row.handler)
            {
                ++ran;
                // Checked on every run, so a spontaneous handler must let the event go on or end
                // it the same way each time.
                EXPECT_EQ(call.skipped, row.passesOn);
            }
            else
            {
                EXPECT_TRUE(spontaneous(call.handler)) << call.handler << " ran instead";
            }
        }
        EXPECT_GE(ran, 1) << "handler not reached";
        if (!spontaneous(row.handler))
        {
            // A handler the toolkit never calls by itself must run exactly once per send.
            EXPECT_EQ(ran, 1);
        }
    }
    // Holds only if each sensor tool flipped one bit of sensorMask and no two flipped the same
    // bit.
    EXPECT_EQ(sensorMask, mask ^ 0xFFu) << "each sensor tool toggled its own bit";
    // The close destroyed the frame.
    EXPECT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 2000ms));
    // The frame no longer exists, so m_frame must not point at it.
    m_frame = nullptr;
}
// No DelayFrame override: the fixture makes the frame before the test body runs.
class ClickOnDisabled : public FrameTest
{
};

// A user's click on a disabled control does nothing, so a test's click on one fails it.
TEST_F(ClickOnDisabled, ButtonBoxAndToolFailTheTest)
{
    importButton->Disable();
    // EXPECT_FATAL_FAILURE passes only if the click reports a fatal failure whose message holds
    // the given text.
    EXPECT_FATAL_FAILURE(Click(importButton), "click on a disabled button");
    startStopEnabledCheck->Disable();
    EXPECT_FATAL_FAILURE(Click(startStopEnabledCheck), "click on a disabled box");
    // A depth-first search from the frame for the toolbar that holds the save tool; std::function
    // lets the lambda call itself.
    std::function<wxToolBar*(wxWindow*)> holding = [&holding](wxWindow* window) -> wxToolBar* {
        if (auto* bar = dynamic_cast<wxToolBar*>(window); bar && bar->FindById(ID_TOOL_SAVE))
            return bar;
        for (wxWindow* child : window->GetChildren())
            if (wxToolBar* bar = holding(child))
                return bar;
        return nullptr;
    };
    wxToolBar* bar = holding(m_frame);
    ASSERT_NE(bar, nullptr);
    // Disabled through the bar; ToolEnabled must see that first, so the failure that follows comes
    // from the click's check.
    bar->EnableTool(ID_TOOL_SAVE, false);
    EXPECT_FALSE(ToolEnabled(ID_TOOL_SAVE));
    EXPECT_FATAL_FAILURE(ClickTool(ID_TOOL_SAVE), "click on disabled tool");
    // m_boxes recorded no dialog, so none of the three clicks reached a handler that shows one.
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << "no click got through";
}
} // namespace
