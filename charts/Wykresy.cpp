/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.cpp
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////

#include "charts/Wykresy.h"

#include <cmath>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/LoggerTextWx.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartRaster.h"
#include "charts/ChartReadings.h"
#include "measure/MeasurementTableFile.h"

float tMin = NO_VALUE;
float tMax = NO_VALUE;
int32_t rowCount = 0;
int32_t rowLines = 0;
int32_t colLines = 0;
float stepT = 0;
int32_t stepN = 1;

const wxColour SERIES_COLOURS[SENSOR_COUNT] = {
    wxColour(0, 148, 255), wxColour(59, 215, 0),   wxColour(246, 27, 5),   wxColour(246, 215, 5),
    wxColour(246, 134, 5), wxColour(246, 134, 255), wxColour(18, 242, 170), wxColour(225, 150, 55)};

namespace
{

const wxColour LIGHT_GREY(192, 192, 192);

// Readings of the drawing in progress, read once and used by every line; dropped when
// the drawing is done (the chart keeps no data between drawings).
std::optional<ChartReadings> g_readings;
std::vector<int> g_columns; // pixel column of each row, for the same drawing
int g_columnsStep = 0;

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
TableStamp g_drawnStamp;

TableStamp CurrentStamp()
{
    TableStamp stamp;
    stamp.count = measurementCount;
    stamp.wrapped = measurementTableWrapped;
    stamp.rows = measurementGrid ? measurementGrid->GetNumberRows() : -1;
    return stamp;
}

// Rows that hold records: measurementCount, or all stored rows once the table wrapped.
int StoredRowTotal()
{
    return measurementTableWrapped ? StoredRowsInOrder().Count() : measurementCount;
}

bool ChartPageShown()
{
    if (!notebook || !chartPanel)
        return false;
    const int selection = notebook->GetSelection();
    if (selection == wxNOT_FOUND)
        return false;
    const wxWindow* page = notebook->GetPage(static_cast<size_t>(selection));
    return page == chartPanel || page == chartPanel->GetParent();
}

// Points of one uncut stretch of a line. Rows that land on the same pixel column are
// drawn as the column's first, lowest, highest and last point: the same pixels as a
// segment between each two of them, at a fraction of the cost for long tables. Pixel
// lines fall as readings rise, so a column's extremes come from its extreme readings
// and only four readings per column need a pixel line worked out.
class LineBuilder
{
public:
    LineBuilder(ChartRaster& raster, RasterColour colour, int axisBottom)
        : m_raster(raster), m_colour(colour), m_axisBottom(axisBottom)
    {
    }

    void Add(int x, float v)
    {
        ++m_points;
        if (m_haveColumn && x == m_x)
        {
            m_low = std::min(m_low, v);
            m_high = std::max(m_high, v);
            m_last = v;
            ++m_inColumn;
            return;
        }
        FlushColumn();
        m_haveColumn = true;
        m_x = x;
        m_first = m_low = m_high = m_last = v;
        m_inColumn = 1;
    }

    // A cut: what was gathered is drawn; a single point draws nothing.
    void Cut()
    {
        FlushColumn();
        if (m_points >= 2)
            m_raster.Polyline(m_xs.data(), m_ys.data(), static_cast<int>(m_xs.size()), 2, m_colour);
        m_xs.clear();
        m_ys.clear();
        m_points = 0;
    }

private:
    void Push(float v)
    {
        m_xs.push_back(m_x);
        m_ys.push_back(ChartPointY(v, tMin, stepT, m_axisBottom));
    }

    void FlushColumn()
    {
        if (!m_haveColumn)
            return;
        Push(m_first);
        if (m_inColumn > 1)
        {
            Push(m_high); // the highest point on the screen
            Push(m_low);
            Push(m_last);
        }
        m_haveColumn = false;
    }

    ChartRaster& m_raster;
    RasterColour m_colour;
    int m_axisBottom;
    std::vector<int> m_xs, m_ys;
    int m_points = 0;
    bool m_haveColumn = false;
    int m_x = 0;
    float m_first = 0, m_low = 0, m_high = 0, m_last = 0;
    int m_inColumn = 0;
};

RasterColour ToRaster(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue()};
}

} // namespace

