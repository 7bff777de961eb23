///////////////////////////////////////////////////////////////////////////
// Name:        gui/GUIFrame.cpp
// Purpose:     Generated main window layout of Termowid
//
// Generated layout: it builds and arranges the controls and connects the
// handlers; behaviour lives in the derived frame. Do not add logic here.
///////////////////////////////////////////////////////////////////////////

#include "gui/GUIFrame.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "app/QuietStatusBar.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementTable.h"

// ============================================================================
// helpers
// ============================================================================

namespace
{

// A tool whose picture is missing keeps its place as a blank square.
constexpr int TOOL_BITMAP_SIZE = 24;

// Builds the file path from ICON_DIR, the platform path separator and the UTF-8 name, then tries
// to load it. If the load fails, it returns a transparent picture of TOOL_BITMAP_SIZE in place of
// the missing one. Either way the caller always gets a bitmap it can hand to the toolbar.
wxBitmap LoadToolBitmap(const char* name)
{
    wxBitmap bmp;
    {
        // A missing file must not pop up a log box; the tool simply stays blank.
        wxLogNull noLog;
        // wxBITMAP_TYPE_ANY lets wxWidgets pick the image handler itself, so a file of any
        // supported format loads whatever its extension says.
        bmp.LoadFile(wxString(ICON_DIR) + wxFILE_SEP_PATH + wxString::FromUTF8(name), wxBITMAP_TYPE_ANY);
    }
    // IsOk is false both for a missing file and for one that no handler could read, so both cases
    // fall back to the blank square.
    if (!bmp.IsOk())
    {
        wxImage blank(TOOL_BITMAP_SIZE, TOOL_BITMAP_SIZE);
        // InitAlpha adds an alpha channel whose pixels all start opaque. The loop then clears each
        // of the 24 × 24 = 576 values to fully transparent; without it the blank tool would show
        // as a black square.
        blank.InitAlpha();
        for (int y = 0; y < TOOL_BITMAP_SIZE; ++y)
            for (int x = 0; x < TOOL_BITMAP_SIZE; ++x)
                blank.SetAlpha(x, y, 0);
        bmp = wxBitmap(blank);
    }
    return bmp;
}

// A bold font in the default family. Callers pass fixed point sizes (10, 12, 14, 20) for titles
// and labels, or NormalPointSize for buttons.
wxFont BoldFont(int pointSize, wxFontStyle style = wxFONTSTYLE_NORMAL)
{
    return wxFont(pointSize, wxFONTFAMILY_DEFAULT, style, wxFONTWEIGHT_BOLD);
}

// Point size of the platform's normal GUI font, so bold buttons keep the size of the surrounding
// system text rather than a fixed number.
int NormalPointSize()
{
    return wxNORMAL_FONT->GetPointSize();
}

// Zero gaps between cells. A count of 0 for rows or columns lets the sizer derive it from the
// number of items added, so FlexGrid(0, 1) is one column of any length. Flexible in both
// directions means each row and each column takes the size of its own largest item.
wxFlexGridSizer* FlexGrid(int rows, int cols)
{
    auto* sizer = new wxFlexGridSizer(rows, cols, 0, 0);
    sizer->SetFlexibleDirection(wxBOTH);
    sizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return sizer;
}

// Wrap(-1) turns wrapping off, so the label stays on one line at its natural width and the sizers
// measure it that way.
wxStaticText* Label(wxWindow* parent, const char* utf8)
{
    auto* text = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(utf8));
    text->Wrap(-1);
    return text;
}

// A box the user cannot type into, for values the program fills in. extraStyle adds flags such as
// wxTE_MULTILINE for the status box.
wxTextCtrl* ReadOnlyText(wxWindow* parent, long extraStyle = 0)
{
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxTE_READONLY | extraStyle);
}

// Settings shared by the measurement grid and the file grid. Editing is off, so a click selects a
// cell instead of opening an editor. The 50 px row label set here is later read back by
// BuildTextPage through GetRowLabelSize when it adds up the grid width.
void SetupGridCommon(wxGrid* grid)
{
    grid->EnableEditing(false);
    grid->EnableGridLines(true);
    grid->SetMargins(0, 0);
    grid->SetColLabelSize(30);
    grid->SetColLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
    grid->SetRowLabelSize(50);
    grid->SetRowLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
    grid->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
}

// One toolbar button. id is the command id that ForEachHandler binds its handler to, file is an
// image name under ICON_DIR, and help is UTF-8 tooltip text. kind defaults to a push button;
// wxITEM_CHECK makes a button that stays pressed until clicked again.
struct ToolDef
{
    int id;
    const char* file;
    const char* help;
    wxItemKind kind = wxITEM_NORMAL;
};

// The order here is the left-to-right order of the buttons on the frame's top bar.
const ToolDef MAIN_TOOLS[] = {
    {ID_TOOL_CONNECT, "polacz.bmp", "automatyczne wyszukiwanie podłączonego urządzenia"},
    {ID_TOOL_REFRESH, "odswiez1.bmp", "odśwież odczyty"},
    {ID_TOOL_START_STOP, "pomiar1.bmp", "START/STOP cyklu pomiarów"},
    {ID_TOOL_SAVE, "zapisz.bmp", "zapis pliku pomiarów na dysk"},
    {ID_TOOL_LOAD, "odtworz.bmp", "odczyt z dysku pliku pomiarów"},
    {ID_TOOL_ABOUT, "info.bmp", "informacje o programie"},
};

