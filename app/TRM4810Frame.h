/////////////////////////////////////////////////////////////////////////////
// Name:        app/TRM4810Frame.h
// Purpose:     The main frame: behaviour behind the generated layout
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <memory>

#include <wx/timer.h>

#include "gui/GUIFrame.h"

class LinkObserver;
class Recorder;

/// Commands of the frame's keys (its accelerator table).
enum
{
    ID_KEY_ACKNOWLEDGE_ALARM = 1100, ///< F8
    ID_KEY_ACKNOWLEDGE_LOSS,         ///< F9
};

class TRM4810Frame : public GUIFrame
{
public:
    explicit TRM4810Frame(wxWindow* parent);
    ~TRM4810Frame() override;

    void CreateTimers();

    /// Shows the frame as the application does and runs the start-up sequence.
    void ShowAndStart();

    /// Runs the start-up sequence unless it has run already. Called on the first
    /// activation, and right after the frame is shown, since on GTK without a window
    /// manager no activation may ever arrive.
    void StartUpOnce();
    bool IsStartedUp() const { return m_startedUp; }

    // handlers (public so that tests can drive them with constructed events)
    void OnActivate(wxActivateEvent& event) override;
    void OnClose(wxCloseEvent& event) override;
    void OnConnectTool(wxCommandEvent& event) override;
    void OnRefreshTool(wxCommandEvent& event) override;
    void OnStartStopTool(wxCommandEvent& event) override;
    void OnSaveTool(wxCommandEvent& event) override;
    void OnLoadTool(wxCommandEvent& event) override;
    void OnAboutTool(wxCommandEvent& event) override;
    void OnNotebookLeftUp(wxMouseEvent& event) override;
    void OnPageChanged(wxNotebookEvent& event) override;
    void OnGridCellLeftClick(wxGridEvent& event) override;
    void OnMarkButton(wxCommandEvent& event) override;
    void OnUnmarkButton(wxCommandEvent& event) override;
    void OnRecordingCheck(wxCommandEvent& event) override;
    void OnAlarmsButton(wxCommandEvent& event) override;
    void OnReconnectCheck(wxCommandEvent& event) override;
    void OnStatusBarClick(wxMouseEvent& event) override;
    /// The key F9: the lost lines of the recording have been seen.
    void OnAcknowledgeLossKey(wxCommandEvent& event);
    void OnChartPaint(wxPaintEvent& event) override;
    void OnChartSize(wxSizeEvent& event) override;
    void OnSensor1Tool(wxCommandEvent& event) override;
    void OnSensor2Tool(wxCommandEvent& event) override;
    void OnSensor3Tool(wxCommandEvent& event) override;
    void OnSensor4Tool(wxCommandEvent& event) override;
    void OnSensor5Tool(wxCommandEvent& event) override;
    void OnSensor6Tool(wxCommandEvent& event) override;
    void OnSensor7Tool(wxCommandEvent& event) override;
    void OnSensor8Tool(wxCommandEvent& event) override;
    void OnStartCheck(wxCommandEvent& event) override;
    void OnStartStopEnabledCheck(wxCommandEvent& event) override;
    void OnRtcAccept(wxCommandEvent& event) override;
    void OnPeriodAccept(wxCommandEvent& event) override;
    void OnFileSelectCell(wxGridEvent& event) override;
    void OnRefreshFiles(wxCommandEvent& event) override;
    void OnImport(wxCommandEvent& event) override;
    void OnTimeAxisTool(wxCommandEvent& event) override;
    void OnFullViewTool(wxCommandEvent& event) override;
    void OnStatisticsTool(wxCommandEvent& event) override;
    void OnChartImageTool(wxCommandEvent& event) override;
    void OnCsvExportTool(wxCommandEvent& event) override;
    void OnStatisticsPaint(wxPaintEvent& event) override;

    void OnSearchTick(wxTimerEvent& event);
    void OnReplyTick(wxTimerEvent& event);
    void OnChartTick(wxTimerEvent& event);
    /// Tooltip with the chart row under the pointer; a drag under way goes on.
    void OnChartMotion(wxMouseEvent& event);
    /// Buttons and wheel on the chart: zoom and pan.
    void OnChartMouse(wxMouseEvent& event);
    /// Arrow keys on the chart: pan.
    void OnChartKey(wxKeyEvent& event);
    void OnChartCaptureLost(wxMouseCaptureLostEvent& event);
    /// F8: the newest alarm has been seen, as a click on the status bar.
    void OnAcknowledgeAlarmKey(wxCommandEvent& event);

private:
    void PublishControls();
    void RefitPages();
    void ToggleSensor(wxCommandEvent& event, int sensor);

    bool m_startedUp = false;
    std::unique_ptr<Recorder> m_recorder;
    unsigned m_pagesShown = 0; ///< a bit per notebook page shown at least once
    /// What the link tells the frame; set as the link's observer while the frame lives.
    std::unique_ptr<LinkObserver> m_linkEvents;

public:
    /// The continuous recording and the status bar.
    Recorder& Recording() { return *m_recorder; }
};
