///////////////////////////////////////////////////////////////////////////
// Name:        gui/GUIFrame.h
// Purpose:     Generated main window layout of Termowid
//
// Generated layout: it builds and arranges the controls and connects the
// handlers; behaviour lives in the derived frame. Do not add logic here.
///////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "app/QuietStatusBar.h"

/// Tool ids of the two toolbars: the one set of names for them.
enum
{
    // Tool ids run consecutively from 1000 across both toolbars, and ForEachHandler passes an id
    // with each handler, so each id must stay unique or two tools would reach the same handler.
    ID_TOOL_CONNECT = 1000,
    ID_TOOL_REFRESH = 1001,
    ID_TOOL_START_STOP = 1002,
    ID_TOOL_SAVE = 1003,
    ID_TOOL_LOAD = 1004,
    ID_TOOL_ABOUT = 1005,
    // The eight sensor ids are consecutive, so sensor n has the id ID_TOOL_SENSOR1 + n - 1; for
    // example, sensor 5 gives 1006 + 4 = 1010. Inserting an id among them would break that
    // arithmetic.
    ID_TOOL_SENSOR1 = 1006,
    ID_TOOL_SENSOR2 = 1007,
    ID_TOOL_SENSOR3 = 1008,
    ID_TOOL_SENSOR4 = 1009,
    ID_TOOL_SENSOR5 = 1010,
    ID_TOOL_SENSOR6 = 1011,
    ID_TOOL_SENSOR7 = 1012,
    ID_TOOL_SENSOR8 = 1013,
    // The chart-view tools carry on from the last sensor id, taking 1014 to 1018.
    ID_TOOL_TIME_AXIS = 1014,
    ID_TOOL_FULL_VIEW = 1015,
    ID_TOOL_STATISTICS = 1016,
    ID_TOOL_CHART_IMAGE = 1017,
    ID_TOOL_CSV_EXPORT = 1018
};

/// Where the toolbar bitmaps are looked up, relative to the working directory.
constexpr const char* ICON_DIR = "Ikony";