// Shown in this order on the chart page's bar, with one separator between each pair of neighbours.
const ToolDef SENSOR_TOOLS[] = {
    {ID_TOOL_SENSOR1, "termometr_1.bmp", "czujnik 1"}, {ID_TOOL_SENSOR2, "termometr_2.bmp", "czujnik 2"},
    {ID_TOOL_SENSOR3, "termometr_3.bmp", "czujnik 3"}, {ID_TOOL_SENSOR4, "termometr_4.bmp", "czujnik 4"},
    {ID_TOOL_SENSOR5, "termometr_5.bmp", "czujnik 5"}, {ID_TOOL_SENSOR6, "termometr_6.bmp", "czujnik 6"},
    {ID_TOOL_SENSOR7, "termometr_7.bmp", "czujnik 7"}, {ID_TOOL_SENSOR8, "termometr_8.bmp", "czujnik 8"},
};

// After the eight thermometers: how the chart shows the readings, and what leaves it.
const ToolDef VIEW_TOOLS[] = {
    {ID_TOOL_TIME_AXIS, "os_czasu.bmp", "oś pozioma: czas pomiaru / numer pomiaru", wxITEM_CHECK},
    {ID_TOOL_FULL_VIEW, "pelny_widok.bmp", "pełny widok"},
    {ID_TOOL_STATISTICS, "statystyka.bmp", "statystyka pokazanych czujników", wxITEM_CHECK},
    {ID_TOOL_CHART_IMAGE, "obraz_wykresu.bmp", "obraz wykresu: zapis do pliku PNG lub kopia do schowka"},
    {ID_TOOL_CSV_EXPORT, "eksport_csv.bmp", "eksport pomiarów do arkusza kalkulacyjnego (CSV)"},
};

// Arguments map to id, label, bitmap, disabled bitmap, kind, short help and long help. The help
// text becomes the short help, which is the tooltip. wxNullBitmap lets the toolbar derive the
// disabled look from the normal picture.
void AddTool(wxToolBar* bar, const ToolDef& def)
{
    bar->AddTool(def.id, wxT("tool"), LoadToolBitmap(def.file), wxNullBitmap, def.kind,
                 wxString::FromUTF8(def.help), wxEmptyString);
}

} // namespace

// ============================================================================
// GUIFrame
// ============================================================================

GUIFrame::GUIFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, wxT("frame"))
{
    // The usual size becomes the least size the frame may take. GrowToFit may raise it later when
    // the fonts need more room.
    SetSizeHints(wxSize(USUAL_WIDTH, USUAL_HEIGHT), wxDefaultSize);

    // Stacks the main toolbar, the notebook and the progress gauge top to bottom. The status bar
    // is attached to the frame separately and is not in this sizer.
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);

    mainToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    for (const ToolDef& def : MAIN_TOOLS)
        AddTool(mainToolBar, def);
    // Realize must come after the last AddTool; until then the added tools are not laid out or
    // shown.
    mainToolBar->Realize();
    frameSizer->Add(mainToolBar, 0, wxEXPAND, 5);

    notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // Each Build method creates its page as a child of the notebook and sets the page pointer. All
    // four must run before the AddPage calls below use those pointers.
    BuildTextPage();
    BuildChartPage();
    BuildControlPage();
    BuildImportPage();
    // The true flag selects the text page, so it is the one shown at start.
    notebook->AddPage(textPage, wxT("Tryb Tekstowy"), true);
    notebook->AddPage(chartPage, wxT("Tryb Graficzny"), false);
    notebook->AddPage(controlPage, wxT("Sterowanie"), false);
    notebook->AddPage(importPage, wxT("Import"), false);
    // Proportion 1 gives the notebook all spare height; the toolbar and the gauge keep their
    // natural heights.
    frameSizer->Add(notebook, 1, wxEXPAND, 0);

    // Range 0..100, 10 px tall and as wide as the frame; it starts empty.
    progressGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 10), wxGA_HORIZONTAL);
    progressGauge->SetValue(0);
    frameSizer->Add(progressGauge, 0, wxEXPAND | wxALL, 5);

    statusBar = new QuietStatusBar(this);
    // Five fields whose negative widths are shares of the bar's width. The shares add up to
    // 3+2+2+6+4 = 17 parts, so the fourth field gets 6/17 and the first gets 3/17.
    statusBar->SetFieldsCount(5);
    SetStatusBar(statusBar);
    const int statusWidths[5] = {-3, -2, -2, -6, -4};
    statusBar->SetStatusWidths(5, statusWidths);

    // The sizer must be set before GrowToFit, which reads it through GetSizer; without it that
    // call would get a null sizer.
    SetSizer(frameSizer);
    GrowToFit();
    Layout();
    // Centring comes after GrowToFit, so the frame is centred at its final size.
    Centre(wxBOTH);

    // Binding comes last because ForEachHandler uses the pointers of controls that the page
    // builders created above.
    ConnectHandlers();
}

