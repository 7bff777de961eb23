/////////////////////////////////////////////////////////////////////////////
// Name:        app/Recorder.cpp
// Purpose:     Unattended logging in the window: the continuous recording of live
//              records, the program's own options, and the status bar
/////////////////////////////////////////////////////////////////////////////

#include "app/Recorder.h"

#include <array>
#include <cstring>
#include <string_view>

#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/stdpaths.h>
#include <wx/filefn.h>

#include "app/AlarmWatch.h"
#include "app/LinkWatch.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/Recording.h"

// A clock that can be set in place of the system one; while it is null, Now() reads std::time.
std::time_t (*recordingClock)() = nullptr;

namespace
{
// The one Recorder that live records reach through the static OnLiveRecord; set by the constructor
// and cleared by the destructor only while it still names that same object.
Recorder* gs_recorder = nullptr;

std::time_t Now()
{
    return recordingClock ? recordingClock() : std::time(nullptr);
}

// localtime_r fills a value owned by this call instead of the library's shared static result.
std::tm LocalTime(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// Keeps the path in the file system's own encoding; the length comes from the buffer rather than
// from a search for a terminator.
std::string FileBytes(const wxString& path)
{
    const wxScopedCharBuffer bytes = path.fn_str();
    return std::string(bytes.data(), bytes.length());
}

const char OPTION_RECORDING[] = "/zapis_ciagly";
const char OPTION_RECONNECT[] = "/ponowne_laczenie";
const char OPTION_HYSTERESIS[] = "/alarmy/histereza";

// Sensors are counted from zero here but from one in the key: sensor 0's upper limit is
// "/alarmy/T1_gorna".
wxString LimitKey(int s, bool high)
{
    return wxString::Format("/alarmy/T%d_%s", s + 1, high ? "gorna" : "dolna");
}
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

// With no options file the defaults are returned, and no file is created.
ProgramOptions LoadProgramOptions()
{
    ProgramOptions options;
    const wxString path = ProgramOptionsPath();
    if (!wxFileName::FileExists(path))
        return options;
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    options.recording = config.ReadBool(OPTION_RECORDING, options.recording);
    options.reconnect = config.ReadBool(OPTION_RECONNECT, options.reconnect);
    for (int s = 0; s < SENSOR_COUNT; ++s)
        for (bool high : {false, true})
        {
            // A reference to the low or high slot lets one parse serve both limits of a sensor.
            std::optional<double>& limit = high ? options.limits[s].high : options.limits[s].low;
            // A value edited by hand into something else counts as no limit.
            if (!ParseLimitText(std::string(config.Read(LimitKey(s, high), wxString()).utf8_str()), limit))
                limit.reset();
        }
    // And the default for a hysteresis that is none.
    if (!ParseHysteresisText(std::string(config.Read(OPTION_HYSTERESIS, wxString()).utf8_str()), options.hysteresis))
        options.hysteresis = DEFAULT_HYSTERESIS;
    return options;
}

void SaveProgramOptions(const ProgramOptions& options)
{
    const wxString path = ProgramOptionsPath();
    // The config folder and any missing parents are made first, so the file can be written on a
    // first run.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write(OPTION_RECORDING, options.recording);
    config.Write(OPTION_RECONNECT, options.reconnect);
    for (int s = 0; s < SENSOR_COUNT; ++s)
        for (bool high : {false, true})
            config.Write(LimitKey(s, high),
                         wxString::FromUTF8(LimitText(high ? options.limits[s].high : options.limits[s].low)));
    config.Write(OPTION_HYSTERESIS, wxString::FromUTF8(LimitText(options.hysteresis)));
    config.Flush();
}

// ----------------------------------------------------------------------------
// Recorder
// ----------------------------------------------------------------------------

Recorder::Recorder(wxStatusBar* bar, wxCheckBox* check, wxCheckBox* reconnectCheck)
    : m_bar(bar), m_check(check), m_writer(std::make_unique<RecordingWriter>()), m_timer(this)
{
    // The two check boxes start from the saved options, and both watchers redraw the status bar
    // through UpdateStatus when their state changes.
    const ProgramOptions options = LoadProgramOptions();
    m_check->SetValue(options.recording);
    reconnectCheck->SetValue(options.reconnect);
    m_links = std::make_unique<LinkWatch>(reconnectCheck, [this] { UpdateStatus(); });
    m_alarms = std::make_unique<AlarmWatch>(
        [this](std::string line) {
            m_writer->Append(Folder() + "/" + ALARM_EVENTS_FILE, std::move(line), savePath.empty());
        },
        [this] { UpdateStatus(); });
    // The table's live-record hook now calls the static OnLiveRecord, which forwards to this
    // object.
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
    // The timer stops first, so no tick reaches the watchers while they are being torn down; then
    // the writer stops.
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
    // The options are read back from the file so that the limits and the reconnect choice stored
    // there are kept; only the recording flag changes.
    ProgramOptions options = LoadProgramOptions();
    options.recording = m_check->GetValue();
    SaveProgramOptions(options);
    UpdateStatus();
}

std::string Recorder::Path() const
{
    return m_path;
}

std::string Recorder::Folder() const
{
    // Once a day's file is open, its folder stays fixed. Otherwise the folder is savePath, or
    // "<working dir>/zapisy" when savePath is empty, e.g. "/home/x/zapisy" when the start folder
    // is /home/x.
    if (!m_day.empty())
        return m_folder;
    const wxString workingDir = startDir.empty() ? wxGetCwd() : startDir;
    return savePath.empty() ? FileBytes(workingDir) + "/zapisy" : FileBytes(savePath);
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
    // The counter, the last-record time and both watchers see every record, even while continuous
    // recording is off.
    const std::time_t when = Now();
    const std::tm now = LocalTime(when);
    ++m_received;
    m_lastTime = wxString(ClockText(now));
    m_links->OnRecord(when);
    m_alarms->OnRecord(row, when);
    if (!m_check->GetValue())
        return;
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    if (!table)
        return;
    const std::string name = RecordingFileName(now);
    if (name != m_day)
    {
        // The folder is fixed when the day's file is opened.
        m_day.clear();
        m_folder = Folder();
        m_day = name;
    }
    // The cells are views into the table, so the line must be built now, while the row is
    // unchanged.
    std::array<std::string_view, MEASUREMENT_COLUMNS> cells;
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
        cells[static_cast<std::size_t>(col)] = table->GetCellBytes(row, col);
    std::string line;
    AppendMeasurementLine(line, cells);
    m_path = m_folder + "/" + name;
    m_writer->Append(m_path, std::move(line), savePath.empty());
}

void Recorder::OnTick(wxTimerEvent& /*event*/)
{
    m_links->CheckSilence(Now());
    UpdateStatus();
}

void Recorder::UpdateStatus()
{
    const wxString link = m_links->LinkText();
    wxString recording;
    // Set only in the writer's failing state; it turns the bar red below.
    bool failing = false;
    if (!m_check->GetValue())
        recording = wxString::FromUTF8("zapis ciągły wyłączony");
    else if (m_writer->State() == RecordingState::Failing)
    {
        const std::string path = m_writer->Path();
        failing = true;
        recording.Printf(wxString::FromUTF8("BŁĄD ZAPISU %s: %s (ponowna próba co 10 s)"),
                         wxString(path.c_str(), wxConvFile), wxString::FromUTF8(std::strerror(m_writer->LastError())));
    }
    else if (m_path.empty())
        recording = wxString::FromUTF8("zapis ciągły: czeka na pomiary");
    else
        recording = wxString::FromUTF8("zapis: ") + wxString(m_path.c_str(), wxConvFile);

    const wxString texts[STATUS_FIELDS] = {
        link, wxString::Format(wxString::FromUTF8("odebrano: %ld"), m_received),
        !m_links->SilenceText().empty() ? m_links->SilenceText()
        : m_lastTime.empty()            ? wxString()
                                        : wxString::FromUTF8("ostatni pomiar: ") + m_lastTime,
        recording, m_alarms->StatusText()};
    // Only fields whose text changed are set again, so the bar repaints just those fields once a
    // second.
    for (int field = 0; field < STATUS_FIELDS; ++field)
        if (m_bar->GetStatusText(field) != texts[field])
            m_bar->SetStatusText(texts[field], field);
    // The colour changes only when the failing state flips; Refresh is needed because setting a
    // foreground colour alone does not repaint the fields.
    if (failing != m_failing)
    {
        m_failing = failing;
        m_bar->SetForegroundColour(failing ? *wxRED : wxNullColour);
        m_bar->Refresh();
    }
}
