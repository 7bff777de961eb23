/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.cpp
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////

#include "charts/Wykresy.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/LoggerTextWx.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartData.h"
#include "charts/ChartLimits.h"
#include "charts/ChartPicture.h"
#include "charts/ChartStatisticsStrip.h"
#include "charts/ChartViewState.h"

// These values are set by DrawChart and ComputeTemperatureRange and cleared by ResetChartState.
// NO_VALUE in tMin or tMax makes ChartToolTipText return no text.
float tMin = NO_VALUE;
float tMax = NO_VALUE;
int32_t rowCount = 0;
int32_t rowLines = 0;
int32_t colLines = 0;
float stepT = 0;
int32_t stepN = 1;

namespace
{

// What the table looked like at the last drawing, so that a tick repaints only for news.
struct TableStamp
{
    int32_t count = -1;
    bool wrapped = false;
    int rows = -1;
    bool operator!=(const TableStamp& other) const
    {
        return count != other.count || wrapped != other.wrapped || rows != other.rows;
    }
};

TableStamp CurrentStamp()
{
    TableStamp stamp;
    stamp.count = measurementCount;
    stamp.wrapped = measurementTableWrapped;
    // rows is -1 without a grid, so a grid that appears or disappears also counts as news.
    stamp.rows = measurementGrid ? measurementGrid->GetNumberRows() : -1;
    return stamp;
}

// The chart panel's parts, each keeping its own state between drawings and events.
struct ChartRooms
{
    ChartData data;
    ChartViewState view;
    ChartPicture picture;
    ChartStatisticsStrip statistics;
    ChartLayout layout; // of the last drawing on the panel
    TableStamp drawnStamp;
};

// The program has one chart panel; the Parts' object is made afresh for each call.
ChartRooms& Rooms()
{
    // Built on first use and kept for the program's life, so every call shares one set of chart
    // state.
    static ChartRooms rooms;
    return rooms;
}

bool ChartPageShown()
{
    if (!notebook || !chartPanel)
        return false;
    const int selection = notebook->GetSelection();
    if (selection == wxNOT_FOUND)
        return false;
    const wxWindow* page = notebook->GetPage(static_cast<size_t>(selection));
    // The chart panel may sit inside another window that is the notebook page, so the page being
    // its parent also counts.
    return page == chartPanel || page == chartPanel->GetParent();
}

// Brings the readings up to date with the table and the view along with them.
void PrepareData(ChartRooms& rooms, bool follow = true)
{
    // Update's changes reach the statistics' blocks before anything counts them. RowsMoved is
    // called before Follow, which consumes it.
    const ChartData::News news = rooms.data.Update(measurementGrid, rooms.view.TimeAxis());
    rooms.statistics.Changed(news.changes, rooms.data.Cache().Rows());
    rooms.view.RowsMoved(news.rowsMoved);
    // With follow false, as in CountStatistics, the view stays put and the recorded row move waits
    // for the next Follow.
    if (follow)
        rooms.view.Follow(rooms.data.AxisRows(rooms.view.TimeAxis()).Span());
}

ChartLayout LayoutOf(ChartRooms& rooms, int width, int height)
{
    ChartData& data = rooms.data;
    // The layout is handed the temperature range of whichever chart rows it decides to show.
    return ComputeLayout(width, height, data.AxisRows(rooms.view.TimeAxis()), rooms.view.View(),
                         [&data](int first, int last) { return data.RangeOfShownRows(first, last); });
}

void RepaintChart()
{
    if (chartPanel)
        chartPanel->Refresh(false);
}

void SetView(const ChartView& view)
{
    Rooms().view.SetView(view);
    RepaintChart();
}

} // namespace

void ResetChartState()
{
    tMin = tMax = NO_VALUE;
    rowCount = rowLines = colLines = 0;
    stepT = 0;
    stepN = 1;
    ChartRooms& rooms = Rooms();
    rooms.data.Clear();
    rooms.view = ChartViewState();
    rooms.picture.Release();
    rooms.statistics.Clear();
    rooms.layout = ChartLayout();
    rooms.drawnStamp = TableStamp();
    sensorMask = 0;
    savedCellColour = wxColour();
    SetChartLimits(ChartLimitSet());
}

void ReleaseChartPictures()
{
    ChartRooms& rooms = Rooms();
    rooms.picture.Release();
    rooms.layout = ChartLayout();
    rooms.view.Drag() = ChartDrag();
}

bool ChartTimeAxisShown()
{
    return Rooms().view.TimeAxis();
}

