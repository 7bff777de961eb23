/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/GuiTestSupport.cpp
// Purpose:     Shared helpers of the GUI tests
/////////////////////////////////////////////////////////////////////////////

#include "tests/support/GuiTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/ProceduryOgolne.h"
#include "unattended/Recorder.h"
#include "app/Timery.h"
#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"
#include "import/ZakladkaImportu.h"
#include "link/CComm.h"
#include "link/LinkConversation.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementStream.h"
#include "unattended/Recording.h"
#include "service/ServiceReplies.h"
#include "service/TrybSerwisowy.h"

// ----------------------------------------------------------------------------
// ModalRecorder
// ----------------------------------------------------------------------------

std::vector<wxString> ModalRecorder::Messages() const
{
    std::vector<wxString> out;
    // Copies only the message text of each recorded dialog, in the order the dialogs were entered;
    // kind, caption, style and paths stay in Dialogs().
    for (const RecordedDialog& d : m_dialogs)
        out.push_back(d.message);
    return out;
}

// Runs for each modal dialog in place of showing it: the id returned here becomes the dialog's
// ShowModal() result, so the box never appears and the program goes on as if the user had
// answered.
int ModalRecorder::Enter(wxDialog* dialog)
{
    RecordedDialog rec;
    rec.caption = dialog->GetTitle();
    // Link state and mark are read at the moment the dialog opens, before any answer or fill can
    // change the program.
    rec.linkState = CurrentLinkState();
    rec.marked = m_mark && m_mark();
    Answer answer;
    Fill fill;
    // Push adds an answer and a fill together, so both deques always have the same length and
    // popping both keeps each answer with its own fill. With an empty queue the default Answer (id
    // wxID_OK) and an empty fill are used, and each kind below may replace the id.
    const bool queued = !m_answers.empty();
    if (queued)
    {
        answer = m_answers.front();
        m_answers.pop_front();
        fill = m_fills.front();
        m_fills.pop_front();
    }
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
    {
        rec.kind = "message";
        rec.message = box->GetMessage();
        rec.style = box->GetMessageDialogStyle();
        if (!queued)
            answer.id = (rec.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }
    else if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
    {
        rec.kind = "file";
        rec.message = file->GetMessage();
        if (!queued)
            answer.id = wxID_CANCEL;
        // A typed path wins over directory and filename; both are applied only for an OK answer,
        // so a cancelled dialog keeps what the program set.
        if (answer.id == wxID_OK && !answer.typedPath.empty())
            TypePath(*file, answer.typedPath);
        else if (answer.id == wxID_OK)
        {
            file->SetDirectory(answer.directory);
            file->SetFilename(answer.filename);
        }
        // Read after the answer is applied, so the record shows what the program will get back
        // from the dialog.
        rec.directory = file->GetDirectory();
        rec.path = file->GetPath();
    }
    else if (auto* dir = dynamic_cast<wxDirDialog*>(dialog))
    {
        rec.kind = "dir";
        rec.message = dir->GetMessage();
        if (!queued)
            answer.id = wxID_CANCEL;
    }
    else
    {
        // Any other dialog is recorded under its class name and, unless queued, cancelled.
        rec.kind = dialog->GetClassInfo()->GetClassName();
        if (!queued)
            answer.id = wxID_CANCEL;
    }
    // The fill runs for every kind of dialog, after the answer is chosen and before the record is
    // stored.
    if (fill)
        fill(*dialog);
    // Stored before the "open" wait, so a box opened during that wait is recorded after this one.
    m_dialogs.push_back(rec);
    // With a zero open time the answer returns at once and no events are processed here.
    if (answer.open.count() > 0)
    {
        // A real modal dialog runs its own event loop; so does this one while "open".
        wxGUIEventLoop loop;
        wxTimer close;
        // IsRunning() is false while a nested loop runs inside this one, so the timer re-arms
        // every 20 ms until that box has returned.
        close.Bind(wxEVT_TIMER, [&loop, &close](wxTimerEvent&) {
            // A box opened meanwhile runs its own loop inside this one: this one ends after it.
            if (loop.IsRunning())
                loop.Exit();
            else
                close.StartOnce(20);
        });
        // E.g. open of 500 ms: the timer fires after 500 ms and ends the loop, unless a nested box
        // still runs.
        close.StartOnce(static_cast<int>(answer.open.count()));
        // Blocks until the timer exits the loop; timers and queued events are handled meanwhile.
        loop.Run();
    }
    return answer.id;
}

void ModalRecorder::TypePath(wxFileDialog& dialog, const wxString& path)
{
    // What the user does in the GTK chooser: types the path into the location box of a
    // save dialog, or picks the file (from "Recent", "Search") in an open dialog. The
    // test binary does not link GTK itself, hence the look-up.
    using SetName = void (*)(void*, const char*);
    using Select = int (*)(void*, const char*);
    // The dialog's native handle is what the GTK chooser functions receive.
    void* chooser = dialog.GetHandle();
    // The UTF-8 buffer is kept in a named variable so its data outlives the call below.
    const wxScopedCharBuffer utf8 = path.utf8_str();
    // Save dialogs take the name into their location box; open dialogs select an existing file
    // instead.
    if (dialog.HasFlag(wxFD_SAVE))
    {
        auto setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_set_current_name"));
        // On a failed look-up ASSERT_NE returns from this function, so the null pointer is never
        // called.
        ASSERT_NE(setName, nullptr);
        setName(chooser, utf8.data());
    }
    else
    {
        auto select = reinterpret_cast<Select>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_select_filename"));
        ASSERT_NE(select, nullptr);
        select(chooser, utf8.data());
    }
    // The chooser takes the path over asynchronously.
    EXPECT_TRUE(PumpUntil([&dialog] { return !dialog.GetPath().empty(); }, std::chrono::milliseconds(3000)));
}

// ----------------------------------------------------------------------------
// pumping
// ----------------------------------------------------------------------------

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The predicate is checked before the deadline, so a predicate already true returns true even
    // with a zero timeout.
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // wxYield runs pending events and timers; the short sleep keeps the loop from spinning a
        // core.
        wxYield();
        wxMilliSleep(2);
    }
    return true;
}

