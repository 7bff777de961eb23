/////////////////////////////////////////////////////////////////////////////
// Name:        app/TRM4810Frame.cpp
// Purpose:     The main frame: behaviour behind the generated layout
/////////////////////////////////////////////////////////////////////////////

#include "app/TRM4810Frame.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include <wx/accel.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/ProceduryOgolne.h"
#include "unattended/AlarmWatch.h"
#include "unattended/LinkWatch.h"
#include "unattended/Recorder.h"
#include "app/Settings.h"
#include "app/Timery.h"
#include "app/ToolNames.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartExport.h"
#include "charts/Wykresy.h"
#include "charts/WykresyEdycja.h"
#include "import/TrybPolecen.h"
#include "import/ZakladkaImportu.h"
#include "link/LinkConversation.h"
#include "link/LinkSearch.h"
#include "link/ObslugaUART.h"
#include "link/PortMap.h"
#include "measure/MeasurementCellRenderer.h"
#include "measure/MeasurementStream.h"
#include "app/MeasurementFileDialogs.h"
#include "service/TrybSerwisowy.h"

// ============================================================================
// construction
// ============================================================================

namespace
{
// The chart's mouse events besides the motion: zoom, pan, full view.
const wxEventTypeTag<wxMouseEvent> CHART_MOUSE_EVENTS[] = {wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,   wxEVT_LEFT_DCLICK,
                                          wxEVT_RIGHT_DOWN,  wxEVT_RIGHT_UP,  wxEVT_MIDDLE_DOWN,
                                          wxEVT_MIDDLE_UP,   wxEVT_MOUSEWHEEL};

/// The link's news, carried to the pages, the status bar and the reconnection.
class FrameLinkEvents : public LinkObserver
{
public:
    explicit FrameLinkEvents(TRM4810Frame& frame) : m_frame(frame) {}

    void Opened() override { TrybSerwisowy().ConnectDevice(); }

    void Lost(const LinkLossReport& loss) override { m_frame.Recording().Links().LinkLost(loss); }

    void ConversationEnded(ConversationEnd reason) override
    {
        if (reason != ConversationEnd::LinkDropped)
            return;
        TrybSerwisowy().ForgetStartChecksHold();
        // No logger is known any more.
        if (deviceNumberText)
            deviceNumberText->Clear();
        if (versionText)
            versionText->Clear();
        ProceduryOgolne().ResetProgressGauge();
    }

    void Message(unsigned code) override
    {
        if (!m_frame.Recording().Links().Divert(code))
            ProceduryOgolne().ShowMessage(code);
    }

private:
    TRM4810Frame& m_frame;
};
} // namespace

