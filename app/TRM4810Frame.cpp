/////////////////////////////////////////////////////////////////////////////
// Name:        app/TRM4810Frame.cpp
// Purpose:     The main frame: behaviour behind the generated layout
/////////////////////////////////////////////////////////////////////////////

#include "app/TRM4810Frame.h"

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "app/ProceduryOgolne.h"
#include "app/Settings.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "charts/Wykresy.h"
#include "charts/WykresyEdycja.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkSearch.h"
#include "link/ObslugaUART.h"
#include "measure/MeasurementFileDialogs.h"
#include "service/TrybSerwisowy.h"

// ============================================================================
// construction
// ============================================================================

TRM4810Frame::TRM4810Frame(wxWindow* parent)
    : GUIFrame(parent, wxID_ANY, wxT("Termowid"), wxDefaultPosition, wxSize(980, 650),
               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL)
{
    portOpen = false;
    PublishControls();
    linkState = LINK_NONE;
    // Sizes cached while the controls were built predate their fonts; a first layout
    // with them gives GTK widgets less room than they need.
    RefitPages();
}

TRM4810Frame::~TRM4810Frame()
{
    // The timers are children of the frame's event handling; none may fire into a
    // half-destroyed frame. They belong to this frame, so they go with it.
    for (wxTimer* timer : {searchTimer, replyTimer, pollTimer, chartTimer})
        if (timer)
            timer->Stop();
    // The close has asked the receive thread to stop; make sure it has.
    ObslugaUART().StopReceiver();
    for (wxTimer* timer : {searchTimer, replyTimer, pollTimer, chartTimer})
        delete timer;
    searchTimer = replyTimer = pollTimer = chartTimer = nullptr;
    ::measurementGrid = nullptr;
    ::textPage = nullptr;
    ::chartPanel = nullptr;
    ::progressGauge = nullptr;
    ::notebook = nullptr;
    ::startCheck = nullptr;
    ::portText = ::baudText = nullptr;
    ::cycleStartDateText = ::cycleStartTimeText = ::cycleFileText = ::measurementNumberText = nullptr;
    ::rtcDateText = ::rtcTimeText = ::rtcWeekdayText = nullptr;
    ::rtcAcceptButton = ::periodAcceptButton = nullptr;
    ::startStopEnabledCheck = nullptr;
    ::hoursText = ::minutesText = ::secondsText = nullptr;
    ::deviceNumberText = ::versionText = ::statusText = nullptr;
    ::fileGrid = nullptr;
    ::refreshFilesButton = ::importButton = nullptr;
    ::importFileText = ::importStartText = ::importEndText = nullptr;
    ::fromNumberText = ::toNumberText = nullptr;
}

void TRM4810Frame::PublishControls()
{
    ::measurementGrid = measurementGrid;
    ::textPage = textPage;
    ::chartPanel = chartPanel;
    ::progressGauge = progressGauge;
    ::notebook = notebook;
    ::startCheck = startCheck;
    ::portText = portText;
    ::baudText = baudText;
    ::cycleStartDateText = cycleStartDateText;
    ::cycleStartTimeText = cycleStartTimeText;
    ::cycleFileText = cycleFileText;
    ::measurementNumberText = measurementNumberText;
    ::rtcDateText = rtcDateText;
    ::rtcTimeText = rtcTimeText;
    ::rtcWeekdayText = rtcWeekdayText;
    ::rtcAcceptButton = rtcAcceptButton;
    ::startStopEnabledCheck = startStopEnabledCheck;
    ::hoursText = hoursText;
    ::minutesText = minutesText;
    ::secondsText = secondsText;
    ::periodAcceptButton = periodAcceptButton;
    ::deviceNumberText = deviceNumberText;
    ::versionText = versionText;
    ::statusText = statusText;
    ::fileGrid = fileGrid;
    ::refreshFilesButton = refreshFilesButton;
    ::importButton = importButton;
    ::importFileText = importFileText;
    ::importStartText = importStartText;
    ::importEndText = importEndText;
    ::fromNumberText = fromNumberText;
    ::toNumberText = toNumberText;
}