bool WaitConnected(std::chrono::milliseconds timeout)
{
    // True as soon as LinkIdle holds; false once the timeout passes without it.
    return PumpUntil(LinkIdle, timeout);
}

void PumpFor(std::chrono::milliseconds duration)
{
    // The predicate is never true, so this always pumps for the whole duration and the false
    // result is dropped.
    PumpUntil([] { return false; }, duration);
}

// ----------------------------------------------------------------------------
// program state
// ----------------------------------------------------------------------------

void ResetProgramState()
{
    // No receive thread of an earlier test may still touch the buffers reset here.
    ObslugaUART().StopReceiver();
    // EXPECT only: the resets below run even when the thread did not end in 3 s.
    EXPECT_TRUE(PumpUntil([] { return !receiverRunning.load(); }, std::chrono::milliseconds(3000)))
        << "a receive thread outlived its test";
    ResetApplicationState();
    ResetLinkState();
    ResetDeviceValues();
    ResetServiceState();
    ResetMeasurementState();
    ResetChartState();
    ResetImportPageState();
    // Hooks that tests install are cleared so none leaks into the next test.
    replyLineHook = nullptr;
    portOpenHook = nullptr;
    // System calls and timing of the recording writer go back to the real ones and the defaults.
    recordingSystemCalls = RealRecordingSystemCalls();
    recordingTiming = RecordingWriter::Timing{};
}

std::vector<std::vector<std::string>> TableRows()
{
    std::vector<std::vector<std::string>> rows;
    // Rows come from measurementCount, not the grid's row count, so grid rows past the count are
    // not read.
    for (int row = 0; row < measurementCount; ++row)
    {
        std::vector<std::string> fields;
        for (int col = 0; col < measurementGrid->GetNumberCols(); ++col)
            fields.push_back(std::string(measurementGrid->GetCellValue(row, col).utf8_str()));
        rows.push_back(fields);
    }
    return rows;
}

