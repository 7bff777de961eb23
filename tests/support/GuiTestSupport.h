/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/GuiTestSupport.h
// Purpose:     Shared helpers of the GUI tests: modal box recorder, event pumping,
//              a scratch working directory and the main frame fixture
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include "tests/support/ProgramDriver.h"
#include "tests/support/SimulatedPorts.h"

class TRM4810Frame;
class wxButton;
class wxCheckBox;
class wxDialog;
class wxFileDialog;
class wxGrid;
class wxStatusBar;

/// The frame's own controls that no program-wide pointer reaches.
wxCheckBox* RecordingCheck(TRM4810Frame* frame);
wxCheckBox* ReconnectCheck(TRM4810Frame* frame);
wxButton* AlarmsButton(TRM4810Frame* frame);
wxStatusBar* StatusBar(TRM4810Frame* frame);

/// One modal dialog that the program opened during a test.
struct RecordedDialog
{
    wxString kind;    ///< "message", "file", "dir" or the class name
    wxString caption; ///< title of the box
    wxString message;
    long style = 0;
    wxString directory; ///< file dialogs: GetDirectory() and GetPath() as answered
    wxString path;
    uint8_t linkState = 0; ///< the link's state when the dialog was shown
    bool marked = false;   ///< what the recorder's mark said when the dialog was shown
};

/// Answers every modal dialog of the program without showing it, records it, and so
/// never lets an unexpected box hang a headless run. Answers are taken from a queue in
/// order; when the queue is empty message boxes get OK and other dialogs Cancel.
class ModalRecorder : public wxModalDialogHook
{
public:
    /// How one dialog is answered. For file and directory dialogs `directory` and
    /// `filename` are set on the dialog before it "returns".
    struct Answer
    {
        int id = wxID_OK;
        wxString directory;
        wxString filename;
        /// How long the dialog stays "open" before it returns; events (timers, the
        /// receive thread's hand-overs) are processed meanwhile, as in a real modal loop.
        std::chrono::milliseconds open{0};
        /// For a file dialog: a whole path typed into its location box (save) or picked
        /// from elsewhere (open), so that GetPath() differs from GetDirectory().
        wxString typedPath;
    };
    /// What the user does in a dialog of the program's own before it returns (choose in
    /// its controls).
    using Fill = std::function<void(wxDialog&)>;

    ModalRecorder() { Register(); }
    ~ModalRecorder() override { Unregister(); }

    void Push(Answer answer, Fill fill = {})
    {
        m_answers.push_back(std::move(answer));
        m_fills.push_back(std::move(fill));
    }
    void PushId(int id) { Push(Answer{id, {}, {}, {}, {}}); }
    /// Forgets the answers that no dialog has taken.
    void DropAnswers()
    {
        m_answers.clear();
        m_fills.clear();
    }

    /// Asked as each dialog is shown; its answer is kept as the dialog's `marked` (a test's
    /// own view of the program then, e.g. "reconnection tries run").
    void SetMark(std::function<bool()> mark) { m_mark = std::move(mark); }

    const std::vector<RecordedDialog>& Dialogs() const { return m_dialogs; }
    /// Messages of the recorded boxes, in order.
    std::vector<wxString> Messages() const;
    void Clear() { m_dialogs.clear(); }

protected:
    int Enter(wxDialog* dialog) override;
    static void TypePath(wxFileDialog& dialog, const wxString& path);
    void Exit(wxDialog*) override {}

private:
    std::deque<Answer> m_answers;
    std::deque<Fill> m_fills;
    std::vector<RecordedDialog> m_dialogs;
    std::function<bool()> m_mark;
};

/// Pumps events (timers, queued events) until pred is true or the time is up.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
/// Pumps events until the link is on line with no conversation under way (the connect
/// conversation that a successful search starts has ended), or the time is up.
bool WaitConnected(std::chrono::milliseconds timeout);
/// Pumps events for a while.
void PumpFor(std::chrono::milliseconds duration);

/// Puts every program-wide variable back to its value at program start, as a fresh
/// process would have it: each area's own reset, file-level statics included.
void ResetProgramState();

/// The table's rows 0..measurementCount-1, each as its cells' texts (the records' fields).
std::vector<std::vector<std::string>> TableRows();

