/////////////////////////////////////////////////////////////////////////////
// Name:        app/AlarmWatch.cpp
// Purpose:     Temperature alarms in the window: the limits dialog, live records
//              checked against the limits, the events file and the status text
/////////////////////////////////////////////////////////////////////////////

#include "app/AlarmWatch.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ProceduryOgolne.h"
#include "app/Recorder.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementTable.h"

namespace
{
// Orange: apart from the red of a mark.
const wxColour ALARM_COLOUR(255, 165, 0);

// The highlight test handed to the measurement table; it reads ChartLimits() at every call, so
// limits set later by SetLimits apply to the colouring without registering the test again.
bool OutsideLimits(std::string_view text)
{
    return CellOutsideLimits(text, ChartLimits());
}
} // namespace

// ----------------------------------------------------------------------------
// the dialog
// ----------------------------------------------------------------------------

AlarmLimitsDialog::AlarmLimitsDialog(wxWindow* parent, const ChartLimitSet& limits)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Alarmy temperatury"))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              wxString::FromUTF8("Granice alarmu w °C (puste pole: bez granicy)")),
             0, wxALL, 10);
    // Three columns with gaps of 5 and 10 pixels: the thermometer's name, its low field and its
    // high field. The header row starts with an empty cell above the names.
    auto* grid = new wxFlexGridSizer(3, 5, 10);
    grid->Add(new wxStaticText(this, wxID_ANY, wxString()));
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("dolna")));
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("górna")));
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, wxString::Format("T%d", s + 1)), 0, wxALIGN_CENTER_VERTICAL);
        const SensorLimits& own = limits[static_cast<std::size_t>(s)];
        for (int high = 0; high < 2; ++high)
        {
            // Index 0 holds the low limit and index 1 the high one. Each field is filled with
            // LimitText, so a missing limit shows as an empty field.
            m_fields[s][high] = new wxTextCtrl(this, wxID_ANY, LimitText(high ? own.high : own.low));
            grid->Add(m_fields[s][high]);
        }
    }
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // OnOk runs before the dialog's own handling of OK, so invalid input can keep the dialog open.
    Bind(wxEVT_BUTTON, &AlarmLimitsDialog::OnOk, this, wxID_OK);
}

// Fields are parsed in order, T1 low, T1 high, T2 low and so on. The first bad field ends the read
// with its message, and limits may then be partly written.
bool AlarmLimitsDialog::Read(ChartLimitSet& limits, wxString& error) const
{
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        SensorLimits& own = limits[static_cast<std::size_t>(s)];
        for (int high = 0; high < 2; ++high)
        {
            if (!ParseLimitText(std::string(m_fields[s][high]->GetValue().utf8_str()), high ? own.high : own.low))
            {
                error.Printf(wxString::FromUTF8("T%d: %s granica nie jest liczbą."), s + 1,
                             wxString::FromUTF8(high ? "górna" : "dolna"));
                return false;
            }
        }
        // The order is checked only when both limits exist. Low 30 with high 25 fails; low 25 with
        // high 25 passes.
        if (own.low && own.high && *own.low > *own.high)
        {
            error.Printf(wxString::FromUTF8("T%d: dolna granica jest wyższa od górnej."), s + 1);
            return false;
        }
    }
    return true;
}

// The parsed limits are thrown away here. EditLimits reads the fields again once the dialog has
// closed.
void AlarmLimitsDialog::OnOk(wxCommandEvent& event)
{
    ChartLimitSet limits;
    wxString error;
    if (!Read(limits, error))
    {
        ShowModalBox(error, wxString::FromUTF8("Alarmy temperatury"), wxOK | wxICON_WARNING);
        return;
    }
    // Skip lets the dialog's default OK handling close it; the early return above leaves it open
    // for correction.
    event.Skip();
}

// ----------------------------------------------------------------------------
// AlarmWatch
// ----------------------------------------------------------------------------

AlarmWatch::AlarmWatch(std::function<void(std::string line)> appendEvent, std::function<void()> statusChanged)
    : m_appendEvent(std::move(appendEvent)), m_statusChanged(std::move(statusChanged))
{
    // Restores the saved limits before the table starts colouring cells by them.
    SetChartLimits(LoadProgramOptions().limits);
    MeasurementTable::SetHighlight(&OutsideLimits, ALARM_COLOUR);
}

