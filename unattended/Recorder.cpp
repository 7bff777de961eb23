/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/Recorder.cpp
// Purpose:     Unattended logging in the window: the continuous recording of live
//              records and the status bar
/////////////////////////////////////////////////////////////////////////////

#include "unattended/Recorder.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "unattended/AlarmWatch.h"
#include "app/ProceduryOgolne.h"
#include "unattended/LinkWatch.h"
#include "app/ZmienneStatyczne.h"
#include "unattended/ProgramOptions.h"
#include "app/QuietStatusBar.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "unattended/Recording.h"

// The timing every Recorder's writer is built with.
RecordingWriter::Timing recordingTiming;

namespace
{
// The Recorder the static live-record hook forwards to; set by the constructor, cleared by its own
// destructor.
Recorder* gs_recorder = nullptr;

std::time_t Now()
{
    // recordingClock, when set, stands in for the wall clock everywhere here.
    return recordingClock ? recordingClock() : std::time(nullptr);
}

std::tm LocalTime(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

/// The last part of a path, for a status field too narrow for the whole of it.
wxString FileName(const std::string& path)
{
    // With no slash, rfind gives npos, and npos + 1 is 0: the whole path is kept.
    return wxString(path.substr(path.rfind('/') + 1).c_str(), wxConvFile);
}

wxString WholePath(const std::string& path)
{
    return wxString(path.c_str(), wxConvFile);
}

wxString LossHint()
{
    return wxString::FromUTF8("Utracone wiersze zapisu potwierdza kliknięcie tego pola lub klawisz F9.");
}

/// The longest texts each status field shows in the usual course, in field order.
std::vector<wxString> LongestStatusTexts()
{
    // The fields are sized to fit these, so each must stay in field order and at least as long as
    // its field's usual longest text.
    return {wxString::FromUTF8("ponowne łączenie… COM12, 115200 b/s"), wxString::FromUTF8("odebrano: 9999999"),
            wxString::FromUTF8("ostatni pomiar: 23:59:59"), wxString::FromUTF8("zapis: termowid_2026-12-17.txt"),
            wxString::FromUTF8("ALARM T8=-100.00C < -100.5, 23:59:59")};
}

std::string FileBytes(const wxString& path)
{
    // The file system's bytes of the path, so folders built from them name the files the writer
    // opens.
    const wxScopedCharBuffer bytes = path.fn_str();
    return std::string(bytes.data(), bytes.length());
}
} // namespace

// ----------------------------------------------------------------------------
// Recorder
// ----------------------------------------------------------------------------

Recorder::Recorder(wxStatusBar* bar, wxCheckBox* check, wxCheckBox* reconnectCheck)
    : m_bar(bar), m_check(check), m_writer(std::make_unique<RecordingWriter>(recordingTiming)), m_timer(this)
{
    // The check boxes get their stored states before LinkWatch is made, since LinkWatch reads its
    // box.
    const ProgramOptions options = LoadProgramOptions();
    m_check->SetValue(options.recording);
    reconnectCheck->SetValue(options.reconnect);
    m_links = std::make_unique<LinkWatch>(reconnectCheck, [this] { UpdateStatus(); });
    // Alarm event lines go to the events channel, in the file named ALARM_EVENTS_FILE inside the
    // recording's folder; any status change refreshes the bar.
    m_alarms = std::make_unique<AlarmWatch>(
        [this](std::string line) {
            m_writer->Append(RecordingChannel::Events, Folder() + "/" + ALARM_EVENTS_FILE, std::move(line),
                             savePath.empty());
        },
        [this] { UpdateStatus(); });
    // The table's live-record hook is a plain function pointer, so it reaches this object through
    // gs_recorder.
    gs_recorder = this;
    liveRecordStored = &Recorder::OnLiveRecord;
    Bind(wxEVT_TIMER, &Recorder::OnTick, this);
    // The status bar follows the link and the writer once a second: its times are in
    // whole seconds, and an idle program should wake as little as it can.
    m_timer.Start(1000);
    // Only a QuietStatusBar gets fitted field widths and the tooltip.
    if (auto* bar = dynamic_cast<QuietStatusBar*>(m_bar))
    {
        m_statusWidth = bar->FitFields(LongestStatusTexts(), STATUS_RECORDING);
        bar->SetFieldToolTip(STATUS_RECORDING, LossHint());
    }
    UpdateStatus();
}

Recorder::~Recorder()
{
    m_timer.Stop();
    // The hook is cleared only if it still points here.
    if (gs_recorder == this)
    {
        gs_recorder = nullptr;
        liveRecordStored = nullptr;
    }
    // Lines the writer still holds go to the files or a rescue file, possibly with a modal box.
    Stop();
}

void Recorder::Stop()
{
    // The rescue file goes to the first place that takes it: the recording's folder, the
    // home folder, the session's runtime folder.
    char stamp[72]; // room for any int in each field, as GCC's check counts
    const std::tm now = LocalTime(Now());
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    const std::string name = std::string("termowid_ratunek_") + stamp + ".txt";
    // Places are tried in order: the recording's folder, then HOME and XDG_RUNTIME_DIR when set
    // and not empty.
    std::vector<std::string> places{Folder()};
    for (const char* variable : {"HOME", "XDG_RUNTIME_DIR"})
        if (const char* folder = std::getenv(variable); folder && *folder)
            places.push_back(folder);
    std::vector<std::string> rescuePaths;
    for (const std::string& folder : places)
        rescuePaths.push_back(folder + "/" + name);
    const RecordingWriter::StopOutcome outcome = m_writer->Stop(rescuePaths);
    // Nothing was held back: no box.
    if (outcome.held == 0)
        return;
    // A rescue path means the lines were saved there; none means they were lost.
    if (!outcome.rescuePath.empty())
        ShowModalBox(wxString::Format(wxString::FromUTF8("Nie udało się zapisać %zu wierszy w plikach zapisu "
                                                         "ciągłego.\nZapisano je w pliku:\n%s"),
                                      outcome.held, wxString(outcome.rescuePath.c_str(), wxConvFile)),
                     wxString::FromUTF8("Zapis ciągły"), wxOK | wxICON_WARNING);
    else
        ShowModalBox(wxString::Format(wxString::FromUTF8("Nie udało się zapisać %zu wierszy zapisu ciągłego "
                                                         "ani w pliku ratunkowym: zostały utracone."),
                                      outcome.held),
                     wxString::FromUTF8("Zapis ciągły"), wxOK | wxICON_ERROR);
}

void Recorder::AcknowledgeLoss()
{
    // Clicking the field or F9 clears the count shown; with none shown nothing changes.
    if (m_lossShown == 0)
        return;
    m_lossShown = 0;
    UpdateStatus();
}

void Recorder::NoteLosses()
{
    for (RecordingChannel channel : {RecordingChannel::Records, RecordingChannel::Events})
    {
        // The writer's dropped count is a running total per channel; its growth since the last
        // look is new losses: noted 3, dropped 7 adds 4.
        std::size_t& noted = m_lossNoted[static_cast<std::size_t>(channel)];
        const std::size_t dropped = m_writer->Dropped(channel);
        if (dropped == noted)
            continue;
        const std::size_t lost = dropped - noted;
        noted = dropped;
        m_lossShown += lost;
        // The events file's own losses can only be told here.
        if (channel == RecordingChannel::Records)
        {
            // Lost records are logged in the events file with the time and count; lost event lines
            // are only counted, since logging them would add to the channel that dropped them.
            const std::tm now = LocalTime(Now());
            char line[128]; // room for any int in each field, as GCC's check counts
            std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d;zapis;utracono;%zu\n", now.tm_year + 1900,
                          now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec, lost);
            m_writer->Append(RecordingChannel::Events, Folder() + "/" + ALARM_EVENTS_FILE, line, savePath.empty());
        }
    }
}

