/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/Recorder.h
// Purpose:     Unattended logging in the window: the continuous recording of live
//              records and the status bar
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "unattended/Recording.h"

class AlarmWatch;
class LinkWatch;
class RecordingWriter;
class wxCheckBox;
class wxStatusBar;

/// Test seam: the timing of the recording's writer, taken when the window is made.
extern RecordingWriter::Timing recordingTiming;

/// Status bar fields, left to right.
enum StatusField
{
    STATUS_LINK,
    STATUS_RECORDS,
    STATUS_LAST_RECORD,
    STATUS_RECORDING,
    STATUS_ALARM,
    STATUS_FIELDS
};

/// Appends every record stored from the live stream to the day's recording file
/// ("termowid_YYYY-MM-DD.txt" in the save folder, or in "zapisy" in the working folder)
/// through a writer thread, hands each to the link's watch and to the alarms, and keeps
/// the status bar up to date. One per frame.
class Recorder : public wxEvtHandler
{
public:
    Recorder(wxStatusBar* bar, wxCheckBox* check, wxCheckBox* reconnectCheck);
    ~Recorder() override;

    /// The check box "zapis ciągły" was clicked.
    void OnCheck();
    LinkWatch& Links() { return *m_links; }
    AlarmWatch& Alarms() { return *m_alarms; }
    /// Writes what is queued, syncs and ends the writer (at close). Lines that no file takes
    /// within 2 s go to a rescue file, and a box names it (or says how many were lost).
    void Stop();
    /// The user has seen the notice of lost lines (a click on its field, or the key F9).
    void AcknowledgeLoss();
    /// Lines lost and not yet acknowledged.
    std::size_t UnacknowledgedLoss() const { return m_lossShown; }
    /// The file that records go to now; empty before the first.
    std::string Path() const;
    /// Lines not yet in their file.
    std::size_t Pending() const;
    /// Fills the status bar from the program's state.
    void UpdateStatus();
    /// The status bar's width at which its usual texts show whole.
    int StatusWidth() const { return m_statusWidth; }

private:
    static void OnLiveRecord(int row);
    void Record(int row);
    void OnTick(wxTimerEvent& event);
    /// The folder of the recording files now (save folder, or "zapisy" in the working one).
    std::string Folder() const;
    /// Notes lines the writer dropped since the last look: shown until acknowledged, and
    /// the recording's losses written to the events file.
    void NoteLosses();

    wxStatusBar* m_bar;
    wxCheckBox* m_check;
    std::unique_ptr<RecordingWriter> m_writer;
    std::unique_ptr<LinkWatch> m_links;
    std::unique_ptr<AlarmWatch> m_alarms;
    std::string m_path;   ///< the recording file written last
    wxTimer m_timer;
    std::string m_day;    ///< the day of the file now written ("YYYY-MM-DD")
    std::string m_folder; ///< its folder, fixed when the day's file was opened
    long m_received = 0;  ///< live records since the program started
    wxString m_lastTime;  ///< PC time of the last one
    bool m_failing = false;
    int m_statusWidth = 0;
    std::size_t m_lossNoted[2] = {}; ///< lines dropped per channel, as last seen
    std::size_t m_lossShown = 0;     ///< lines lost since the last acknowledgement
};