TRM4810Frame::TRM4810Frame(wxWindow* parent)
    : GUIFrame(parent, wxID_ANY, wxT("Termowid"), wxDefaultPosition, wxSize(980, 650),
               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL)
{
    PublishControls();
    // Reply lines go to the conversations of their kind.
    ConversationHandler service;
    service.line = [](const char* line) { TrybSerwisowy().RunServiceSequence(line); };
    service.giveUp = [] { TrybSerwisowy().GiveUpStep(); };
    SetConversationHandler(LINK_SERVICE, service);
    ConversationHandler file;
    file.line = [](const char* line) { TrybPolecen().RunFileSequence(line); };
    file.giveUp = [] { TrybPolecen().GiveUpStep(); };
    SetConversationHandler(LINK_FILE, file);
    ResetImportPageState();
    measurementGrid->SetDefaultRenderer(new MeasurementCellRenderer);
    // Sizes cached while the controls were built predate their fonts; a first layout
    // with them gives GTK widgets less room than they need.
    RefitPages();
    chartPanel->Bind(wxEVT_MOTION, &TRM4810Frame::OnChartMotion, this);
    for (const wxEventTypeTag<wxMouseEvent>& type : CHART_MOUSE_EVENTS)
        chartPanel->Bind(type, &TRM4810Frame::OnChartMouse, this);
    chartPanel->Bind(wxEVT_KEY_DOWN, &TRM4810Frame::OnChartKey, this);
    chartPanel->Bind(wxEVT_MOUSE_CAPTURE_LOST, &TRM4810Frame::OnChartCaptureLost, this);
    statusBar->SetFieldToolTip(STATUS_ALARM, AlarmAcknowledgeHint());
    // Keys of the whole window, whichever control has the focus.
    const wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F8, ID_KEY_ACKNOWLEDGE_ALARM},
        {wxACCEL_NORMAL, WXK_F9, ID_KEY_ACKNOWLEDGE_LOSS},
        // The main tools' keys send the tools' own commands, as a click does.
        {wxACCEL_CTRL, 'F', ID_TOOL_CONNECT},
        {wxACCEL_NORMAL, WXK_F5, ID_TOOL_REFRESH},
        {wxACCEL_CTRL, 'M', ID_TOOL_START_STOP},
        {wxACCEL_CTRL, 'S', ID_TOOL_SAVE},
        {wxACCEL_CTRL, 'O', ID_TOOL_LOAD},
        {wxACCEL_NORMAL, WXK_F1, ID_TOOL_ABOUT},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    // Screen readers say what a tool does instead of its blank label.
    NameToolsForScreenReaders(mainToolBar);
    NameToolsForScreenReaders(sensorToolBar);
    Bind(wxEVT_MENU, &TRM4810Frame::OnAcknowledgeAlarmKey, this, ID_KEY_ACKNOWLEDGE_ALARM);
    Bind(wxEVT_MENU, &TRM4810Frame::OnAcknowledgeLossKey, this, ID_KEY_ACKNOWLEDGE_LOSS);
    m_recorder = std::make_unique<Recorder>(statusBar, recordingCheck, reconnectCheck);
    // Wide enough at the start for the status bar's usual texts, as far as the screen goes.
    const int wanted = std::min(m_recorder->StatusWidth() + GetSize().x - GetClientSize().x,
                                wxDisplay(this).GetClientArea().width);
    if (wanted > GetSize().x)
        SetSize(wxSize(wanted, GetSize().y));
    m_linkEvents = std::make_unique<FrameLinkEvents>(*this);
    SetLinkObserver(m_linkEvents.get());
}

TRM4810Frame::~TRM4810Frame()
{
    chartPanel->Unbind(wxEVT_MOTION, &TRM4810Frame::OnChartMotion, this);
    for (const wxEventTypeTag<wxMouseEvent>& type : CHART_MOUSE_EVENTS)
        chartPanel->Unbind(type, &TRM4810Frame::OnChartMouse, this);
    chartPanel->Unbind(wxEVT_KEY_DOWN, &TRM4810Frame::OnChartKey, this);
    chartPanel->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &TRM4810Frame::OnChartCaptureLost, this);
    ::statisticsPanel = nullptr;
    ReleaseChartPictures();
    // The close has stopped the receive thread; make sure it has ended before the
    // timers that its wake-ups use go.
    ObslugaUART().StopReceiver();
    if (CurrentLinkObserver() == m_linkEvents.get())
        SetLinkObserver(nullptr);
    // The frame owns its timers; none may fire into a half-destroyed frame.
    for (wxTimer** timer : {&searchTimer, &replyTimer, &chartTimer})
    {
        delete *timer;
        *timer = nullptr;
    }
    ReleaseMeasurementView();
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
    ::statisticsPanel = statisticsPanel;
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
    // No poll timer: the receive thread's notices of received bytes drive the poll.
    searchTimer = new wxTimer(this, SEARCH_TIMER_ID);
    replyTimer = new wxTimer(this, REPLY_TIMER_ID);
    chartTimer = new wxTimer(this, CHART_TIMER_ID);
    Bind(wxEVT_TIMER, &TRM4810Frame::OnSearchTick, this, SEARCH_TIMER_ID);
    Bind(wxEVT_TIMER, &TRM4810Frame::OnReplyTick, this, REPLY_TIMER_ID);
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
    // The scrolled page's extent was measured with those texts too.
    controlPage->FitInside();
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        notebook->GetPage(i)->Layout();
    GrowToFit();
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
    // The ports map ("porty") is looked for in the start-up folder, not wherever the
    // working folder goes later.
    portMapDir = std::string(startDir.fn_str());
}