void Recorder::OnCheck()
{
    // The file is read, changed and written back, so the other options in it survive.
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
    // While a day's file is in use the folder stays the one fixed when it opened, even if savePath
    // changes; otherwise it is savePath, or "zapisy" in the start or working folder.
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
    // The count, the last time and both watches are fed even with recording off; only the file
    // waits on the check box.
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
    // A new day's name fixes the folder anew; m_day is cleared first so Folder() works it out
    // rather than returning the old one.
    if (name != m_day)
    {
        // The folder is fixed when the day's file is opened.
        m_day.clear();
        m_folder = Folder();
        m_day = name;
    }
    // The cells are views into the table, turned into the line before Append.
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
    // Once a second the silence is looked for, then the bar is refreshed.
    m_links->CheckSilence(Now());
    UpdateStatus();
}

void Recorder::UpdateStatus()
{
    // Losses are noted first, so this text counts new drops and their events line is queued.
    NoteLosses();
    const wxString link = m_links->LinkText();
    // The field names the files; their whole paths are in its tooltip.
    wxString paths;
    // Each failure adds its file's whole path to the tooltip and names the file and its last
    // error.
    auto failure = [this, &paths](RecordingChannel channel) {
        const std::string path = m_writer->FailedPath(channel);
        paths += WholePath(path) + "\n";
        return wxString::Format(wxString::FromUTF8("BŁĄD ZAPISU %s: %s (ponowna próba co 10 s)"), FileName(path),
                                wxString::FromUTF8(std::strerror(m_writer->LastError(channel))));
    };
    wxString recording;
    bool failing = false;
    // The recording text is, in this order: off, failing, no record yet, or the current file.
    if (!m_check->GetValue())
        recording = wxString::FromUTF8("zapis ciągły wyłączony");
    else if (m_writer->State(RecordingChannel::Records) == RecordingState::Failing)
    {
        failing = true;
        recording = failure(RecordingChannel::Records);
    }
    else if (m_path.empty())
        recording = wxString::FromUTF8("zapis ciągły: czeka na pomiary");
    else
    {
        paths += WholePath(m_path) + "\n";
        recording = wxString::FromUTF8("zapis: ") + FileName(m_path);
    }
    // The events file has a state of its own; its failure never holds the recording.
    if (m_writer->State(RecordingChannel::Events) == RecordingState::Failing)
    {
        failing = true;
        recording += "; " + failure(RecordingChannel::Events);
    }
    if (m_lossShown > 0)
    {
        failing = true;
        recording += wxString::Format(wxString::FromUTF8("; UTRACONO WIERSZY: %zu"), m_lossShown);
    }

    // The third field shows silence before the last record's time, and nothing before any record.
    const wxString texts[STATUS_FIELDS] = {
        link, wxString::Format(wxString::FromUTF8("odebrano: %ld"), m_received),
        !m_links->SilenceText().empty() ? m_links->SilenceText()
        : m_lastTime.empty()            ? wxString()
                                        : wxString::FromUTF8("ostatni pomiar: ") + m_lastTime,
        recording, m_alarms->StatusText()};
    if (auto* bar = dynamic_cast<QuietStatusBar*>(m_bar))
        bar->SetFieldToolTip(STATUS_RECORDING, paths + LossHint());
    // Only changed fields are set, so an unchanged bar is not redrawn every second.
    for (int field = 0; field < STATUS_FIELDS; ++field)
        if (m_bar->GetStatusText(field) != texts[field])
            m_bar->SetStatusText(texts[field], field);
    // Any failure or unacknowledged loss turns the bar red; the colour changes only when that
    // flips.
    if (failing != m_failing)
    {
        m_failing = failing;
        m_bar->SetForegroundColour(failing ? *wxRED : wxNullColour);
        m_bar->Refresh();
    }
}