wxString Message(unsigned code)
{
    const MessageEntry* entry = FindMessage(code);
    // An unknown code gives an empty string.
    return entry ? wxString::FromUTF8(entry->text) : wxString();
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes untranslated; a file that fails to open leaves the result empty.
    std::ifstream in(path, std::ios::binary);
    // In one piece: a character at a time costs minutes for big files under ASan.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ----------------------------------------------------------------------------
// clicks
// ----------------------------------------------------------------------------

namespace
{
// Used only for its using-declarations: they make the frame's protected controls nameable from
// here, and no object of this type is ever made.
struct FrameControls : TRM4810Frame
{
    using TRM4810Frame::alarmsButton;
    using TRM4810Frame::reconnectCheck;
    using TRM4810Frame::recordingCheck;
    using TRM4810Frame::statusBar;
};
} // namespace

wxCheckBox* RecordingCheck(TRM4810Frame* frame)
{
    // The member pointer's type is that of TRM4810Frame, where the member is declared, so it
    // applies to a plain frame pointer without a cast.
    return frame->*(&FrameControls::recordingCheck);
}

wxCheckBox* ReconnectCheck(TRM4810Frame* frame)
{
    return frame->*(&FrameControls::reconnectCheck);
}

wxButton* AlarmsButton(TRM4810Frame* frame)
{
    return frame->*(&FrameControls::alarmsButton);
}

wxStatusBar* StatusBar(TRM4810Frame* frame)
{
    return frame->*(&FrameControls::statusBar);
}

bool ToolEnabled(int id)
{
    wxToolBar* bar = ToolBarHolding(id);
    // False when no toolbar holds the tool.
    return bar && bar->GetToolEnabled(id);
}

void ClickTool(int id)
{
    wxToolBar* bar = ToolBarHolding(id);
    // Each ASSERT returns early, so a missing or disabled tool is reported and nothing is sent.
    ASSERT_NE(bar, nullptr) << "no toolbar holds tool " << id;
    ASSERT_TRUE(bar->GetToolEnabled(id)) << "click on disabled tool " << id;
    ASSERT_TRUE(SendToolClick(id));
}

void Click(wxButton* button)
{
    ASSERT_NE(button, nullptr);
    // A user's click on a disabled control does nothing: a test that sends one tests nothing.
    ASSERT_TRUE(button->IsEnabled()) << "click on a disabled button \"" << button->GetLabel().utf8_str() << "\"";
    ASSERT_TRUE(SendClick(button));
}

void Click(wxCheckBox* box)
{
    ASSERT_NE(box, nullptr);
    // Same rule as for buttons: a disabled box fails the test instead of being clicked.
    ASSERT_TRUE(box->IsEnabled()) << "click on a disabled box \"" << box->GetLabel().utf8_str() << "\"";
    ASSERT_TRUE(SendClick(box));
}

void ClickCell(wxGrid* grid, int row, int col)
{
    ASSERT_NE(grid, nullptr);
    // Unlike the other clicks, a cell click is sent without any check on the grid's state.
    SendCellClick(*grid, row, col);
}

void ClickTab(int page)
{
    ASSERT_TRUE(SendTabClick(page)) << "no notebook";
}

bool PaintedNow(wxWindow* window, std::chrono::milliseconds timeout)
{
    // The counter sees only paints after its creation, so an earlier paint cannot satisfy the
    // wait.
    PaintCount paints(window);
    window->Refresh();
    // Update makes the invalidated area paint now rather than at the next idle time.
    window->Update();
    return PumpUntil([&paints] { return paints.Count() > 0; }, timeout);
}

void DrawChartPage()
{
    if (notebook->GetSelection() != 1)
    {
        ClickTab(1);
        // Shown for the first time, the page is laid out again once GTK has measured it,
        // and the window may grow for it: settled once the chart keeps its size a while.
        using Clock = std::chrono::steady_clock;
        // E.g. the size changes at 100 ms, which resets `since`; the wait ends at 400 ms if it
        // stays, or fails after 5 s.
        wxSize last = chartPanel->GetSize();
        Clock::time_point since = Clock::now();
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (chartPanel->GetSize() != last)
                {
                    last = chartPanel->GetSize();
                    since = Clock::now();
                }
                return Clock::now() - since >= std::chrono::milliseconds(300);
            },
            std::chrono::milliseconds(5000)))
            << "the chart page's layout never settled";
    }
    // The paint wait below treats rowCount turning non-negative as the sign that the chart was
    // drawn.
    rowCount = -1;
    // false: the background is not erased before the repaint.
    chartPanel->Refresh(false);
    chartPanel->Update();
    ASSERT_TRUE(PumpUntil([] { return rowCount >= 0; }, std::chrono::milliseconds(3000))) << "chart never painted";
}