// ============================================================================
// frame events
// ============================================================================

void TRM4810Frame::OnActivate(wxActivateEvent& /*event*/)
{
    // Only the first activation does anything. A conversation goes on while the user looks
    // at another window or a box of the program: cut, it would leave the logger in command
    // mode and every later record would go to a dispatcher that throws it away.
    if (!m_startedUp)
        StartUpOnce();
}

void TRM4810Frame::OnClose(wxCloseEvent& /*event*/)
{
    Timery timers;
    if (searchTimer && searchTimer->IsRunning())
        timers.StopSearchTimer();
    if (replyTimer && replyTimer->IsRunning())
        timers.StopReplyTimer();
    if (chartTimer && chartTimer->IsRunning())
        timers.StopChartTimer();
    // The thread closes its port and ends. The 400 ms wait for that counts the time the
    // stop took, so that the close never waits much more than a second in all.
    const auto stopStart = std::chrono::steady_clock::now();
    ObslugaUART().DropLink(LINK_NONE);
    // Whatever came is in the recording file before the window goes.
    m_recorder->Stop();
    if (m_startedUp)
        SaveSettings();
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopStart).count();
    if (spent < 400)
        wxMilliSleep(static_cast<unsigned long>(400 - spent));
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
        // The user's own search replaces the program's reconnection tries.
        if (m_recorder->Links().Trying())
            m_recorder->Links().StopTries();
        wxMilliSleep(200);
        if (!ConversationRuns())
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
    if (event.GetId() == ID_TOOL_START_STOP && CurrentLinkState() == LINK_ONLINE)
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
        if (portOpen && !AskToStopLinkForLoad())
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
        ZakladkaImportu().CheckImportPage();
    event.Skip();
}

void TRM4810Frame::OnPageChanged(wxNotebookEvent& event)
{
    // New records show on the chart while its page is in front.
    Wykresy().FollowChartPage();
    // GTK gives some controls their final height only once their page has been shown.
    const int selection = notebook->GetSelection();
    if (selection >= 0 && selection < 32 && !(m_pagesShown & (1u << selection)))
    {
        m_pagesShown |= 1u << selection;
        CallAfter([this] { RefitPages(); });
    }
    // The arrow keys pan the chart at once. After the toolkit has finished switching:
    // a click on the tab would take the focus back.
    CallAfter([this] {
        if (notebook->GetCurrentPage() == chartPage)
            chartPanel->SetFocus();
    });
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

void TRM4810Frame::OnRecordingCheck(wxCommandEvent& event)
{
    m_recorder->OnCheck();
    event.Skip();
}

void TRM4810Frame::OnAlarmsButton(wxCommandEvent& event)
{
    m_recorder->Alarms().EditLimits(this);
    event.Skip();
}

void TRM4810Frame::OnReconnectCheck(wxCommandEvent& event)
{
    m_recorder->Links().OnCheck();
    event.Skip();
}

void TRM4810Frame::OnStatusBarClick(wxMouseEvent& event)
{
    m_recorder->Alarms().Acknowledge();
    wxRect field;
    if (statusBar->GetFieldRect(STATUS_RECORDING, field) && field.Contains(event.GetPosition()))
        m_recorder->AcknowledgeLoss();
    event.Skip();
}

void TRM4810Frame::OnAcknowledgeLossKey(wxCommandEvent& /*event*/)
{
    m_recorder->AcknowledgeLoss();
}

void TRM4810Frame::OnAcknowledgeAlarmKey(wxCommandEvent& /*event*/)
{
    m_recorder->Alarms().Acknowledge();
}

void TRM4810Frame::OnChartPaint(wxPaintEvent& event)
{
    {
        wxPaintDC dc(chartPanel);
        Wykresy().DrawChart(dc);
    }
    // The file load stops chartTimer; the next painting of the shown page starts it again.
    Wykresy().FollowChartPage();
    event.Skip();
}

void TRM4810Frame::OnChartMotion(wxMouseEvent& event)
{
    Wykresy().HandleChartMouse(event);
    Wykresy().ShowChartToolTip(event.GetX(), event.GetY());
    event.Skip();
}

void TRM4810Frame::OnChartMouse(wxMouseEvent& event)
{
    Wykresy().HandleChartMouse(event);
    event.Skip();
}

void TRM4810Frame::OnChartKey(wxKeyEvent& event)
{
    // Keys the chart does not use go on (tab traversal among them).
    if (!Wykresy().HandleChartKey(event.GetKeyCode()))
        event.Skip();
}

void TRM4810Frame::OnChartCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    Wykresy().CancelChartDrag();
}