void TRM4810Frame::CreateTimers()
{
    searchTimer = new wxTimer(this, SEARCH_TIMER_ID);
    replyTimer = new wxTimer(this, REPLY_TIMER_ID);
    pollTimer = new wxTimer(this, POLL_TIMER_ID);
    chartTimer = new wxTimer(this, CHART_TIMER_ID);
    Bind(wxEVT_TIMER, &TRM4810Frame::OnSearchTick, this, SEARCH_TIMER_ID);
    Bind(wxEVT_TIMER, &TRM4810Frame::OnReplyTick, this, REPLY_TIMER_ID);
    Bind(wxEVT_TIMER, &TRM4810Frame::OnPollTick, this, POLL_TIMER_ID);
    Bind(wxEVT_TIMER, &TRM4810Frame::OnChartTick, this, CHART_TIMER_ID);
}

void TRM4810Frame::ShowAndStart()
{
    Show();
    RefitPages();
    // An activation may never come (no window manager); start up now if none did.
    StartUpOnce();
}

namespace
{
void InvalidateBestSizes(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        child->InvalidateBestSize();
        InvalidateBestSizes(child);
    }
}
} // namespace

void TRM4810Frame::RefitPages()
{
    // GTK measures the texts of pages that were never shown with the default font,
    // which cuts off bold and large labels; measure them again now that they are real.
    InvalidateBestSizes(notebook);
    portPanel->Layout();
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        notebook->GetPage(i)->Layout();
}

void TRM4810Frame::StartUpOnce()
{
    if (m_startedUp)
        return;
    m_startedUp = true;
    wxInitAllImageHandlers();
    CreateTimers();
    defaultSaveDir = wxGetCwd();
    ResetCommandSequence();
    LoadSettings();
}

// ============================================================================
// frame events
// ============================================================================

void TRM4810Frame::OnActivate(wxActivateEvent& /*event*/)
{
    if (!m_startedUp)
        StartUpOnce();
    else
        ResetCommandSequence();
}

void TRM4810Frame::OnClose(wxCloseEvent& /*event*/)
{
    Timery timers;
    if (searchTimer && searchTimer->IsRunning())
        timers.StopSearchTimer();
    if (replyTimer && replyTimer->IsRunning())
        timers.StopReplyTimer();
    if (pollTimer && pollTimer->IsRunning())
        timers.StopPollTimer();
    if (chartTimer && chartTimer->IsRunning())
        timers.StopChartTimer();
    if (portOpen)
        portOpen = false;
    if (m_startedUp)
        SaveSettings();
    wxMilliSleep(400);
    Destroy();
}

// ============================================================================
// main toolbar
// ============================================================================

void TRM4810Frame::OnConnectTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_CONNECT)
    {
        if (searchTimer && searchTimer->IsRunning())
            Timery().StopSearchTimer();
        wxMilliSleep(200);
        if (commandSequence[commandCursor] == SEQUENCE_END)
            TrybSerwisowy().ConnectDevice();
    }
    event.Skip();
}

void TRM4810Frame::OnRefreshTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_REFRESH)
        TrybSerwisowy().RefreshStatus();
    event.Skip();
}

void TRM4810Frame::OnStartStopTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_START_STOP && linkState == LINK_ONLINE)
    {
        startCheck->SetValue(!startCheck->GetValue());
        TrybSerwisowy().WriteStatusFlags();
    }
    event.Skip();
}

namespace
{
wxString FileDirectory()
{
    return savePath.empty() ? defaultSaveDir : savePath;
}
} // namespace

void TRM4810Frame::OnSaveTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_SAVE)
        SaveMeasurementFile(FileDirectory());
    event.Skip();
}

void TRM4810Frame::OnLoadTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_LOAD)
    {
        if (portOpen && !StopLinkForLoad())
        {
            event.Skip();
            return;
        }
        LoadMeasurementFile(FileDirectory());
    }
    event.Skip();
}

void TRM4810Frame::OnAboutTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_ABOUT)
        ProceduryOgolne().ShowAboutBox();
    event.Skip();
}

// ============================================================================
// pages
// ============================================================================

void TRM4810Frame::OnNotebookLeftUp(wxMouseEvent& event)
{
    if (notebook->GetSelection() == 3)
        TrybSerwisowy().CheckImportPage();
    event.Skip();
}

void TRM4810Frame::OnPageChanged(wxNotebookEvent& event)
{
    event.Skip();
}

void TRM4810Frame::OnGridCellLeftClick(wxGridEvent& event)
{
    WykresyEdycja().ToggleCellMark(measurementGrid, event.GetRow(), event.GetCol());
    event.Skip();
}