/// The text of a catalogue message, as its box shows it.
wxString Message(unsigned code);
/// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// ----------------------------------------------------------------------------
// clicks: each through the control's own event, so that the wiring is tested too; the
// click of tests/support/ProgramDriver.h, checked
// ----------------------------------------------------------------------------

/// A tool of the main toolbar or of the chart page's toolbar, sent by its toolbar.
void ClickTool(int id);
/// Whether that tool can be clicked now.
bool ToolEnabled(int id);
void Click(wxButton* button);
/// Flips the box, then sends its click.
void Click(wxCheckBox* box);
/// A left click on a cell: the grid's click event and, when a handler passed it on, the
/// move of the grid cursor that follows it (the select event).
void ClickCell(wxGrid* grid, int row, int col);
/// The notebook's tab of page `page`: the page changes, then the notebook's button-up.
void ClickTab(int page);
/// The chart page in front and drawn, now, with the table as it is.
void DrawChartPage();
/// Refreshes and updates window; whether it painted within timeout.
bool PaintedNow(wxWindow* window, std::chrono::milliseconds timeout);

/// Sends a command as a conversation step does, with the link in `state` meanwhile (the
/// tests that drive the link themselves).
bool SendCommandAs(uint8_t state, const std::string& command);

/// No conversation under way: the cursor on its end marker, the link out of the
/// conversation states and no command waiting to go out.
bool ConversationIdle();

/// Tool 1000 with the logger on a port, and the connect conversation that the search
/// starts ended once its "+++" has been answered (its dispatcher takes nothing meanwhile):
/// for tests that drive the link themselves with the logger in command mode on a quiet
/// line. The link stays LINK_SERVICE. False when no "OK" came in time.
bool ConnectToCommandMode(std::chrono::milliseconds timeout);

/// A fresh temporary directory that is the working directory while the object lives.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::string m_oldCwd;
};

/// How LoggerSession starts the logger and connects to it.
struct SessionOptions
{
    SessionOptions() = default;
    SessionOptions(std::initializer_list<std::string> simulatorOptions) : simulator(simulatorOptions) {}
    SessionOptions(std::vector<std::string> simulatorOptions) : simulator(std::move(simulatorOptions)) {}

    /// The line's rate as an index of baudTable: in the settings file and the simulator.
    SessionOptions& Rate(int index)
    {
        baudIndex = index;
        return *this;
    }
    /// The notebook page shown when tool 1000 is clicked.
    SessionOptions& Page(int page)
    {
        notebookPage = page;
        return *this;
    }
    /// Only the click: no wait for the connect conversation and no check of its end (a
    /// logger in the wrong mode, one that never answers).
    SessionOptions& ClickOnly()
    {
        waitConnected = false;
        return *this;
    }

    std::vector<std::string> simulator; ///< lkt4sim options; later ones win
    int baudIndex = 7;
    int notebookPage = 0;
    bool waitConnected = true;
};

/// Base fixture: a scratch working directory, a modal recorder, and the main frame
/// created and shown as the application does (start-up included).
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Creates, shows and starts the frame (already done by SetUp unless
    /// DelayFrame() returned true).
    void MakeFrame();
    virtual bool DelayFrame() const { return false; }

    /// Writes "ustawienia.ini" with this port and rate index (and no save folder).
    void WriteSettings(int port, int baud);

    /// The logger simulator on COM1 with `options`, the settings file naming COM1 and the
    /// rate, the frame (made here unless it is already), the click on tool 1000 through the
    /// wiring, and a wait until the connect conversation is over. True when it ended on
    /// line without any box (or, with ClickOnly, when the click was made).
    bool LoggerSession(SessionOptions options = {});
    /// Closes the frame, stops the simulator and puts the program state back, so that a
    /// test can go through several sessions, each from a clean start.
    void CloseSession();
    /// The simulator that LoggerSession started.
    SimulatorProcess& Logger() const;

    /// Waits until no conversation runs and the simulator's transcript has caught up: the
    /// last command it received has its answer after it. False after the timeout.
    bool WaitQuiet(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    /// Every command the logger received, in order ("+++" included), as bytes.
    std::vector<std::string> Received();
    /// What it received after the first `from` commands.
    std::vector<std::string> ReceivedSince(size_t from);

    ScratchDir m_dir;
    ModalRecorder m_boxes;
    TRM4810Frame* m_frame = nullptr;
    std::unique_ptr<SimulatorProcess> m_logger;
};