void TRM4810Frame::OnChartSize(wxSizeEvent& event)
{
    chartPanel->Refresh(true);
    event.Skip();
}

void TRM4810Frame::ToggleSensor(wxCommandEvent& event, int sensor)
{
    if (event.GetId() == ID_TOOL_SENSOR1 + sensor - 1)
    {
        sensorMask ^= 1u << (sensor - 1);
        chartPanel->Refresh(true);
        Wykresy().FitStatisticsPanel();
    }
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

// ----------------------------------------------------------------------------
// chart tools after the eight thermometers
// ----------------------------------------------------------------------------

void TRM4810Frame::OnTimeAxisTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_TIME_AXIS)
    {
        Wykresy().ToggleTimeAxis();
        sensorToolBar->ToggleTool(ID_TOOL_TIME_AXIS, ChartTimeAxisShown());
    }
    event.Skip();
}

void TRM4810Frame::OnFullViewTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_FULL_VIEW)
        Wykresy().ShowFullView();
    event.Skip();
}

void TRM4810Frame::OnStatisticsTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_STATISTICS)
    {
        Wykresy().ToggleStatistics();
        sensorToolBar->ToggleTool(ID_TOOL_STATISTICS, ChartStatisticsShown());
    }
    event.Skip();
}

void TRM4810Frame::OnChartImageTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_CHART_IMAGE)
        SaveOrCopyChartImage(FileDirectory());
    event.Skip();
}

void TRM4810Frame::OnCsvExportTool(wxCommandEvent& event)
{
    if (event.GetId() == ID_TOOL_CSV_EXPORT)
        ExportMeasurementCsv(FileDirectory());
    event.Skip();
}

void TRM4810Frame::OnStatisticsPaint(wxPaintEvent& event)
{
    {
        wxPaintDC dc(statisticsPanel);
        Wykresy().DrawStatistics(dc);
    }
    event.Skip();
}

// ============================================================================
// control page
// ============================================================================

void TRM4810Frame::OnStartCheck(wxCommandEvent& event)
{
    if (CurrentLinkState() != LINK_ONLINE)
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
    if (CurrentLinkState() != LINK_ONLINE)
        return;
    TrybSerwisowy().SyncClock();
    event.Skip();
}

void TRM4810Frame::OnPeriodAccept(wxCommandEvent& event)
{
    if (CurrentLinkState() != LINK_ONLINE)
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
    // The grid's cursor stays where it was; an unskipped event does not stop the move.
    event.Veto();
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
    if (CurrentLinkState() == LINK_SEARCH)
        SearchStep();
}

void TRM4810Frame::OnReplyTick(wxTimerEvent& /*event*/)
{
    ReplyWatchdog();
}

void TRM4810Frame::OnChartTick(wxTimerEvent& /*event*/)
{
    // A repaint request, not a client DC: the paint handler draws, GTK composes.
    Wykresy().RefreshChartIfChanged();
}
