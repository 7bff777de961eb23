/////////////////////////////////////////////////////////////////////////////
// Name:        app/Recorder.cpp
// Purpose:     Unattended logging in the window: the continuous recording of live
//              records, the program's own options, and the status bar
/////////////////////////////////////////////////////////////////////////////

#include "app/Recorder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/filefn.h>

#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/Recording.h"

std::time_t (*recordingClock)() = nullptr;

namespace
{
Recorder* gs_recorder = nullptr;

std::time_t Now()
{
    return recordingClock ? recordingClock() : std::time(nullptr);
}

std::tm LocalTime(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

std::string FileBytes(const wxString& path)
{
    const wxScopedCharBuffer bytes = path.fn_str();
    return std::string(bytes.data(), bytes.length());
}

const char OPTION_RECORDING[] = "/zapis_ciagly";
} // namespace

// ----------------------------------------------------------------------------
// options
// ----------------------------------------------------------------------------

wxString ProgramOptionsPath()
{
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    return wxFileName(paths.GetUserConfigDir() + "/termowid", "termowid.conf").GetFullPath();
}

ProgramOptions LoadProgramOptions()
{
    ProgramOptions options;
    const wxString path = ProgramOptionsPath();
    if (!wxFileName::FileExists(path))
        return options;
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    options.recording = config.ReadBool(OPTION_RECORDING, options.recording);
    return options;
}

void SaveProgramOptions(const ProgramOptions& options)
{
    const wxString path = ProgramOptionsPath();
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write(OPTION_RECORDING, options.recording);
    config.Flush();
}

// ----------------------------------------------------------------------------
// Recorder
// ----------------------------------------------------------------------------

Recorder::Recorder(wxStatusBar* bar, wxCheckBox* check)
    : m_bar(bar), m_check(check), m_writer(std::make_unique<RecordingWriter>()), m_timer(this)
{
    m_check->SetValue(LoadProgramOptions().recording);
    gs_recorder = this;
    liveRecordStored = &Recorder::OnLiveRecord;
    Bind(wxEVT_TIMER, &Recorder::OnTick, this);
    // The status bar follows the link and the writer once a second: its times are in
    // whole seconds, and an idle program should wake as little as it can.
    m_timer.Start(1000);
    UpdateStatus();
}

Recorder::~Recorder()
{
    m_timer.Stop();
    if (gs_recorder == this)
    {
        gs_recorder = nullptr;
        liveRecordStored = nullptr;
    }
    Stop();
}

void Recorder::Stop()
{
    m_writer->Stop();
}

void Recorder::OnCheck()
{
    ProgramOptions options = LoadProgramOptions();
    options.recording = m_check->GetValue();
    SaveProgramOptions(options);
    UpdateStatus();
}

std::string Recorder::Path() const
{
    return m_writer->Path();
}

std::size_t Recorder::Pending() const
{
    return m_writer->Pending();
}

void Recorder::OnLiveRecord(int row)
{
    if (gs_recorder)
        gs_recorder->Record(row);
}

void Recorder::Record(int row)
{
    const std::tm now = LocalTime(Now());
    ++m_received;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    m_lastTime = clock;
    if (!m_check->GetValue())
        return;
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    if (!table)
        return;
    const std::string name = RecordingFileName(now);
    if (name != m_day)
    {
        // The folder is fixed when the day's file is opened.
        m_day = name;
        const wxString workingDir = startDir.empty() ? wxGetCwd() : startDir;
        m_folder = savePath.empty() ? FileBytes(workingDir) + "/zapisy" : FileBytes(savePath);
    }
    std::array<std::string_view, MEASUREMENT_COLUMNS> cells;
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
        cells[static_cast<std::size_t>(col)] = table->GetCellBytes(row, col);
    std::string line;
    AppendMeasurementLine(line, cells);
    m_writer->Append(m_folder + "/" + name, std::move(line), savePath.empty());
}

void Recorder::OnTick(wxTimerEvent& /*event*/)
{
    UpdateStatus();
}

void Recorder::UpdateStatus()
{
    wxString link;
    switch (linkState)
    {
    case LINK_ONLINE:
    case LINK_SERVICE:
    case LINK_FILE:
        link.Printf(wxString::FromUTF8("połączono: COM%d, %d b/s"), portNumber, baudTable[baudIndex & 7]);
        break;
    case LINK_SEARCH:
        link = wxString::FromUTF8("wyszukiwanie urządzenia…");
        break;
    case LINK_LOST:
        link = wxString::FromUTF8("połączenie utracone");
        break;
    default:
        link = wxString::FromUTF8("brak połączenia");
        break;
    }
    wxString recording;
    bool failing = false;
    if (!m_check->GetValue())
        recording = wxString::FromUTF8("zapis ciągły wyłączony");
    else if (const std::string path = m_writer->Path(); m_writer->State() == RecordingState::Failing)
    {
        failing = true;
        recording.Printf(wxString::FromUTF8("BŁĄD ZAPISU %s: %s (ponowna próba co 10 s)"),
                         wxString(path.c_str(), wxConvFile), wxString::FromUTF8(std::strerror(m_writer->LastError())));
    }
    else if (path.empty())
        recording = wxString::FromUTF8("zapis ciągły: czeka na pomiary");
    else
        recording = wxString::FromUTF8("zapis: ") + wxString(path.c_str(), wxConvFile);

    const wxString texts[STATUS_FIELDS] = {
        link, wxString::Format(wxString::FromUTF8("odebrano: %ld"), m_received),
        m_lastTime.empty() ? wxString() : wxString::FromUTF8("ostatni pomiar: ") + m_lastTime, recording, wxString()};
    for (int field = 0; field < STATUS_FIELDS; ++field)
        if (m_bar->GetStatusText(field) != texts[field])
            m_bar->SetStatusText(texts[field], field);
    if (failing != m_failing)
    {
        m_failing = failing;
        m_bar->SetForegroundColour(failing ? *wxRED : wxNullColour);
        m_bar->Refresh();
    }
}
