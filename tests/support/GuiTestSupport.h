/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/GuiTestSupport.h
// Purpose:     Shared helpers of the GUI tests: modal box recorder, event pumping,
//              a scratch working directory and the main frame fixture
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/string.h>

class TRM4810Frame;
class wxDialog;
class wxFileDialog;

/// One modal dialog that the program opened during a test.
struct RecordedDialog
{
    wxString kind;    ///< "message", "file", "dir" or the class name
    wxString caption; ///< title of the box
    wxString message;
    long style = 0;
    wxString directory; ///< file dialogs: GetDirectory() and GetPath() as answered
    wxString path;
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

    ModalRecorder() { Register(); }
    ~ModalRecorder() override { Unregister(); }

    void Push(Answer answer) { m_answers.push_back(std::move(answer)); }
    void PushId(int id) { m_answers.push_back(Answer{id, {}, {}, {}, {}}); }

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
    std::vector<RecordedDialog> m_dialogs;
};

/// Pumps events (timers, queued events) until pred is true or the time is up.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
/// Pumps events until the link is on line with no conversation under way (the connect
/// conversation that a successful search starts has ended), or the time is up.
bool WaitConnected(std::chrono::milliseconds timeout);
/// Pumps events for a while.
void PumpFor(std::chrono::milliseconds duration);

/// Puts every program-wide variable back to its value at program start, as a fresh
/// process would have it.
void ResetProgramState();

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
    /// Tool 1000, as its click reaches the frame.
    void ClickConnect();

    ScratchDir m_dir;
    ModalRecorder m_boxes;
    TRM4810Frame* m_frame = nullptr;
};
