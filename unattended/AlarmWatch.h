/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/AlarmWatch.h
// Purpose:     Temperature alarms in the window: the limits dialog, live records
//              checked against the limits, the events file and the status text
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/string.h>

#include "unattended/Alarms.h"

class wxTextCtrl;

/// The name of the alarm events file, kept beside the recording files.
constexpr const char ALARM_EVENTS_FILE[] = "termowid_alarmy.txt";

/// The alarm field's tooltip: how the newest alarm is acknowledged.
wxString AlarmAcknowledgeHint();

/// The dialog of the button "Alarmy…": a low and a high limit per thermometer, and the
/// hysteresis of the alarms' ends.
class AlarmLimitsDialog : public wxDialog
{
public:
    AlarmLimitsDialog(wxWindow* parent, const ChartLimitSet& limits, double hysteresis);

    /// The field of thermometer s's low (high = false) or high limit.
    wxTextCtrl* Field(int s, bool high) const { return m_fields[s][high ? 1 : 0]; }
    wxTextCtrl* HysteresisField() const { return m_hysteresis; }
    /// The limits and the hysteresis typed; false (and the first wrong field named in
    /// @a error) when a field holds no number, a low limit is above its high one, or the
    /// hysteresis is not smaller than the distance of a thermometer's two limits.
    bool Read(ChartLimitSet& limits, double& hysteresis, wxString& error) const;

private:
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_fields[SENSOR_COUNT][2] = {};
    wxTextCtrl* m_hysteresis = nullptr;
};

/// One per frame: checks each live record against the limits, appends each alarm's start
/// and end to the events file, and keeps the newest alarm for the status bar until the user
/// acknowledges it. Cells outside the limits are coloured when the grid asks for them.
class AlarmWatch
{
public:
    /// @a appendEvent queues one line (with its line end) for the events file;
    /// @a statusChanged runs when the status text changed.
    AlarmWatch(std::function<void(std::string line)> appendEvent, std::function<void()> statusChanged);
    ~AlarmWatch();

    /// A live record was stored in grid row @a row at @a when (PC time).
    void OnRecord(int row, std::time_t when);
    /// A click on the status bar: the newest alarm has been seen.
    void Acknowledge();
    /// The dialog of the button "Alarmy…"; new limits are kept and shown at once.
    void EditLimits(wxWindow* parent);
    /// Takes new limits and hysteresis: kept in the options, drawn by the chart,
    /// recoloured in the grid; running alarms meet them at their next reading.
    void SetLimits(const ChartLimitSet& limits, double hysteresis);
    double Hysteresis() const { return m_hysteresis; }

    /// The status bar's alarm field.
    wxString StatusText() const;
    /// An alarm not yet acknowledged.
    bool Unacknowledged() const { return !m_newest.empty() && !m_acknowledged; }

private:
    std::function<void(std::string)> m_appendEvent;
    std::function<void()> m_statusChanged;
    AlarmTracker m_tracker;
    double m_hysteresis = DEFAULT_HYSTERESIS;
    std::string m_newest;
    bool m_acknowledged = true;
};