void ResetChartState()
{
    tMin = tMax = NO_VALUE;
    rowCount = rowLines = colLines = 0;
    stepT = 0;
    stepN = 1;
    g_readings.reset();
    g_columns = std::vector<int>();
    g_columnsStep = 0;
    g_drawnStamp = TableStamp();
    sensorMask = 0;
    savedCellColour = wxColour();
}

// ----------------------------------------------------------------------------
// drawing
// ----------------------------------------------------------------------------

void Wykresy::DrawChart(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    g_drawnStamp = CurrentStamp();
    if (size.x <= 0 || size.y <= 0 || !measurementGrid)
        return;
    const ChartGrid grid = ComputeChartGrid(size.x, size.y);
    rowLines = grid.rowLines;
    colLines = grid.colLines;

    ComputeTemperatureRange(StoredRowTotal(), measurementGrid->GetNumberCols());
    if (tMax == NO_VALUE || tMin == NO_VALUE)
    {
        // Nothing is copied: the panel keeps its erased, black background.
        g_readings.reset();
        return;
    }

    // Lines go straight into the picture's pixels (hard-edged, as the toolkit's plain
    // pens draw them); tens of thousands of pen strokes would cost most of a redraw.
    wxImage image(size.x, size.y, true); // black
    ChartRaster raster(image.GetData(), size.x, size.y);
    const RasterColour grey = ToRaster(LIGHT_GREY);
    raster.FillRect(0, 0, size.x - 1, 0, grey);
    raster.FillRect(0, size.y - 1, size.x - 1, size.y - 1, grey);
    raster.FillRect(0, 0, 0, size.y - 1, grey);
    raster.FillRect(size.x - 1, 0, size.x - 1, size.y - 1, grey);
    raster.Line(AXIS_LEFT, grid.axisBottom, grid.axisRight, grid.axisBottom, 2, grey);
    raster.Line(AXIS_LEFT, grid.axisBottom, AXIS_LEFT, AXIS_TOP, 2, grey);

    // Too small for a scale: the frame and the axes only, and no division by zero.
    const bool scale = grid.HasRoomForScale();
    RowAxis rowAxis;
    std::vector<AxisLabel> temperatureLabels;
    if (scale)
    {
        for (int k = 1; k <= rowLines; ++k)
        {
            const int y = grid.axisBottom - GRID_STEP * k;
            raster.Line(AXIS_LEFT, y, grid.axisRight, y, 1, grey);
        }
        for (int k = 1; k <= colLines; ++k)
        {
            const int x = AXIS_LEFT + GRID_STEP * k;
            raster.Line(x, grid.axisBottom, x, grid.axisBottom - GRID_STEP * rowLines, 1, grey);
        }
        rowAxis = ComputeRowAxis(rowLines, colLines, rowCount);
        stepN = rowAxis.stepN;
        stepT = ComputeStepT(tMin, tMax, rowLines);
        temperatureLabels = TemperatureLabels(tMin, tMax, stepT, rowLines);
        DrawSelectedSeries(raster, SENSOR_COUNT, sensorMask);
    }
    g_readings.reset();
    g_columns = std::vector<int>();

    // The texts stand outside the area of the lines, so they can come last.
    wxBitmap bitmap(image);
    wxMemoryDC memory(bitmap);
    if (scale)
    {
        memory.SetBackgroundMode(wxTRANSPARENT);
        memory.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
        memory.SetTextForeground(*wxWHITE);
        memory.DrawText(wxT("'C"), AXIS_LEFT - 10, AXIS_TOP - 20);
        memory.DrawText(wxT("nr.pomiaru"), grid.axisRight - 50, grid.axisBottom + 10);
        for (const AxisLabel& label : rowAxis.labels)
            memory.DrawText(wxString(label.text), AXIS_LEFT + GRID_STEP * label.k, grid.axisBottom + 10);
        for (const AxisLabel& label : temperatureLabels)
            memory.DrawText(wxString(label.text), AXIS_LEFT - 35, grid.axisBottom - 55 - GRID_STEP * label.k);
    }
    dc.Blit(0, 0, size.x, size.y, &memory, 0, 0);
    memory.SelectObject(wxNullBitmap);
}