bool SendCommandAs(uint8_t state, const std::string& command)
{
    // The state is set before the send and is not put back afterwards.
    SetLinkStateForTest(state);
    return ObslugaUART().SendCommand(command.data(), command.size());
}

bool ConnectToCommandMode(std::chrono::milliseconds timeout)
{
    // Cleared so an "OK" left from an earlier exchange cannot end the wait.
    serviceLine[0] = 0;
    const ConversationHandler service = ConversationHandlerOf(LINK_SERVICE);
    // An empty handler for LINK_SERVICE keeps the dispatcher from acting on the reply; the saved
    // one is restored whether or not "OK" came.
    SetConversationHandler(LINK_SERVICE, ConversationHandler());
    ClickTool(ID_TOOL_CONNECT);
    const bool answered = PumpUntil([] { return std::strcmp(serviceLine, "OK") == 0 && portOpen.load(); }, timeout);
    SetConversationHandler(LINK_SERVICE, service);
    // Clears the command sequence and the reply timer that the connect conversation left.
    ResetCommandSequence();
    Timery().StopReplyTimer();
    return answered;
}

bool ConversationIdle()
{
    // Idle only when all four hold; a command still queued for sending counts as busy.
    return !ConversationRuns() && CurrentLinkState() != LINK_SERVICE && CurrentLinkState() != LINK_FILE &&
           !txPending.load();
}

// ----------------------------------------------------------------------------
// ScratchDir
// ----------------------------------------------------------------------------

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the X's in this buffer in place, which is why it is a writable array.
    char buffer[] = "/tmp/termowid-test-XXXXXX";
    m_path = mkdtemp(buffer);
    // The old working directory is saved before changing, so the destructor can return to it.
    m_oldCwd = std::string(wxGetCwd().fn_str());
    wxSetWorkingDirectory(m_path);
}

ScratchDir::~ScratchDir()
{
    // The directory is left before it is removed.
    wxSetWorkingDirectory(m_oldCwd);
    // The path is single-quoted for the shell.
    const std::string command = "rm -rf '" + m_path + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_path;
}

// ----------------------------------------------------------------------------
// FrameTest
// ----------------------------------------------------------------------------

void FrameTest::SetUp()
{
    // The program's own options stay in the test's folder.
    setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
    ResetProgramState();
    // A fixture that overrides DelayFrame makes the frame itself later, e.g. through
    // LoggerSession.
    if (!DelayFrame())
        MakeFrame();
}

void FrameTest::MakeFrame()
{
    m_frame = new TRM4810Frame(nullptr);
    m_frame->ShowAndStart();
    // One yield lets the events queued by showing and starting run before the test goes on.
    wxYield();
}

void FrameTest::WriteSettings(int port, int baud)
{
    // A temporary stream: the file is written and closed by the end of the statement, inside the
    // scratch directory.
    std::ofstream(m_dir.File("ustawienia.ini"), std::ios::binary)
        << ">com " << port << "\n>baud " << baud << "\n>path \n\n";
}


