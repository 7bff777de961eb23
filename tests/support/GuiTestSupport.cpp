/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/GuiTestSupport.cpp
// Purpose:     Shared helpers of the GUI tests
/////////////////////////////////////////////////////////////////////////////

#include "tests/support/GuiTestSupport.h"

#include <cstdlib>
#include <thread>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/TRM4810Frame.h"
#include "app/ZmienneStatyczne.h"
#include "link/ObslugaUART.h"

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
        if (answer.id == wxID_OK)
        {
            file->SetDirectory(answer.directory);
            file->SetFilename(answer.filename);
        }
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
        wxMilliSleep(static_cast<unsigned long>(answer.open.count()));
    return answer.id;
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

void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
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
    // The table's row count is program-wide and outlives a frame; when all tests run in
    // one process the next test must not start at the last one's row.
    measurementCount = 0;
    if (!DelayFrame())
        MakeFrame();
}

void FrameTest::MakeFrame()
{
    m_frame = new TRM4810Frame(nullptr);
    m_frame->ShowAndStart();
    wxYield();
}

void FrameTest::TearDown()
{
    // Stop a receive thread that a test left running before the frame goes.
    portOpen = false;
    PumpUntil([] { return !receiverRunning.load(); }, std::chrono::milliseconds(2000));
    if (m_frame)
    {
        m_frame->Destroy();
        PumpUntil([] { return wxTopLevelWindows.empty(); }, std::chrono::milliseconds(2000));
    }
}