AlarmWatch::~AlarmWatch()
{
    MeasurementTable::SetHighlight(nullptr, wxColour());
}

// Collects one reading per thermometer from the record's row, feeds them to the tracker, and
// writes each resulting event to the events file.
void AlarmWatch::OnRecord(int row, std::time_t when)
{
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    if (!table)
        return;
    // A thermometer's reading is the first cell of the row that holds its key, as on the
    // chart; a marked or unreadable one changes nothing.
    std::array<std::optional<float>, SENSOR_COUNT> readings;
    // A bit per thermometer whose key has not been found yet; for eight thermometers it starts as
    // 0xFF. The scan stops early once every key has been seen.
    unsigned open = (1u << SENSOR_COUNT) - 1;
    for (int col = 0; col < MEASUREMENT_COLUMNS && open; ++col)
    {
        const std::string_view text = table->GetCellBytes(row, col);
        std::array<std::size_t, SENSOR_COUNT> keyAt{};
        // Masking with open means only the first column holding a given key counts for that
        // thermometer.
        const unsigned keys = FindSensorKeys(text, keyAt) & open;
        // rest &= rest - 1 clears the lowest set bit, and ctz gives its index. For example, keys
        // 0b0101 visits thermometer 0, then thermometer 2.
        for (unsigned rest = keys; rest; rest &= rest - 1)
        {
            const int s = __builtin_ctz(rest);
            open &= ~(1u << s);
            // A marked cell still clears its bit. The reading stays empty, so Feed leaves that
            // thermometer unchanged, and no later column is used for it.
            if (!table->IsMarked(row, col))
                readings[static_cast<std::size_t>(s)] = ParseReadingAfterKey(text.substr(keyAt[static_cast<std::size_t>(s)] + 3));
        }
    }
    const std::vector<AlarmEvent> events = m_tracker.Feed(readings, ChartLimits());
    if (events.empty())
        return;
    // Local time is worked out only when there is something to write.
    std::tm local{};
    localtime_r(&when, &local);
    for (const AlarmEvent& event : events)
    {
        m_appendEvent(AlarmEventLine(local, event) + "\n");
        // Only starts replace the status text and reopen acknowledgement. When one record starts
        // several alarms, the highest thermometer's text stays, because events come in thermometer
        // order.
        if (event.start)
        {
            m_newest = AlarmStatusText(local, event);
            m_acknowledged = false;
        }
    }
    if (m_statusChanged)
        m_statusChanged();
}

// Notifies only on an actual change, so repeated calls are quiet.
void AlarmWatch::Acknowledge()
{
    if (m_acknowledged)
        return;
    m_acknowledged = true;
    if (m_statusChanged)
        m_statusChanged();
}

// The whole options are loaded so that only the limits change when they are saved. The tracker is
// not reset, so an active alarm ends only when a reading leaves its side.
void AlarmWatch::SetLimits(const ChartLimitSet& limits)
{
    ProgramOptions options = LoadProgramOptions();
    options.limits = limits;
    SaveProgramOptions(options);
    SetChartLimits(limits);
    // Repaints the grid so that cell highlighting follows the new limits.
    if (measurementGrid)
        measurementGrid->ForceRefresh();
    if (m_statusChanged)
        m_statusChanged();
}

void AlarmWatch::EditLimits(wxWindow* parent)
{
    AlarmLimitsDialog dialog(parent, ChartLimits());
    if (ShowModalDialog(dialog) != wxID_OK)
        return;
    ChartLimitSet limits;
    wxString error;
    // This read repeats the one OnOk accepted; if it failed, nothing would change.
    if (dialog.Read(limits, error))
        SetLimits(limits);
}

// An unacknowledged start takes precedence. Otherwise the text lists the thermometers still in
// alarm, such as "alarm trwa: T2, T5", or is empty when there are none.
wxString AlarmWatch::StatusText() const
{
    if (Unacknowledged())
        return wxString::FromUTF8(m_newest);
    wxString active;
    for (int s = 0; s < SENSOR_COUNT; ++s)
        if (m_tracker.State(s) != AlarmSide::None)
            active += wxString::Format(active.empty() ? "T%d" : ", T%d", s + 1);
    return active.empty() ? wxString() : wxString::FromUTF8("alarm trwa: ") + active;
}