// Least size is the larger of the usual size and the sizer's fitting size in each dimension. For
// example, a usual size of 1000×700 and a fitting size of 1100×650 give a least size of 1100×700.
// The current size is then raised to at least that.
void GUIFrame::GrowToFit()
{
    // The frame grows when the platform's fonts need more than its usual size: its least
    // size shows every page whole, the control page with its scroll bar.
    const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
    wxSize least(USUAL_WIDTH, USUAL_HEIGHT);
    least.IncTo(fitting);
    // The minimum is set only when it changes, which avoids needless layout work.
    if (least != GetMinSize())
        SetMinSize(least);
    wxSize size = GetSize();
    size.IncTo(least);
    // Only a frame smaller than its new least size is resized and laid out again; a larger frame
    // keeps its size.
    if (size != GetSize())
    {
        SetSize(size);
        Layout();
    }
}

GUIFrame::~GUIFrame()
{
    // Removes exactly the bindings made in the constructor, through the same list in
    // ForEachHandler.
    DisconnectHandlers();
}

// ----------------------------------------------------------------------------
// "Tryb Tekstowy"
// ----------------------------------------------------------------------------

void GUIFrame::BuildTextPage()
{
    textPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    textPage->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVEBORDER));
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    textPageTitle = Label(textPage, "8-kanałowy rejestrator pomiarów");
    textPageTitle->SetFont(BoldFont(20));
    pageSizer->Add(textPageTitle, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* gridSizer = new wxBoxSizer(wxVERTICAL);
    // Scrolls vertically only: the column widths computed below are meant to fit the page without
    // a horizontal bar.
    measurementGrid = new MeasurementGrid(textPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxSIMPLE_BORDER);
    // The compact table keeps a full 65,535-row table small; the grid's own string
    // table would cost about 90 MB for it.
    measurementGrid->SetTable(new MeasurementTable(20), true, wxGrid::wxGridSelectCells);
    // Runs after SetTable, because the grid has no columns to size or label until a table is
    // attached.
    SetupGridCommon(measurementGrid);
    // Dragging is off for sizes and column order, so the widths computed below stay as set.
    measurementGrid->EnableDragGridSize(false);
    measurementGrid->EnableDragColSize(false);
    measurementGrid->EnableDragColMove(false);
    measurementGrid->EnableDragRowSize(false);
    // Ten labels, one for each of the ten columns in the loop below.
    static const char* const columnLabels[] = {"data",     "czas",     "czujnik1", "czujnik2", "czujnik3",
                                               "czujnik4", "czujnik5", "czujnik6", "czujnik7", "czujnik8"};
    // Widths from the grid's own font, in bold too (cells in alarm), so that the longest
    // texts the logger sends show whole whatever the platform's fonts are.
    static const char* const widestTexts[] = {"N:65535", "Time:00:00:00", "T8=-100.00C"};
    // A bold copy of the grid's own cell font, so the measured widths also fit cells drawn in
    // bold.
    const wxFont cellFont = measurementGrid->GetDefaultCellFont().Bold();
    // The total starts at the row label width, which is 50 px from SetupGridCommon.
    int gridWidth = measurementGrid->GetRowLabelSize();
    for (int col = 0; col < 10; ++col)
    {
        measurementGrid->SetColLabelValue(col, columnLabels[col]);
        int textWidth = 0, textHeight = 0;
        // std::min(col, 2) measures column 0 with "N:65535" and column 1 with "Time:00:00:00", and
        // reuses "T8=-100.00C" for each of columns 2 to 9.
        measurementGrid->GetTextExtent(widestTexts[std::min(col, 2)], &textWidth, &textHeight, nullptr, nullptr,
                                       &cellFont);
        // Column 0 gets at least 60 px and the others at least 90 px, otherwise the text width
        // plus 12. For example, text 85 px wide gives max(90, 97) = 97.
        const int width = std::max(col == 0 ? 60 : 90, textWidth + 12); // cell margins and grid line
        measurementGrid->SetColSize(col, width);
        gridWidth += width;
    }
    // Room for the vertical scroll bar and the border, so the last column stays clear.
    gridWidth += std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, measurementGrid), 16) + 4;
    // Each row is 20 px tall; the true flag updates the rows already present.
    measurementGrid->SetDefaultRowSize(20, true);
    // The height is held at 400 px by equal minimum and maximum heights. The width has the
    // computed sum as its minimum and no maximum.
    measurementGrid->SetMinSize(wxSize(gridWidth, 400));
    measurementGrid->SetMaxSize(wxSize(-1, 400));
    gridSizer->Add(measurementGrid, 1, wxEXPAND | wxALL, 2);
    // Proportion 0 and no flags, so the page keeps the grid at its minimum width instead of
    // stretching it.
    pageSizer->Add(gridSizer, 0, 0, 5);

    // This stretch spacer and the one after the button row share the spare height, which keeps the
    // button row vertically centred below the grid.
    pageSizer->Add(0, 0, 1, wxEXPAND, 5);

    auto* markSizer = new wxBoxSizer(wxHORIZONTAL);
    // A fixed 20 px gap before the first button; a second one follows the unmark button.
    markSizer->Add(20, 0, 0, 0, 5);
    markButton = new wxButton(textPage, wxID_ANY, wxString::FromUTF8("zaznacz pomiar"));
    markButton->SetFont(BoldFont(NormalPointSize()));
    markSizer->Add(markButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    markNumberText = new wxTextCtrl(textPage, wxID_ANY);
    markNumberText->SetMinSize(wxSize(150, -1));
    markSizer->Add(markNumberText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    unmarkButton = new wxButton(textPage, wxID_ANY, wxString::FromUTF8("usuń zaznaczenie"));
    unmarkButton->SetFont(BoldFont(NormalPointSize()));
    markSizer->Add(unmarkButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    markSizer->Add(20, 0, 0, 0, 5);
    recordingCheck = new wxCheckBox(textPage, wxID_ANY, wxString::FromUTF8("zapis ciągły"));
    // The recording check box starts ticked.
    recordingCheck->SetValue(true);
    markSizer->Add(recordingCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    alarmsButton = new wxButton(textPage, wxID_ANY, wxString::FromUTF8("Alarmy…"));
    markSizer->Add(alarmsButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    pageSizer->Add(markSizer, 1, wxEXPAND, 5);

    pageSizer->Add(0, 0, 1, wxEXPAND, 5);

    // Fit sizes the page to its sizer's minimum, so the frame's fitting size in GrowToFit includes
    // this page whole.
    textPage->SetSizer(pageSizer);
    textPage->Layout();
    pageSizer->Fit(textPage);
}

// ----------------------------------------------------------------------------
// "Tryb Graficzny"
// ----------------------------------------------------------------------------

void GUIFrame::BuildChartPage()
{
    chartPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    chartPage->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVEBORDER));
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    chartPanel = new wxPanel(chartPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    // A black background for the chart area; the drawing itself is done by OnChartPaint, which
    // ForEachHandler binds to this panel.
    chartPanel->SetBackgroundColour(wxColour(0, 0, 0));
    pageSizer->Add(chartPanel, 1, wxEXPAND | wxALL, 5);

    // Hidden until asked for: the chart keeps its size meanwhile.
    statisticsPanel = new wxPanel(chartPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    statisticsPanel->SetBackgroundColour(wxColour(0, 0, 0));
    // A hidden item takes no room in its sizer, so the chart panel gets all the height until the
    // statistics panel is shown and the page is laid out again.
    statisticsPanel->Hide();
    pageSizer->Add(statisticsPanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* toolSizer = new wxBoxSizer(wxHORIZONTAL);
    sensorToolBar = new wxToolBar(chartPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    // A separator follows each sensor tool except the last, so eight sensors give seven
    // separators.
    for (size_t i = 0; i < WXSIZEOF(SENSOR_TOOLS); ++i)
    {
        AddTool(sensorToolBar, SENSOR_TOOLS[i]);
        if (i + 1 < WXSIZEOF(SENSOR_TOOLS))
            sensorToolBar->AddSeparator();
    }
    // Each view tool is preceded by a separator, so exactly one separator stands between the
    // eighth sensor and the first view tool.
    for (const ToolDef& def : VIEW_TOOLS)
    {
        sensorToolBar->AddSeparator();
        AddTool(sensorToolBar, def);
    }
    // Must follow the last AddTool for the sensor and view tools to be laid out.
    sensorToolBar->Realize();
    toolSizer->Add(sensorToolBar, 0, wxEXPAND, 5);
    // A fixed 150 px gap to the right of the toolbar.
    toolSizer->Add(150, 0, 0, 0, 5);
    pageSizer->Add(toolSizer, 0, 0, 5);

    chartPage->SetSizer(pageSizer);
    chartPage->Layout();
    pageSizer->Fit(chartPage);
}

// ----------------------------------------------------------------------------
// "Sterowanie"
// ----------------------------------------------------------------------------

void GUIFrame::BuildControlPage()
{
    // Taller than a small screen's window: it scrolls rather than squeeze its controls.
    controlPage = new wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL);
    // A scroll step of 10 px in both directions; a wxScrolledWindow with no scroll rate does not
    // scroll at all.
    controlPage->SetScrollRate(10, 10);
    controlPage->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVEBORDER));
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    controlPageTitle = Label(controlPage, "8-kanałowy rejestrator pomiarów");
    controlPageTitle->SetFont(BoldFont(20));
    pageSizer->Add(controlPageTitle, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    pageSizer->Add(0, 10, 0, 0, 5);

    // One column whose rows are the status, clock and period blocks, in the order they are added.
    wxFlexGridSizer* blocks = FlexGrid(0, 1);

    // status block
    wxFlexGridSizer* statusBlock = FlexGrid(1, 0);
    auto* statusColumn = new wxBoxSizer(wxVERTICAL);
    auto* checkRow = new wxBoxSizer(wxHORIZONTAL);
    startCheck = new wxCheckBox(controlPage, wxID_ANY, wxString::FromUTF8("START pomiarów"));
    startCheck->SetFont(BoldFont(10));
    startCheck->SetForegroundColour(wxColour(218, 81, 61));
    // Starts disabled, so it cannot be clicked until something enables it.
    startCheck->Enable(false);
    checkRow->Add(startCheck, 1, wxALL, 5);
    startStopEnabledCheck = new wxCheckBox(controlPage, wxID_ANY, wxString::FromUTF8("przycisk START/STOP aktywny"));
    startStopEnabledCheck->SetFont(BoldFont(10));
    startStopEnabledCheck->SetForegroundColour(wxColour(0, 128, 64));
    startStopEnabledCheck->Enable(false);
    checkRow->Add(startStopEnabledCheck, 0, wxALL, 5);
    statusColumn->Add(checkRow, 0, wxEXPAND, 5);
    reconnectCheck = new wxCheckBox(controlPage, wxID_ANY, wxString::FromUTF8("automatyczne ponowne łączenie"));
    // Automatic reconnection starts switched on.
    reconnectCheck->SetValue(true);
    statusColumn->Add(reconnectCheck, 0, wxALL, 5);

    // Filled row by row: each row is a value box followed by its bold label. The rows are the
    // cycle start date and time, the cycle file, the measurement number and the status, so the
    // order of the Add calls sets the layout.
    wxFlexGridSizer* cycleGrid = FlexGrid(4, 2);
    auto* dateTimeRow = new wxBoxSizer(wxHORIZONTAL);
    cycleStartDateText = ReadOnlyText(controlPage);
    dateTimeRow->Add(cycleStartDateText, 0, wxALL, 5);
    cycleStartTimeText = ReadOnlyText(controlPage);
    dateTimeRow->Add(cycleStartTimeText, 0, wxALL, 5);
    cycleGrid->Add(dateTimeRow, 1, wxEXPAND, 5);
    cycleStartLabel = Label(controlPage, "data i czas startu cyklu pomiarów");
    cycleStartLabel->SetFont(BoldFont(10));
    cycleGrid->Add(cycleStartLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    cycleFileText = ReadOnlyText(controlPage);
    cycleGrid->Add(cycleFileText, 0, wxEXPAND | wxALL, 5);
    cycleFileLabel = Label(controlPage, "plik aktywnego cyklu pomiarów");
    cycleFileLabel->SetFont(BoldFont(10));
    cycleGrid->Add(cycleFileLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    measurementNumberText = ReadOnlyText(controlPage);
    cycleGrid->Add(measurementNumberText, 0, wxALL, 5);
    measurementNumberLabel = Label(controlPage, "numer kolejny pomiaru");
    measurementNumberLabel->SetFont(BoldFont(10));
    cycleGrid->Add(measurementNumberLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Multiline and at least 60 px tall, so several status lines are visible at once.
    statusText = ReadOnlyText(controlPage, wxTE_MULTILINE);
    statusText->SetMinSize(wxSize(-1, 60));
    cycleGrid->Add(statusText, 0, wxEXPAND | wxALL, 5);
    statusLabel = Label(controlPage, "status");
    statusLabel->SetFont(BoldFont(10));
    cycleGrid->Add(statusLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    statusColumn->Add(cycleGrid, 1, wxEXPAND, 5);
    statusBlock->Add(statusColumn, 1, wxEXPAND, 5);

    statusBlock->Add(50, 0, 0, 0, 5);

    // The port and identity controls are children of this panel rather than of the page, and the
    // panel lays them out with its own sizer.
    portPanel = new wxPanel(controlPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxRAISED_BORDER | wxTAB_TRAVERSAL);
    wxFlexGridSizer* portColumn = FlexGrid(0, 1);
    wxFlexGridSizer* portGrid = FlexGrid(2, 2);
    portLabel = Label(portPanel, "COM");
    portGrid->Add(portLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    baudLabel = Label(portPanel, "szybkość");
    portGrid->Add(baudLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    portText = ReadOnlyText(portPanel);
    portGrid->Add(portText, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    baudText = ReadOnlyText(portPanel);
    portGrid->Add(baudText, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    portColumn->Add(portGrid, 1, wxEXPAND, 5);
    auto* identityColumn = new wxBoxSizer(wxVERTICAL);
    deviceNumberLabel = Label(portPanel, "numer urządzenia");
    identityColumn->Add(deviceNumberLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    deviceNumberText = ReadOnlyText(portPanel);
    identityColumn->Add(deviceNumberText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    versionLabel = Label(portPanel, "wersja");
    identityColumn->Add(versionLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    versionText = ReadOnlyText(portPanel);
    identityColumn->Add(versionText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    portColumn->Add(identityColumn, 1, wxEXPAND, 5);
    portPanel->SetSizer(portColumn);
    portPanel->Layout();
    // Fit gives the panel its sizer's minimum size before the panel is added to the status block.
    portColumn->Fit(portPanel);
    statusBlock->Add(portPanel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    blocks->Add(statusBlock, 1, wxEXPAND, 5);

    // clock block
    auto* clockBlock = new wxBoxSizer(wxVERTICAL);
    rtcLine = new wxStaticLine(controlPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    rtcLine->SetForegroundColour(wxColour(0, 0, 0));
    clockBlock->Add(rtcLine, 0, wxEXPAND | wxALL, 5);
    auto* rtcTitleRow = new wxBoxSizer(wxHORIZONTAL);
    // Stretch spacers on both sides of the title centre it across the page; the period title uses
    // the same pattern.
    rtcTitleRow->Add(0, 0, 1, wxEXPAND, 5);
    rtcTitle = Label(controlPage, "synchronizacja zegara RTC czasem systemowym");
    rtcTitle->SetFont(BoldFont(14));
    rtcTitleRow->Add(rtcTitle, 0, wxALL, 5);
    rtcTitleRow->Add(0, 0, 1, wxEXPAND, 5);
    clockBlock->Add(rtcTitleRow, 0, wxEXPAND, 5);
    auto* rtcRow = new wxBoxSizer(wxHORIZONTAL);
    rtcDateText = ReadOnlyText(controlPage);
    rtcRow->Add(rtcDateText, 0, wxALL, 5);
    rtcTimeText = ReadOnlyText(controlPage);
    rtcRow->Add(rtcTimeText, 0, wxALL, 5);
    rtcWeekdayText = ReadOnlyText(controlPage);
    rtcRow->Add(rtcWeekdayText, 0, wxALL, 5);
    auto* rtcButtonColumn = new wxBoxSizer(wxVERTICAL);
    rtcAcceptButton = new wxButton(controlPage, wxID_ANY, wxString::FromUTF8("Akceptacja nowego ustawienia"));
    rtcAcceptButton->SetFont(BoldFont(NormalPointSize()));
    rtcAcceptButton->SetForegroundColour(wxColour(128, 128, 255));
    // The accept button starts disabled.
    rtcAcceptButton->Enable(false);
    rtcButtonColumn->Add(rtcAcceptButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    rtcRow->Add(rtcButtonColumn, 1, wxEXPAND, 5);
    clockBlock->Add(rtcRow, 0, wxEXPAND, 5);
    blocks->Add(clockBlock, 1, wxEXPAND, 5);

    // period block
    auto* periodBlock = new wxBoxSizer(wxVERTICAL);
    periodBlock->Add(0, 10, 0, 0, 5);
    periodLine = new wxStaticLine(controlPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    periodBlock->Add(periodLine, 0, wxEXPAND | wxALL, 5);
    auto* periodTitleRow = new wxBoxSizer(wxHORIZONTAL);
    periodTitleRow->Add(0, 0, 1, wxEXPAND, 5);
    periodTitle = Label(controlPage, "ustawienie czasu pomiędzy kolejnymi pomiarami");
    periodTitle->SetFont(BoldFont(14));
    periodTitleRow->Add(periodTitle, 0, wxALL, 5);
    periodTitleRow->Add(0, 0, 1, wxEXPAND, 5);
    periodBlock->Add(periodTitleRow, 0, wxEXPAND, 5);
    auto* periodRow = new wxBoxSizer(wxHORIZONTAL);
    // Appends a bold italic label and a 40 px wide box, disabled at first, to the period row. The
    // three calls below therefore place hours, minutes and seconds left to right, and each call
    // stores the new controls in the member pointers passed by reference.
    auto addPeriodBox = [&](wxStaticText*& label, const char* labelText, wxTextCtrl*& box) {
        label = Label(controlPage, labelText);
        label->SetFont(BoldFont(10, wxFONTSTYLE_ITALIC));
        periodRow->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        box = new wxTextCtrl(controlPage, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(40, -1));
        box->Enable(false);
        periodRow->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    addPeriodBox(hoursLabel, "0-23h:", hoursText);
    addPeriodBox(minutesLabel, "0-59m:", minutesText);
    addPeriodBox(secondsLabel, "0-59s:", secondsText);
    auto* periodButtonColumn = new wxBoxSizer(wxVERTICAL);
    periodLabel = Label(controlPage, "okres pomiaru");
    periodLabel->SetFont(BoldFont(10));
    periodButtonColumn->Add(periodLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    periodAcceptButton = new wxButton(controlPage, wxID_ANY, wxString::FromUTF8("Akceptacja nowego ustawienia"));
    periodAcceptButton->SetFont(BoldFont(NormalPointSize()));
    periodAcceptButton->SetForegroundColour(wxColour(128, 128, 255));
    periodAcceptButton->Enable(false);
    periodButtonColumn->Add(periodAcceptButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Proportion 1 gives the label and accept button column the rest of the row's width.
    periodRow->Add(periodButtonColumn, 1, wxALIGN_CENTER_VERTICAL, 5);
    periodBlock->Add(periodRow, 0, wxEXPAND, 5);
    periodBlock->Add(0, 0, 1, wxEXPAND, 5);
    blocks->Add(periodBlock, 1, wxEXPAND | wxLEFT, 5);

    pageSizer->Add(blocks, 1, wxEXPAND, 5);

    controlPage->SetSizer(pageSizer);
    // FitInside sets the page's virtual size to the sizer's minimum without resizing the page
    // itself. The scroll bars then appear whenever the window is smaller than its contents.
    pageSizer->FitInside(controlPage);
}

// ----------------------------------------------------------------------------
// "Import"
// ----------------------------------------------------------------------------

void GUIFrame::BuildImportPage()
{
    importPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    importPage->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVEBORDER));
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    importPageTitle = Label(importPage, "8-kanałowy rejestrator tryb importu danych");
    importPageTitle->SetFont(BoldFont(20));
    pageSizer->Add(importPageTitle, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* gridColumn = new wxBoxSizer(wxVERTICAL);
    fileGrid = new wxGrid(importPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    // Eight rows and five columns in the grid's own string table.
    fileGrid->CreateGrid(8, 5, wxGrid::wxGridSelectCells);
    SetupGridCommon(fileGrid);
    // Unlike the measurement grid, this grid lets the user drag row and column sizes and move
    // columns.
    fileGrid->EnableDragGridSize(true);
    fileGrid->EnableDragColSize(true);
    fileGrid->EnableDragColMove(true);
    fileGrid->EnableDragRowSize(true);
    static const char* const fileLabels[] = {"Plik pomiarów", "Początek pomiarów", "Koniec pomiarów",
                                             "Ilość pomiarów", "Rozmiar pliku"};
    static const int fileWidths[] = {210, 130, 130, 110, 100};
    // The bound of 5 matches the five labels and the five widths.
    for (int col = 0; col < 5; ++col)
    {
        fileGrid->SetColLabelValue(col, wxString::FromUTF8(fileLabels[col]));
        fileGrid->SetColSize(col, fileWidths[col]);
    }
    // Bold labels would not fit the narrow columns.
    fileGrid->SetLabelFont(*wxNORMAL_FONT);
    // Sizes each of the eight rows to its contents after the label font change.
    fileGrid->AutoSizeRows();
    gridColumn->Add(fileGrid, 0, wxEXPAND | wxALL, 5);
    pageSizer->Add(gridColumn, 0, wxALIGN_CENTER_HORIZONTAL, 5);

    refreshFilesButton = new wxButton(importPage, wxID_ANY,
                                      wxString::FromUTF8("Odświeżanie informacji o dostępnych plikach pomiarów"));
    refreshFilesButton->SetFont(BoldFont(NormalPointSize()));
    refreshFilesButton->Enable(false);
    pageSizer->Add(refreshFilesButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    pageSizer->Add(0, 10, 0, 0, 5);

    // Twelve equal cells filled row by row. Row 1 holds the three labels. Row 2 holds the file,
    // start and end boxes. Row 3 holds a spacer and the two number labels. Row 4 holds the import
    // button and the two number boxes.
    auto* rangeGrid = new wxGridSizer(4, 3, 0, 0);
    // A label in the normal point size but bold, parented to the import page.
    auto boldLabel = [&](const char* text) {
        wxStaticText* label = Label(importPage, text);
        label->SetFont(BoldFont(NormalPointSize()));
        return label;
    };
    fileLabel = boldLabel("Plik pomiarów");
    rangeGrid->Add(fileLabel, 0, wxALIGN_CENTER | wxALL, 5);
    importStartLabel = boldLabel("Początek importowanych danych");
    rangeGrid->Add(importStartLabel, 0, wxALIGN_CENTER | wxALL, 5);
    importEndLabel = boldLabel("Koniec importowanych danych");
    rangeGrid->Add(importEndLabel, 0, wxALIGN_CENTER | wxALL, 5);

    importFileText = ReadOnlyText(importPage);
    importFileText->SetMinSize(wxSize(150, -1));
    rangeGrid->Add(importFileText, 0, wxEXPAND | wxALL, 5);
    importStartText = new wxTextCtrl(importPage, wxID_ANY);
    importStartText->SetFont(BoldFont(12));
    importStartText->SetMinSize(wxSize(160, -1));
    rangeGrid->Add(importStartText, 0, wxEXPAND | wxALL, 5);
    importEndText = new wxTextCtrl(importPage, wxID_ANY);
    importEndText->SetFont(BoldFont(12));
    importEndText->SetMinSize(wxSize(160, -1));
    rangeGrid->Add(importEndText, 0, wxEXPAND | wxALL, 5);

    // Empty first cell of row 3, so the "from" and "to" labels line up under the start and end
    // boxes.
    rangeGrid->Add(0, 0, 1, wxEXPAND, 5);
    fromNumberLabel = boldLabel("od numeru pomiaru ");
    rangeGrid->Add(fromNumberLabel, 0, wxALIGN_CENTER | wxALL, 5);
    toNumberLabel = boldLabel("do numeru pomiaru ");
    rangeGrid->Add(toNumberLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM | wxALL, 5);

    importButton = new wxButton(importPage, wxID_ANY, wxString::FromUTF8("Import danych pliku"));
    importButton->SetFont(BoldFont(NormalPointSize()));
    importButton->Enable(false);
    rangeGrid->Add(importButton, 0, wxALIGN_CENTER | wxALL, 5);
    fromNumberText = ReadOnlyText(importPage);
    fromNumberText->SetMinSize(wxSize(120, -1));
    rangeGrid->Add(fromNumberText, 0, wxALIGN_CENTER | wxALL, 5);
    toNumberText = ReadOnlyText(importPage);
    toNumberText->SetMinSize(wxSize(120, -1));
    rangeGrid->Add(toNumberText, 0, wxALIGN_CENTER | wxALL, 5);
    pageSizer->Add(rangeGrid, 0, wxEXPAND, 5);

    importPage->SetSizer(pageSizer);
    importPage->Layout();
    pageSizer->Fit(importPage);
}

// ----------------------------------------------------------------------------
// event wiring: connected in this order, disconnected in the same order
// ----------------------------------------------------------------------------

template <typename Wire>
void GUIFrame::ForEachHandler(Wire&& wire)
{
    // One list serves both binding and unbinding, so the two always match entry for entry. Each
    // entry is a source, an event type, a member handler and an id filter. Tool events are command
    // events that travel up the parent chain to the frame, so binding on the frame with each
    // tool's id also catches clicks on the chart page's toolbar.
    wire(this, wxEVT_ACTIVATE, &GUIFrame::OnActivate, wxID_ANY);
    wire(this, wxEVT_CLOSE_WINDOW, &GUIFrame::OnClose, wxID_ANY);
    wire(this, wxEVT_TOOL, &GUIFrame::OnConnectTool, ID_TOOL_CONNECT);
    wire(this, wxEVT_TOOL, &GUIFrame::OnRefreshTool, ID_TOOL_REFRESH);
    wire(this, wxEVT_TOOL, &GUIFrame::OnStartStopTool, ID_TOOL_START_STOP);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSaveTool, ID_TOOL_SAVE);
    wire(this, wxEVT_TOOL, &GUIFrame::OnLoadTool, ID_TOOL_LOAD);
    wire(this, wxEVT_TOOL, &GUIFrame::OnAboutTool, ID_TOOL_ABOUT);
    // Mouse events do not travel to parents, so the notebook's left-button release is bound on the
    // notebook itself; the status bar and the chart panel's paint and size events follow the same
    // rule.
    wire(notebook, wxEVT_LEFT_UP, &GUIFrame::OnNotebookLeftUp, wxID_ANY);
    wire(notebook, wxEVT_NOTEBOOK_PAGE_CHANGED, &GUIFrame::OnPageChanged, wxID_ANY);
    wire(measurementGrid, wxEVT_GRID_CELL_LEFT_CLICK, &GUIFrame::OnGridCellLeftClick, wxID_ANY);
    wire(markButton, wxEVT_BUTTON, &GUIFrame::OnMarkButton, wxID_ANY);
    wire(unmarkButton, wxEVT_BUTTON, &GUIFrame::OnUnmarkButton, wxID_ANY);
    wire(recordingCheck, wxEVT_CHECKBOX, &GUIFrame::OnRecordingCheck, wxID_ANY);
    wire(alarmsButton, wxEVT_BUTTON, &GUIFrame::OnAlarmsButton, wxID_ANY);
    wire(reconnectCheck, wxEVT_CHECKBOX, &GUIFrame::OnReconnectCheck, wxID_ANY);
    wire(statusBar, wxEVT_LEFT_UP, &GUIFrame::OnStatusBarClick, wxID_ANY);
    wire(chartPanel, wxEVT_PAINT, &GUIFrame::OnChartPaint, wxID_ANY);
    wire(chartPanel, wxEVT_SIZE, &GUIFrame::OnChartSize, wxID_ANY);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor1Tool, ID_TOOL_SENSOR1);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor2Tool, ID_TOOL_SENSOR2);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor3Tool, ID_TOOL_SENSOR3);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor4Tool, ID_TOOL_SENSOR4);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor5Tool, ID_TOOL_SENSOR5);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor6Tool, ID_TOOL_SENSOR6);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor7Tool, ID_TOOL_SENSOR7);
    wire(this, wxEVT_TOOL, &GUIFrame::OnSensor8Tool, ID_TOOL_SENSOR8);
    wire(startCheck, wxEVT_CHECKBOX, &GUIFrame::OnStartCheck, wxID_ANY);
    wire(startStopEnabledCheck, wxEVT_CHECKBOX, &GUIFrame::OnStartStopEnabledCheck, wxID_ANY);
    wire(rtcAcceptButton, wxEVT_BUTTON, &GUIFrame::OnRtcAccept, wxID_ANY);
    wire(periodAcceptButton, wxEVT_BUTTON, &GUIFrame::OnPeriodAccept, wxID_ANY);
    wire(fileGrid, wxEVT_GRID_SELECT_CELL, &GUIFrame::OnFileSelectCell, wxID_ANY);
    wire(refreshFilesButton, wxEVT_BUTTON, &GUIFrame::OnRefreshFiles, wxID_ANY);
    wire(importButton, wxEVT_BUTTON, &GUIFrame::OnImport, wxID_ANY);
    wire(this, wxEVT_TOOL, &GUIFrame::OnTimeAxisTool, ID_TOOL_TIME_AXIS);
    wire(this, wxEVT_TOOL, &GUIFrame::OnFullViewTool, ID_TOOL_FULL_VIEW);
    wire(this, wxEVT_TOOL, &GUIFrame::OnStatisticsTool, ID_TOOL_STATISTICS);
    wire(this, wxEVT_TOOL, &GUIFrame::OnChartImageTool, ID_TOOL_CHART_IMAGE);
    wire(this, wxEVT_TOOL, &GUIFrame::OnCsvExportTool, ID_TOOL_CSV_EXPORT);
    wire(statisticsPanel, wxEVT_PAINT, &GUIFrame::OnStatisticsPaint, wxID_ANY);
}

void GUIFrame::ConnectHandlers()
{
    // Each handler runs on this frame. wxID_ANY as the id accepts events from any id at that
    // source.
    ForEachHandler([this](wxEvtHandler* source, const auto& type, auto handler, int id) {
        source->Bind(type, handler, this, id);
    });
}

void GUIFrame::DisconnectHandlers()
{
    // Unbind removes a binding only when type, handler, object and id all match the Bind call;
    // walking the same list guarantees that they do.
    ForEachHandler([this](wxEvtHandler* source, const auto& type, auto handler, int id) {
        source->Unbind(type, handler, this, id);
    });
}
