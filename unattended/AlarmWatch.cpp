/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/AlarmWatch.cpp
// Purpose:     Temperature alarms in the window: the limits dialog, live records
//              checked against the limits, the events file and the status text
/////////////////////////////////////////////////////////////////////////////

#include "unattended/AlarmWatch.h"

#include <algorithm>
#include <cstdio>

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ProceduryOgolne.h"
#include "unattended/ProgramOptions.h"
#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementTable.h"
#include "text/ReadingText.h"

namespace
{
// Orange: apart from the red of a mark.
const wxColour ALARM_COLOUR(255, 165, 0);

// The grid's colouring test: it reads the current chart limits on each call, so limits changed
// through SetLimits recolour the cells at the next redraw without registering again.
bool OutsideLimits(std::string_view text)
{
    return CellOutsideLimits(text, ChartLimits());
}

/// "0.2" for the limits 29.8 and 30.0: their distance to the decimals they were typed with.
std::string LimitDistanceText(const SensorLimits& limits)
{
    // Prints the limits' distance with as many decimals as the longer typed limit, at least one,
    // so floating-point noise is rounded away: 29.8 and 30.0 give 30.0 − 29.8 ≈ 0.19999…, printed
    // as "0.2"; 29.75 and 30.0 give two decimals and "0.25".
    int decimals = 1;
    for (const std::optional<double>& limit : {limits.low, limits.high})
    {
        const std::string text = LimitText(limit);
        decimals = std::max(decimals, static_cast<int>(text.size() - text.find('.') - 1));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *limits.high - *limits.low);
    return text;
}
} // namespace

// ----------------------------------------------------------------------------
// the dialog
// ----------------------------------------------------------------------------

wxString AlarmAcknowledgeHint()
{
    return wxString::FromUTF8("kliknięcie lub F8: potwierdzenie alarmu");
}

AlarmLimitsDialog::AlarmLimitsDialog(wxWindow* parent, const ChartLimitSet& limits, double hysteresis)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Alarmy temperatury"))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              wxString::FromUTF8("Granice alarmu w °C (puste pole: bez granicy)")),
             0, wxALL, 10);
    // Three columns: the thermometer's name, its low field and its high field; the first row is
    // the headers, with an empty corner cell.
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
            // Index 0 holds the low field and index 1 the high one, the order that Field() and
            // Read() also use.
            m_fields[s][high] = new wxTextCtrl(this, wxID_ANY, LimitText(high ? own.high : own.low));
            grid->Add(m_fields[s][high]);
        }
    }
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    auto* margin = new wxBoxSizer(wxHORIZONTAL);
    margin->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("histereza w °C")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_hysteresis = new wxTextCtrl(this, wxID_ANY, LimitText(hysteresis));
    margin->Add(m_hysteresis);
    top->Add(margin, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(new wxStaticText(this, wxID_ANY,
                              wxString::FromUTF8("Alarm kończy się, gdy odczyt wróci w granice o co najmniej "
                                                 "tyle.\nHistereza musi być mniejsza od odstępu dolnej i górnej "
                                                 "granicy.")),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // Bound to the OK button, so the fields are checked before the dialog closes.
    Bind(wxEVT_BUTTON, &AlarmLimitsDialog::OnOk, this, wxID_OK);
}

// Fields are read in thermometer order and the first failure stops the read, so entries before it
// may already be written into limits; a limit equal to its partner passes the order check.
bool AlarmLimitsDialog::Read(ChartLimitSet& limits, double& hysteresis, wxString& error) const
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
        if (own.low && own.high && *own.low > *own.high)
        {
            error.Printf(wxString::FromUTF8("T%d: dolna granica jest wyższa od górnej."), s + 1);
            return false;
        }
    }
    if (!ParseHysteresisText(std::string(m_hysteresis->GetValue().utf8_str()), hysteresis))
    {
        error = wxString::FromUTF8("Histereza musi być liczbą nie mniejszą od zera.");
        return false;
    }
    // The hysteresis is checked against every thermometer's limits only after all limits and the
    // hysteresis have been parsed.
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        const SensorLimits& own = limits[static_cast<std::size_t>(s)];
        if (!HysteresisFits(own, hysteresis))
        {
            error.Printf(wxString::FromUTF8("T%d: histereza (%s °C) musi być mniejsza od odstępu między dolną "
                                            "a górną granicą (%s °C)."),
                         s + 1, wxString::FromUTF8(LimitText(hysteresis)),
                         wxString::FromUTF8(LimitDistanceText(own)));
            return false;
        }
    }
    return true;
}

void AlarmLimitsDialog::OnOk(wxCommandEvent& event)
{
    ChartLimitSet limits;
    double hysteresis = 0;
    wxString error;
    // The parsed values are dropped here; EditLimits reads the fields again once the dialog has
    // closed.
    if (!Read(limits, hysteresis, error))
    {
        ShowModalBox(error, wxString::FromUTF8("Alarmy temperatury"), wxOK | wxICON_WARNING);
        return;
    }
    // Skip only on valid input, so the default OK handling, which ends the dialog with wxID_OK,
    // runs only then; otherwise the dialog stays open with the warning shown.
    event.Skip();
}