class GUIFrame : public wxFrame
{
public:
    // The default size repeats the literals 980 and 650 instead of USUAL_WIDTH and USUAL_HEIGHT,
    // so a change to either pair has to be made to the other as well. wxTAB_TRAVERSAL lets Tab
    // move focus between the controls.
    GUIFrame(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxT("Termowid"),
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(980, 650),
             long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~GUIFrame() override;

protected:
    /// The frame's least size, unless its pages need more.
    static constexpr int USUAL_WIDTH = 980;
    // Together with USUAL_WIDTH, this is the floor that GrowToFit keeps when the pages need less
    // room. When a page needs more, the larger size wins.
    static constexpr int USUAL_HEIGHT = 650;

    /// Makes the least size the one that shows every page whole, and the frame at least that.
    void GrowToFit();

    // In wx, child windows belong to their parent window, so these pointers only refer to the
    // controls and do not own them.
    wxToolBar* mainToolBar;
    wxPanel* textPage;
    wxStaticText* textPageTitle;
    wxGrid* measurementGrid;
    wxButton* markButton;
    wxTextCtrl* markNumberText;
    wxButton* unmarkButton;
    wxCheckBox* recordingCheck;
    wxButton* alarmsButton;
    wxCheckBox* reconnectCheck;
    wxPanel* chartPage;
    wxPanel* chartPanel;
    wxPanel* statisticsPanel;
    // The sensor tools are eight separate tool ids, and each has its own handler from
    // OnSensor1Tool to OnSensor8Tool.
    wxToolBar* sensorToolBar;
    wxScrolledWindow* controlPage;
    wxStaticText* controlPageTitle;
    wxCheckBox* startCheck;
    wxCheckBox* startStopEnabledCheck;
    wxTextCtrl* cycleStartDateText;
    wxTextCtrl* cycleStartTimeText;
    wxStaticText* cycleStartLabel;
    wxTextCtrl* cycleFileText;
    wxStaticText* cycleFileLabel;
    wxTextCtrl* measurementNumberText;
    wxStaticText* measurementNumberLabel;
    wxTextCtrl* statusText;
    wxStaticText* statusLabel;
    wxPanel* portPanel;
    wxStaticText* portLabel;
    wxStaticText* baudLabel;
    wxTextCtrl* portText;
    wxTextCtrl* baudText;
    wxStaticText* deviceNumberLabel;
    wxTextCtrl* deviceNumberText;
    wxStaticText* versionLabel;
    wxTextCtrl* versionText;
    wxStaticLine* rtcLine;
    wxStaticText* rtcTitle;
    wxTextCtrl* rtcDateText;
    wxTextCtrl* rtcTimeText;
    wxTextCtrl* rtcWeekdayText;
    wxButton* rtcAcceptButton;
    wxStaticLine* periodLine;
    wxStaticText* periodTitle;
    wxStaticText* hoursLabel;
    wxTextCtrl* hoursText;
    wxStaticText* minutesLabel;
    wxTextCtrl* minutesText;
    wxStaticText* secondsLabel;
    wxTextCtrl* secondsText;
    wxStaticText* periodLabel;
    wxButton* periodAcceptButton;
    wxPanel* importPage;
    wxStaticText* importPageTitle;
    wxButton* refreshFilesButton;
    wxStaticText* fileLabel;
    wxStaticText* importStartLabel;
    wxStaticText* importEndLabel;
    wxTextCtrl* importFileText;
    wxTextCtrl* importStartText;
    wxTextCtrl* importEndText;
    wxStaticText* fromNumberLabel;
    wxStaticText* toNumberLabel;
    wxButton* importButton;
    wxTextCtrl* fromNumberText;
    wxTextCtrl* toNumberText;
    wxGauge* progressGauge;
    // A changed field text is repainted with the window's next paint rather than at once.
    // SetFieldTip adds a per-field tooltip that is shown under the field's full text.
    QuietStatusBar* statusBar;
    // Page switches arrive at OnPageChanged, and mouse releases on the tabs arrive at
    // OnNotebookLeftUp.
    wxNotebook* notebook;
    wxGrid* fileGrid;

    // Virtual event handlers, override them in your derived class
    virtual void OnActivate(wxActivateEvent& event) { event.Skip(); }
    // When a close event is skipped, wx's default close handling destroys the frame. An override
    // that neither skips nor destroys the frame leaves the window open.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnConnectTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRefreshTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStartStopTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLoadTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAboutTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNotebookLeftUp(wxMouseEvent& event) { event.Skip(); }
    virtual void OnPageChanged(wxNotebookEvent& event) { event.Skip(); }
    virtual void OnGridCellLeftClick(wxGridEvent& event) { event.Skip(); }
    virtual void OnMarkButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUnmarkButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRecordingCheck(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAlarmsButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReconnectCheck(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStatusBarClick(wxMouseEvent& event) { event.Skip(); }
    // The two paint handlers, this one and OnStatisticsPaint, and the size handler only skip by
    // default, so nothing is drawn in the chart panels until a derived frame overrides them.
    virtual void OnChartPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void OnChartSize(wxSizeEvent& event) { event.Skip(); }
    // There is one handler per sensor id rather than one shared handler, so a derived frame that
    // wants a single handler must forward all eight to it.
    virtual void OnSensor1Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor2Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor3Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor4Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor5Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor6Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor7Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSensor8Tool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStartCheck(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStartStopEnabledCheck(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRtcAccept(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPeriodAccept(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFileSelectCell(wxGridEvent& event) { event.Skip(); }
    virtual void OnRefreshFiles(wxCommandEvent& event) { event.Skip(); }
    virtual void OnImport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTimeAxisTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFullViewTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStatisticsTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnChartImageTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCsvExportTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStatisticsPaint(wxPaintEvent& event) { event.Skip(); }

private:
    void BuildTextPage();
    void BuildChartPage();
    void BuildControlPage();
    void BuildImportPage();
    /// The wiring table: calls wire(source, event type, handler, id) for each of the
    /// 36 handlers in order; connecting and disconnecting both walk it.
    template <typename Wire>
    void ForEachHandler(Wire&& wire);
    // Connecting and disconnecting both take their entries from ForEachHandler, so a handler added
    // there is bound and later unbound with the same source, event type and id.
    void ConnectHandlers();
    // This must match ConnectHandlers entry for entry, because an unbind only removes a connection
    // whose source, event type, handler and id are all identical. Any other connection stays in
    // place.
    void DisconnectHandlers();
};