bool ChartStatisticsShown()
{
    return Rooms().statistics.Shown();
}

ChartView CurrentChartView()
{
    return Rooms().view.View();
}

ChartWorkCounts ChartWork()
{
    return {Rooms().picture.Builds(), Rooms().statistics.ReadingsLooked()};
}

// ----------------------------------------------------------------------------
// drawing
// ----------------------------------------------------------------------------

void Wykresy::DrawChart(wxDC& dc)
{
    ChartRooms& rooms = Rooms();
    const wxSize size = dc.GetSize();
    // Stamped before the early returns, so the timer does not repaint again for a table already
    // seen, even when nothing could be drawn.
    rooms.drawnStamp = CurrentStamp();
    if (size.x <= 0 || size.y <= 0 || !measurementGrid)
        return;
    // The data is brought up to date first, because the layout reads the rows' spans and the view
    // as they are after it.
    PrepareData(rooms);
    rooms.layout = LayoutOf(rooms, size.x, size.y);
    const ChartLayout& layout = rooms.layout;
    // The globals take this drawing's values, which ChartToolTipText reads later.
    rowLines = layout.grid.rowLines;
    colLines = layout.grid.colLines;
    rowCount = layout.rowCount;
    tMin = layout.range.low;
    tMax = layout.range.high;
    if (rooms.statistics.Shown())
    {
        // An invalid layout counts first 0 to last -1, an empty stretch, so the strip shows no
        // readings.
        rooms.statistics.Update(rooms.data, layout.valid ? layout.first : 0, layout.valid ? layout.last : -1);
        if (statisticsPanel)
            statisticsPanel->Refresh(false);
    }
    if (!layout.valid)
        return; // nothing is copied: the panel keeps its erased, black background
    if (layout.scale)
    {
        // The steps change only with a scaled layout, so the last scaled values stay otherwise.
        stepN = layout.stepN;
        stepT = layout.stepT;
    }
    const ChartDrag& drag = rooms.view.Drag();
    std::optional<std::pair<int, int>> edges;
    // During a zoom's drag, the picture draws the two edge columns.
    if (drag.kind == ChartDrag::ZOOM)
        edges = std::make_pair(drag.startX, drag.lastX);
    rooms.picture.Paint(dc, layout, rooms.data.Lines(), sensorMask, edges);
}

void Wykresy::ComputeTemperatureRange(int rows, int columns)
{
    // Overwrites rowCount, tMin and tMax with a fresh scan of the grid, independently of the
    // rooms.
    const ChartReadings readings = ScanChartReadings(measurementGrid, rows, columns);
    rowCount = readings.rowCount;
    tMin = readings.range.low;
    tMax = readings.range.high;
}

void Wykresy::DrawSelectedSeries(ChartRaster& raster, int count, uint32_t mask)
{
    const int columns = measurementGrid ? measurementGrid->GetNumberCols() : 0;
    // Bit s of mask selects thermometer s. Bits at or above count or SENSOR_COUNT are ignored.
    for (int s = 0; s < count && s < SENSOR_COUNT; ++s)
        if (mask & (1u << s))
            DrawSensorSeries(s, raster, columns);
}

void Wykresy::DrawSensorSeries(int s, ChartRaster& raster, int /*columns*/)
{
    wxCHECK_RET(s >= 0 && s < SENSOR_COUNT, "no such thermometer");
    ChartRooms& rooms = Rooms();
    // Draws only after a drawing has left a valid, scaled layout in the rooms; the columns
    // argument plays no part.
    if (!rooms.layout.valid || !rooms.layout.scale)
        return;
    rooms.picture.DrawLines(raster, rooms.layout, rooms.data.Lines(), 1u << s);
}

std::optional<float> Wykresy::ReadCellValue(const wxString& cellText, const wxString& key, int row, int column)
{
    // A marked cell reads as no value, whatever its text.
    if (measurementGrid && IsCellMarked(measurementGrid, row, column))
        return std::nullopt;
    // Both the cell and the key are turned into Latin-1 bytes before ParseReading compares them.
    return ParseReading(WxToLatin1(cellText), WxToLatin1(key));
}

// ----------------------------------------------------------------------------
// keeping the chart current
// ----------------------------------------------------------------------------

void Wykresy::FollowChartPage()
{
    if (!chartTimer)
        return;
    if (ChartPageShown())
    {
        // The refresh timer runs only while the chart page is the selected one.
        if (!chartTimer->IsRunning())
            Timery().StartChartTimer(CHART_REFRESH_MS);
    }
    else if (chartTimer->IsRunning())
        Timery().StopChartTimer();
}