void Wykresy::ComputeTemperatureRange(int rows, int columns)
{
    g_readings = ScanChartReadings(measurementGrid, rows, columns);
    rowCount = g_readings->rowCount;
    tMin = g_readings->range.low;
    tMax = g_readings->range.high;
}

void Wykresy::DrawSelectedSeries(ChartRaster& raster, int count, uint32_t mask)
{
    const int columns = measurementGrid ? measurementGrid->GetNumberCols() : 0;
    for (int s = 0; s < count && s < SENSOR_COUNT; ++s)
        if (mask & (1u << s))
            DrawSensorSeries(s, raster, columns);
}

void Wykresy::DrawSensorSeries(int s, ChartRaster& raster, int columns)
{
    wxCHECK_RET(s >= 0 && s < SENSOR_COUNT, "no such thermometer");
    if (!g_readings)
        g_readings = ScanChartReadings(measurementGrid, rowCount, columns);
    const ChartReadings& readings = *g_readings;
    if (tMin == NO_VALUE || tMax == NO_VALUE)
        return;

    const int axisBottom = raster.Height() - AXIS_BOTTOM_GAP;
    LineBuilder line(raster, ToRaster(SERIES_COLOURS[s]), axisBottom);
    const float* const values = readings.rowCount ? &readings.series[static_cast<std::size_t>(s) * readings.rowCount] : nullptr;
    // The pixel column of each row, the same for every line of a drawing.
    if (g_columns.size() != static_cast<std::size_t>(readings.rowCount) || g_columnsStep != stepN)
    {
        g_columns.resize(static_cast<std::size_t>(readings.rowCount));
        for (int i = 0; i < readings.rowCount; ++i)
            g_columns[i] = ChartPointX(i, stepN);
        g_columnsStep = stepN;
    }
    for (int i = 0; i < readings.rowCount; ++i)
    {
        const float v = values[i];
        if (v == ChartReadings::ABSENT)
            continue;
        if (ChartReadings::IsCut(v))
        {
            line.Cut();
            continue;
        }
        line.Add(g_columns[i], v);
    }
    line.Cut();
}

std::optional<float> Wykresy::ReadCellValue(const wxString& cellText, const wxString& key, int row, int column)
{
    if (measurementGrid && IsCellMarked(measurementGrid, row, column))
        return std::nullopt;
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
        Timery().StopChartTimer();
        return;
    }
    if (CurrentStamp() != g_drawnStamp)
        chartPanel->Refresh();
}

// ----------------------------------------------------------------------------
// tooltip
// ----------------------------------------------------------------------------

wxString Wykresy::ChartToolTipText(int x, int y)
{
    if (!measurementGrid || !chartPanel || tMin == NO_VALUE || tMax == NO_VALUE || colLines < 1 || rowLines < 2)
        return wxString();
    const wxSize size = chartPanel->GetClientSize();
    const int axisBottom = size.y - AXIS_BOTTOM_GAP;
    const int axisRight = size.x - AXIS_RIGHT_GAP;
    if (x < AXIS_LEFT || x > axisRight || y < AXIS_TOP || y > axisBottom)
        return wxString();
    const ChartRowOrder order(measurementGrid, rowCount);
    if (order.Count() == 0)
        return wxString();
    const int row = order.GridRow(ChartRowAtX(x, stepN, order.Count()));
    const int columns = measurementGrid->GetNumberCols();

    wxString text = Latin1ToWx(CellBytes(measurementGrid, row, 0));
    if (columns > 1)
        text << wxT("  ") << Latin1ToWx(CellBytes(measurementGrid, row, 1));
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        if (!(sensorMask & (1u << s)))
            continue;
        const std::string key = SensorKey(s);
        for (int col = 0; col < columns; ++col)
        {
            const std::string cell = CellBytes(measurementGrid, row, col);
            if (cell.find('=') == std::string::npos || cell.find(key) == std::string::npos)
                continue;
            text << wxT("\n") << Latin1ToWx(cell);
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
    const wxString text = ChartToolTipText(x, y);
    if (text.empty())
    {
        if (chartPanel->GetToolTip())
            chartPanel->UnsetToolTip();
    }
    else if (chartPanel->GetToolTipText() != text)
        chartPanel->SetToolTip(text);
}