bool FrameTest::LoggerSession(SessionOptions options)
{
    std::vector<std::string> simulator;
    // Only an index other than the default 7 passes a rate; e.g. index 3 gives "--rate" and
    // baudTable[3].
    if (options.baudIndex != 7)
        simulator = {"--rate", std::to_string(baudTable[options.baudIndex])};
    // The test's own options come after the rate, so they can override it.
    simulator.insert(simulator.end(), options.simulator.begin(), options.simulator.end());
    // The simulator is on port 1, the same port the settings file names.
    m_logger = std::make_unique<SimulatorProcess>(m_dir.Path(), 1, simulator);
    WriteSettings(1, options.baudIndex);
    if (!m_frame)
        MakeFrame();
    // The page is chosen before the connect click.
    if (options.notebookPage != 0)
        notebook->SetSelection(static_cast<size_t>(options.notebookPage));
    ClickTool(ID_TOOL_CONNECT);
    if (!options.waitConnected)
        return true;
    const bool connected = WaitConnected(std::chrono::milliseconds(20000));
    EXPECT_TRUE(connected) << "state " << int(CurrentLinkState()) << ", last open error " << receiverOpenError.load() << "\n"
                           << m_logger->Transcript();
    // gtest builds the message only on failure, so Dialogs()[0] is read only when a box was
    // recorded.
    EXPECT_TRUE(m_boxes.Dialogs().empty()) << m_boxes.Dialogs()[0].message;
    return connected && m_boxes.Dialogs().empty();
}

void FrameTest::CloseSession()
{
    // TearDown stops the receiver, destroys the frame and stops the simulator.
    TearDown();
    // Nulled so the TearDown that gtest calls later does not destroy it again.
    m_frame = nullptr;
    // Clears recorded dialogs; queued answers are kept.
    m_boxes.Clear();
    ResetProgramState();
}

SimulatorProcess& FrameTest::Logger() const
{
    // Calling this before any LoggerSession throws instead of dereferencing null.
    if (!m_logger)
        throw std::logic_error("no LoggerSession");
    return *m_logger;
}

bool FrameTest::WaitQuiet(std::chrono::milliseconds timeout)
{
    // One deadline for both waits, so their total stays within the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!PumpUntil(ConversationIdle, timeout))
        return false;
    if (!m_logger)
        return true;
    // The simulator writes a line of its transcript once the line has paused or turned
    // round; the reply to the last command therefore stands after it once it is complete.
    return PumpUntil(
        [this] {
            // Scanned from the newest line: if the last RX line is also the last line, its reply
            // is not written yet and the wait goes on; a transcript without any RX line counts as
            // caught up.
            const std::vector<std::string> lines = m_logger->TailLines();
            for (auto line = lines.rbegin(); line != lines.rend(); ++line)
                if (line->find(" RX \"") != std::string::npos)
                    return line != lines.rbegin();
            return true;
        },
        std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   deadline - std::chrono::steady_clock::now())));
}

std::vector<std::string> FrameTest::Received()
{
    std::vector<std::string> commands;
    for (const std::string& line : Logger().ReceivedLines())
        commands.push_back(QuotedBytes(line));
    return commands;
}

std::vector<std::string> FrameTest::ReceivedSince(size_t from)
{
    const std::vector<std::string> all = Received();
    // `from` is clamped to the count, so a start past the end gives an empty vector.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

void FrameTest::TearDown()
{
    // Stop a receive thread that a test left running before the frame goes.
    EXPECT_TRUE(ObslugaUART().StopReceiver()) << "the receive thread did not end";
    if (m_frame)
    {
        // Destroy is deferred, so events are pumped until every top-level window is gone, at most
        // 2 s, and the result is not checked.
        m_frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.empty(); }, std::chrono::milliseconds(2000));
    }
    // The simulator is stopped only after the frame and the receive thread are gone.
    m_logger.reset();
}