void Wykresy::RefreshChartIfChanged()
{
    if (!ChartPageShown())
    {
        // The timer stops itself once the page is hidden, and FollowChartPage starts it again when
        // the page returns.
        Timery().StopChartTimer();
        return;
    }
    // Repaints only when the count, the wrap flag or the grid's row count differs from those at
    // the last drawing.
    if (CurrentStamp() != Rooms().drawnStamp)
        chartPanel->Refresh();
}

// ----------------------------------------------------------------------------
// tooltip
// ----------------------------------------------------------------------------

wxString Wykresy::ChartToolTipText(int x, int y)
{
    // These values come from a drawing: NO_VALUE extremes, no column line or fewer than two row
    // lines mean nothing has been laid out.
    if (!measurementGrid || !chartPanel || tMin == NO_VALUE || tMax == NO_VALUE || colLines < 1 || rowLines < 2)
        return wxString();
    const wxSize size = chartPanel->GetClientSize();
    const int axisBottom = size.y - AXIS_BOTTOM_GAP;
    const int axisRight = size.x - AXIS_RIGHT_GAP;
    // A pointer outside the axes' box gets no tooltip.
    if (x < AXIS_LEFT || x > axisRight || y < AXIS_TOP || y > axisBottom)
        return wxString();
    const ChartRooms& rooms = Rooms();
    const ChartLayout& layout = rooms.layout;
    const ChartRowOrder& order = rooms.data.Order();
    // The layout and the order must describe the same rows. If the table changed since the last
    // drawing, there is no text until the next drawing.
    if (!layout.valid || layout.first > layout.last || order.Count() != layout.rowCount)
        return wxString();
    // On the full row axis, the row comes from the pixel column as the drawing places it. In a
    // zoom or on the time axis, it is the shown row nearest the axis units under the pointer.
    const int chartRow = !layout.timeAxis && !layout.view.zoomed
                             ? ChartRowAtX(x, stepN, order.Count())
                             : layout.rows.Nearest(layout.horizontal.UnitsAt(x), layout.first, layout.last);
    const int row = order.GridRow(chartRow);
    const int columns = measurementGrid->GetNumberCols();

    // The tooltip starts with the row's first two cells.
    wxString text = Latin1ToWx(CellBytes(measurementGrid, row, 0));
    if (columns > 1)
        text << wxT("  ") << Latin1ToWx(CellBytes(measurementGrid, row, 1));
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        if (!(sensorMask & (1u << s)))
            continue;
        const std::string key = SensorKey(s);
        // For each shown thermometer, only the first cell holding both '=' and its key is listed;
        // later matches in the row are skipped.
        for (int col = 0; col < columns; ++col)
        {
            const std::string cell = CellBytes(measurementGrid, row, col);
            if (cell.find('=') == std::string::npos || cell.find(key) == std::string::npos)
                continue;
            text << wxT("\n") << Latin1ToWx(cell);
            // A marked cell gets a note after its text.
            if (IsCellMarked(measurementGrid, row, col))
                text << wxString::FromUTF8(" (zaznaczony)");
            break;
        }
    }
    return text;
}

void Wykresy::ShowChartToolTip(int x, int y)
{
    if (!chartPanel)
        return;
    // No tooltip is shown while a drag is in progress.
    const wxString text = Rooms().view.Drag().kind == ChartDrag::NONE ? ChartToolTipText(x, y) : wxString();
    if (text.empty())
    {
        if (chartPanel->GetToolTip())
            chartPanel->UnsetToolTip();
    }
    else if (chartPanel->GetToolTipText() != text)
        chartPanel->SetToolTip(text);
}

// ----------------------------------------------------------------------------
// axis, zoom and pan
// ----------------------------------------------------------------------------

void Wykresy::ToggleTimeAxis()
{
    ChartRooms& rooms = Rooms();
    // PrepareData lets the view follow on the current axis first. The second Update asks for
    // time-axis units, so SwitchAxis can map a zoom between both axes.
    PrepareData(rooms);
    // Both axes' units of the rows: the time axis's places are worked out on the way.
    const ChartData::News news = rooms.data.Update(measurementGrid, true);
    // That second Update's changes must also reach the statistics' blocks.
    rooms.statistics.Changed(news.changes, rooms.data.Cache().Rows());
    rooms.view.SwitchAxis(rooms.data.AxisRows(true));
    RepaintChart();
}

