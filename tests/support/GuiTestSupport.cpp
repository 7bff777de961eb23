/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/GuiTestSupport.cpp
// Purpose:     Shared helpers of the GUI tests
/////////////////////////////////////////////////////////////////////////////

#include "tests/support/GuiTestSupport.h"

#include "service/ServiceReplies.h"

#include <cstdlib>
#include <fstream>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/ObslugaUART.h"
#include "service/TrybSerwisowy.h"

// ----------------------------------------------------------------------------
// ModalRecorder
// ----------------------------------------------------------------------------

std::vector<wxString> ModalRecorder::Messages() const
{
    std::vector<wxString> out;
    for (const RecordedDialog& d : m_dialogs)
        out.push_back(d.message);
    return out;
}

int ModalRecorder::Enter(wxDialog* dialog)
{
    RecordedDialog rec;
    rec.caption = dialog->GetTitle();
    Answer answer;
    const bool queued = !m_answers.empty();
    if (queued)
    {
        answer = m_answers.front();
        m_answers.pop_front();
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
        if (answer.id == wxID_OK && !answer.typedPath.empty())
            TypePath(*file, answer.typedPath);
        else if (answer.id == wxID_OK)
        {
            file->SetDirectory(answer.directory);
            file->SetFilename(answer.filename);
        }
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
        rec.kind = dialog->GetClassInfo()->GetClassName();
        if (!queued)
            answer.id = wxID_CANCEL;
    }
    m_dialogs.push_back(rec);
    if (answer.open.count() > 0)
    {
        // A real modal dialog runs its own event loop; so does this one while "open".
        wxGUIEventLoop loop;
        wxTimer close;
        close.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        close.StartOnce(static_cast<int>(answer.open.count()));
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
    void* chooser = dialog.GetHandle();
    const wxScopedCharBuffer utf8 = path.utf8_str();
    if (dialog.HasFlag(wxFD_SAVE))
    {
        auto setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_set_current_name"));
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
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        wxYield();
        wxMilliSleep(2);
    }
    return true;
}

bool WaitConnected(std::chrono::milliseconds timeout)
{
    return PumpUntil(
        [] { return linkState == LINK_ONLINE && portOpen.load() && commandSequence[commandCursor] == SEQUENCE_END; },
        timeout);
}

void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

// ----------------------------------------------------------------------------
// program state
// ----------------------------------------------------------------------------

void ResetProgramState()
{
    // No receive thread of an earlier test may still touch the buffers reset here.
    ObslugaUART().StopReceiver();
    EXPECT_TRUE(PumpUntil([] { return !receiverRunning.load(); }, std::chrono::milliseconds(3000)))
        << "a receive thread outlived its test";
    defaultSaveDir.clear();
    savePath.clear();
    startDir.clear();
    portNumber = 0;
    baudIndex = 0;
    linkState = LINK_NONE;
    searchPhase = SEARCH_FRESH;
    std::memset(commandSequence, 0, sizeof commandSequence);
    commandCursor = 0;
    measurementCount = 0;
    measurementTableWrapped = false;
    sensorMask = 0;
    savedCellColour = wxColour();
    statusFlags = 0;
    ResetDeviceValues();

    portOpen = false;
    std::memset(rxRing, 0, sizeof rxRing);
    rxRead = rxRing;
    rxWrite.store(rxRing);
    std::memset(txBuffer, 0, sizeof txBuffer);
    txStart = txEnd = txBuffer;
    txPending = false;
    lineTerminator = '\r';
    std::memset(serviceLine, 0, sizeof serviceLine);
    std::memset(fileLine, 0, sizeof fileLine);
    serviceReplyReady = false;
    fileReplyReady = false;
    lastRxWrite = rxRing;
}

// ----------------------------------------------------------------------------
// ScratchDir
// ----------------------------------------------------------------------------

ScratchDir::ScratchDir()
{
    char buffer[] = "/tmp/termowid-test-XXXXXX";
    m_path = mkdtemp(buffer);
    m_oldCwd = std::string(wxGetCwd().fn_str());
    wxSetWorkingDirectory(m_path);
}

ScratchDir::~ScratchDir()
{
    wxSetWorkingDirectory(m_oldCwd);
    const std::string command = "rm -rf '" + m_path + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_path;
}

// ----------------------------------------------------------------------------
// FrameTest
// ----------------------------------------------------------------------------

void FrameTest::SetUp()
{
    ResetProgramState();
    if (!DelayFrame())
        MakeFrame();
}

void FrameTest::MakeFrame()
{
    m_frame = new TRM4810Frame(nullptr);
    // Without a window manager the X focus goes to whichever test process last mapped a
    // window; the activations that follow belong to no test and would cut its
    // conversations. Tests that want one call OnActivate themselves.
    m_frame->Bind(wxEVT_ACTIVATE, [](wxActivateEvent&) {});
    m_frame->ShowAndStart();
    wxYield();
}

void FrameTest::WriteSettings(int port, int baud)
{
    std::ofstream(m_dir.File("ustawienia.ini"), std::ios::binary)
        << ">com " << port << "\n>baud " << baud << "\n>path \n\n";
}

void FrameTest::ClickConnect()
{
    wxCommandEvent click(wxEVT_TOOL, ID_TOOL_CONNECT);
    m_frame->OnConnectTool(click);
}

void FrameTest::TearDown()
{
    // Stop a receive thread that a test left running before the frame goes.
    EXPECT_TRUE(ObslugaUART().StopReceiver()) << "the receive thread did not end";
    if (m_frame)
    {
        m_frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.empty(); }, std::chrono::milliseconds(2000));
    }
}