void TRM4810Frame::OnMarkButton(wxCommandEvent& event)
{
    WykresyEdycja().MarkMatchingCells(measurementGrid, markNumberText->GetValue());
    event.Skip();
}

void TRM4810Frame::OnUnmarkButton(wxCommandEvent& event)
{
    WykresyEdycja().UnmarkAllCells(measurementGrid);
    event.Skip();
}

void TRM4810Frame::OnChartPaint(wxPaintEvent& event)
{
    {
        wxPaintDC dc(chartPanel);
        Wykresy().DrawChart(dc);
    }
    event.Skip();
}

void TRM4810Frame::OnChartSize(wxSizeEvent& event)
{
    chartPanel->Refresh(true);
    event.Skip();
}

void TRM4810Frame::ToggleSensor(wxCommandEvent& event, int sensor)
{
    sensorMask ^= 1u << (sensor - 1);
    chartPanel->Refresh(true);
    event.Skip();
}

void TRM4810Frame::OnSensor1Tool(wxCommandEvent& event) { ToggleSensor(event, 1); }
void TRM4810Frame::OnSensor2Tool(wxCommandEvent& event) { ToggleSensor(event, 2); }
void TRM4810Frame::OnSensor3Tool(wxCommandEvent& event) { ToggleSensor(event, 3); }
void TRM4810Frame::OnSensor4Tool(wxCommandEvent& event) { ToggleSensor(event, 4); }
void TRM4810Frame::OnSensor5Tool(wxCommandEvent& event) { ToggleSensor(event, 5); }
void TRM4810Frame::OnSensor6Tool(wxCommandEvent& event) { ToggleSensor(event, 6); }
void TRM4810Frame::OnSensor7Tool(wxCommandEvent& event) { ToggleSensor(event, 7); }
void TRM4810Frame::OnSensor8Tool(wxCommandEvent& event) { ToggleSensor(event, 8); }

// ============================================================================
// control page
// ============================================================================

void TRM4810Frame::OnStartCheck(wxCommandEvent& event)
{
    if (linkState != LINK_ONLINE)
        return;
    TrybSerwisowy().WriteStatusFlags();
    event.Skip();
}

void TRM4810Frame::OnStartStopEnabledCheck(wxCommandEvent& event)
{
    if (startStopEnabledCheck->GetValue())
        statusFlags |= 8;
    else
        statusFlags &= static_cast<uint16_t>(~8u);
    TrybSerwisowy().WriteStatusFlags();
    event.Skip();
}

void TRM4810Frame::OnRtcAccept(wxCommandEvent& event)
{
    if (linkState != LINK_ONLINE)
        return;
    TrybSerwisowy().SyncClock();
    event.Skip();
}

void TRM4810Frame::OnPeriodAccept(wxCommandEvent& event)
{
    if (linkState != LINK_ONLINE)
        return;
    TrybSerwisowy().WritePeriod();
    event.Skip();
}

// ============================================================================
// import page
// ============================================================================

void TRM4810Frame::OnFileSelectCell(wxGridEvent& event)
{
    ZakladkaImportu().SelectImportFile(event.GetRow());
}

void TRM4810Frame::OnRefreshFiles(wxCommandEvent& /*event*/)
{
    ZakladkaImportu().RefreshFileList();
}

void TRM4810Frame::OnImport(wxCommandEvent& /*event*/)
{
    ZakladkaImportu().StartImport();
}

// ============================================================================
// timer ticks
// ============================================================================

void TRM4810Frame::OnSearchTick(wxTimerEvent& /*event*/)
{
    if (linkState == LINK_SEARCH)
        SearchStep();
}

void TRM4810Frame::OnReplyTick(wxTimerEvent& /*event*/)
{
    ReplyWatchdog();
}

void TRM4810Frame::OnPollTick(wxTimerEvent& /*event*/)
{
    ObslugaUART uart;
    switch (linkState)
    {
    case LINK_SERVICE:
        uart.PollServiceLine();
        break;
    case LINK_FILE:
        uart.PollFileLine();
        break;
    default:
        uart.PollMeasurementStream(linkState);
        break;
    }
}

void TRM4810Frame::OnChartTick(wxTimerEvent& /*event*/)
{
    {
        wxClientDC dc(chartPanel);
        Wykresy().DrawChart(dc);
    }
    chartTimer->StartOnce(5000);
}