void Wykresy::ShowFullView()
{
    // Any drag in progress is dropped along with the zoom.
    Rooms().view.Drag() = ChartDrag();
    SetView(ChartView());
}

void Wykresy::ShowSpan(AxisSpan span)
{
    ChartRooms& rooms = Rooms();
    PrepareData(rooms);
    // ZoomTo puts the span into order, widens it if short, and keeps it inside the data; a span
    // covering the data gives the full view.
    SetView(ZoomTo(span, rooms.data.AxisRows(rooms.view.TimeAxis()).Span()));
}

namespace
{

void CaptureMouse()
{
    // Captures only once, so a second button press adds no nested capture.
    if (chartPanel && !chartPanel->HasCapture())
        chartPanel->CaptureMouse();
}

void ReleaseMouse()
{
    if (chartPanel && chartPanel->HasCapture())
        chartPanel->ReleaseMouse();
}

// A button down in the plot: the left one starts a zoom's drag, another one a pan.
bool StartDrag(ChartRooms& rooms, const wxMouseEvent& event)
{
    if (!rooms.layout.InPlot(event.GetX(), event.GetY()))
        return false;
    ChartDrag& drag = rooms.view.Drag();
    // Only the left button zooms; the right and middle buttons pan.
    drag.kind = event.GetEventType() == wxEVT_LEFT_DOWN ? ChartDrag::ZOOM : ChartDrag::PAN;
    drag.startX = drag.lastX = event.GetX();
    if (chartPanel)
        chartPanel->SetFocus(); // for the arrow keys
    // The capture keeps motion and button-up events coming while the pointer is outside the panel.
    CaptureMouse();
    return true;
}

// The pointer moved during a drag: a zoom's edge follows it, a pan moves the view.
bool MoveDrag(ChartRooms& rooms, int x, AxisSpan data)
{
    const ChartLayout& layout = rooms.layout;
    ChartDrag& drag = rooms.view.Drag();
    if (drag.kind == ChartDrag::ZOOM)
    {
        // A zoom's edge stays within the plot's columns.
        drag.lastX = std::clamp(x, AXIS_LEFT, layout.grid.axisRight);
        RepaintChart();
        return true;
    }
    if (drag.kind != ChartDrag::PAN)
        return false;
    // Moving right by dx pixels pans back by dx / GRID_STEP lines of unitsPerLine each, so the
    // data follows the pointer.
    const int dx = x - drag.lastX;
    drag.lastX = x;
    if (dx != 0 && layout.valid)
        SetView(PanBy(rooms.view.View(), data, -static_cast<double>(dx) / GRID_STEP * layout.horizontal.unitsPerLine));
    // During a pan, the event counts as handled even when the pointer did not move.
    return true;
}

// The left button up after a zoom's drag: the view shows the span between its edges.
void EndZoom(ChartRooms& rooms, int x, AxisSpan data)
{
    const ChartLayout& layout = rooms.layout;
    ChartDrag& drag = rooms.view.Drag();
    const int from = drag.startX;
    // Clamped to the plot's columns. Edges fewer than 4 pixels apart count as a plain click.
    const int to = std::clamp(x, AXIS_LEFT, layout.grid.axisRight);
    // The drag is cleared before the view changes, so the repaint draws no edges.
    drag = ChartDrag();
    ReleaseMouse();
    // A plain click zooms nowhere.
    if (std::abs(to - from) >= 4 && layout.valid && layout.scale)
        SetView(ZoomTo({layout.horizontal.UnitsAt(from), layout.horizontal.UnitsAt(to)}, data));
    else
        RepaintChart();
}

// The wheel zooms about the pointer.
bool Wheel(ChartRooms& rooms, const wxMouseEvent& event, AxisSpan data)
{
    const ChartLayout& layout = rooms.layout;
    // Only the vertical wheel inside the plot zooms; other wheel events are left unhandled.
    if (!layout.InPlot(event.GetX(), event.GetY()) || event.GetWheelDelta() == 0 ||
        event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return false;
    // Notches can be fractional or negative. One positive delta gives 0.8, showing a shorter
    // stretch; one negative delta gives 1.25, showing a longer one.
    const double notches = static_cast<double>(event.GetWheelRotation()) / event.GetWheelDelta();
    SetView(ZoomAbout(rooms.view.View(), data, layout.horizontal.UnitsAt(event.GetX()),
                      std::pow(WHEEL_ZOOM_FACTOR, notches)));
    return true;
}

} // namespace

bool Wykresy::HandleChartMouse(const wxMouseEvent& event)
{
    ChartRooms& rooms = Rooms();
    const ChartDrag::Kind dragging = rooms.view.Drag().kind;
    // The data span is taken in the axis shown, before any handler changes the view.
    const AxisSpan data = rooms.data.AxisRows(rooms.view.TimeAxis()).Span();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DCLICK)
    {
        // A double click drops the capture and any drag, and shows the whole axis.
        ReleaseMouse();
        ShowFullView();
        return true;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
        return StartDrag(rooms, event);
    // Motion with no drag returns false, leaving the event to other handlers.
    if (type == wxEVT_MOTION)
        return MoveDrag(rooms, event.GetX(), data);
    // A left release ends only a zoom; a pan ends with the right or middle button that started it.
    if (type == wxEVT_LEFT_UP && dragging == ChartDrag::ZOOM)
    {
        EndZoom(rooms, event.GetX(), data);
        return true;
    }
    if ((type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP) && dragging == ChartDrag::PAN)
    {
        rooms.view.Drag() = ChartDrag();
        ReleaseMouse();
        return true;
    }
    if (type == wxEVT_MOUSEWHEEL)
        return Wheel(rooms, event, data);
    return false;
}

void Wykresy::CancelChartDrag()
{
    // Repaints only when a drag was in progress, to clear a zoom's edges from the picture.
    ChartDrag& drag = Rooms().view.Drag();
    if (drag.kind == ChartDrag::NONE)
        return;
    drag = ChartDrag();
    RepaintChart();
}

bool Wykresy::HandleChartKey(int keyCode)
{
    ChartRooms& rooms = Rooms();
    const ChartView& view = rooms.view.View();
    // Only the left and right arrows act, and only in a zoom; every other key returns false.
    if (!view.zoomed || (keyCode != WXK_LEFT && keyCode != WXK_RIGHT))
        return false;
    // Each press pans by KEY_PAN_SHARE of the stretch: a 200-unit zoom moves 20 units.
    const double step = view.span.Length() * KEY_PAN_SHARE;
    SetView(PanBy(view, rooms.data.AxisRows(rooms.view.TimeAxis()).Span(), keyCode == WXK_LEFT ? -step : step));
    return true;
}

// ----------------------------------------------------------------------------
// statistics
// ----------------------------------------------------------------------------

void Wykresy::ToggleStatistics()
{
    ChartStatisticsStrip& statistics = Rooms().statistics;
    statistics.Toggle();
    if (statisticsPanel)
    {
        // The panel's visibility follows the strip's own flag after the toggle.
        statisticsPanel->Show(statistics.Shown());
        if (statistics.Shown())
            FitStatisticsPanel();
        else
            statisticsPanel->GetParent()->Layout(); // the chart takes its room back
    }
    // DrawChart updates the strip's counts only while it is shown, so the chart is repainted
    // either way.
    RepaintChart();
}

void Wykresy::FitStatisticsPanel()
{
    Rooms().statistics.Fit(statisticsPanel, sensorMask);
}

std::array<SensorStatistics, SENSOR_COUNT> Wykresy::CountStatistics(int first, int last)
{
    ChartRooms& rooms = Rooms();
    // Updated without following, so the count uses the rows as they are and the view stays where
    // it is.
    PrepareData(rooms, false);
    return ChartStatisticsStrip::CountAfresh(rooms.data, first, last);
}

std::array<SensorStatistics, SENSOR_COUNT> Wykresy::ShownStatistics()
{
    // Returns what the strip counted at its last Update, with no recount.
    return Rooms().statistics.Counted();
}

std::vector<std::array<std::string, 6>> Wykresy::StatisticsRows()
{
    return Rooms().statistics.Rows(Rooms().data, sensorMask);
}

void Wykresy::DrawStatistics(wxDC& dc)
{
    Rooms().statistics.Draw(dc, Rooms().data, sensorMask);
}

// ----------------------------------------------------------------------------
// the chart as a picture
// ----------------------------------------------------------------------------

wxImage Wykresy::RenderChartImage(int width, int height)
{
    if (width <= 0 || height <= 0 || !measurementGrid)
        return wxImage();
    ChartRooms& rooms = Rooms();
    PrepareData(rooms);
    // Lays out afresh for the requested size without touching rooms.layout, so the panel's mouse
    // and tooltip handling keep the layout of the panel's own drawing.
    const ChartLayout layout = LayoutOf(rooms, width, height);
    if (!layout.valid)
        return wxImage();
    return rooms.picture.Image(layout, rooms.data.Lines(), sensorMask, true);
}