// ----------------------------------------------------------------------------
// AlarmWatch
// ----------------------------------------------------------------------------

AlarmWatch::AlarmWatch(std::function<void(std::string line)> appendEvent, std::function<void()> statusChanged)
    : m_appendEvent(std::move(appendEvent)), m_statusChanged(std::move(statusChanged))
{
    // The saved limits and hysteresis are taken over at once, and the highlight is registered with
    // the table class as a whole, which the destructor undoes.
    const ProgramOptions options = LoadProgramOptions();
    SetChartLimits(options.limits);
    m_hysteresis = options.hysteresis;
    MeasurementTable::SetHighlight(&OutsideLimits, ALARM_COLOUR);
}

AlarmWatch::~AlarmWatch()
{
    MeasurementTable::SetHighlight(nullptr, wxColour());
}

void AlarmWatch::OnRecord(int row, std::time_t when)
{
    MeasurementTable* const table = MeasurementTableOf(measurementGrid);
    if (!table)
        return;
    // A thermometer's reading is the first cell of the row that holds its key, as on the
    // chart; a marked or unreadable one changes nothing.
    AlarmReadings readings;
    // One bit for each thermometer whose reading has not been found yet; with 8 thermometers this
    // is 0xFF, and the scan ends as soon as every bit is cleared.
    unsigned open = (1u << SENSOR_COUNT) - 1;
    for (int col = 0; col < MEASUREMENT_COLUMNS && open; ++col)
    {
        const std::string_view text = table->GetCellBytes(row, col);
        std::array<std::size_t, SENSOR_COUNT> keyAt{};
        // Masking with open makes the first cell holding a thermometer's key the one that counts;
        // a key that appears again in a later column is ignored.
        const unsigned keys = FindSensorKeys(text, keyAt) & open;
        // Visits the set bits from the lowest up: keys 0b0101 gives thermometer 0 and then
        // thermometer 2, since rest &= rest − 1 clears the lowest bit each time.
        for (unsigned rest = keys; rest; rest &= rest - 1)
        {
            const int s = __builtin_ctz(rest);
            // The bit is cleared even for a marked cell, so a later column cannot supply that
            // thermometer, and its reading stays empty.
            open &= ~(1u << s);
            if (!table->IsMarked(row, col))
                readings[static_cast<std::size_t>(s)] = ParseReadingExact(text.substr(keyAt[static_cast<std::size_t>(s)] + 3));
        }
    }
    // With no start or end of an alarm there is nothing to write, and the status callback is not
    // run.
    const std::vector<AlarmEvent> events = m_tracker.Feed(readings, ChartLimits(), m_hysteresis);
    if (events.empty())
        return;
    std::tm local{};
    // Converted once, so all events of one record carry the same local time.
    localtime_r(&when, &local);
    for (const AlarmEvent& event : events)
    {
        m_appendEvent(AlarmEventLine(local, event) + "\n");
        // Only the start of an alarm replaces the newest text and needs a new acknowledgement; its
        // end is written only to the events file.
        if (event.start)
        {
            m_newest = AlarmStatusText(local, event);
            m_acknowledged = false;
        }
    }
    if (m_statusChanged)
        m_statusChanged();
}

void AlarmWatch::Acknowledge()
{
    // A repeated click runs no second status callback.
    if (m_acknowledged)
        return;
    m_acknowledged = true;
    if (m_statusChanged)
        m_statusChanged();
}

void AlarmWatch::SetLimits(const ChartLimitSet& limits, double hysteresis)
{
    // The other options are loaded fresh and kept; only the limits and the hysteresis are replaced
    // before saving.
    ProgramOptions options = LoadProgramOptions();
    options.limits = limits;
    options.hysteresis = hysteresis;
    SaveProgramOptions(options);
    m_hysteresis = hysteresis;
    SetChartLimits(limits);
    // Redraws the grid so that OutsideLimits colours its cells against the new limits.
    if (measurementGrid)
        measurementGrid->ForceRefresh();
    if (m_statusChanged)
        m_statusChanged();
}

void AlarmWatch::EditLimits(wxWindow* parent)
{
    AlarmLimitsDialog dialog(parent, ChartLimits(), m_hysteresis);
    if (ShowModalDialog(dialog) != wxID_OK)
        return;
    ChartLimitSet limits;
    double hysteresis = 0;
    wxString error;
    // The OK handler has already checked the same fields, so this read normally succeeds.
    if (dialog.Read(limits, hysteresis, error))
        SetLimits(limits, hysteresis);
}

wxString AlarmWatch::StatusText() const
{
    // The unacknowledged newest alarm outranks the list of running alarms.
    if (Unacknowledged())
        return wxString::FromUTF8(m_newest);
    wxString active;
    for (int s = 0; s < SENSOR_COUNT; ++s)
        if (m_tracker.State(s) != AlarmSide::None)
            active += wxString::Format(active.empty() ? "T%d" : ", T%d", s + 1);
    return active.empty() ? wxString() : wxString::FromUTF8("alarm trwa: ") + active;
}
