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
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartReadings.h"
#include "measure/MeasurementStream.h"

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

std::string ToBytes(const wxString& text)
{
    std::string bytes;
    for (const wxUniChar ch : text)
        bytes.push_back(ch.GetValue() <= 0xFF ? static_cast<char>(ch.GetValue()) : '?');
    return bytes;
}

// Points of one uncut stretch of a line. Rows that land on the same pixel column are
// drawn as the column's first, lowest, highest and last point: the same pixels as a
// segment between each two of them, at a fraction of the cost for long tables.
class LineBuilder
{
public:
    explicit LineBuilder(wxDC& dc) : m_dc(dc) {}

    void Add(int x, int y)
    {
        ++m_points;
        if (m_haveColumn && x == m_x)
        {
            m_low = std::min(m_low, y);
            m_high = std::max(m_high, y);
            m_last = y;
            ++m_inColumn;
            return;
        }
        FlushColumn();
        m_haveColumn = true;
        m_x = x;
        m_first = m_low = m_high = m_last = y;
        m_inColumn = 1;
    }

    // A cut: what was gathered is drawn; a single point draws nothing.
    void Cut()
    {
        FlushColumn();
        if (m_points >= 2)
            m_dc.DrawLines(static_cast<int>(m_line.size()), m_line.data());
        m_line.clear();
        m_points = 0;
    }

private:
    void FlushColumn()
    {
        if (!m_haveColumn)
            return;
        m_line.emplace_back(m_x, m_first);
        if (m_inColumn > 1)
        {
            m_line.emplace_back(m_x, m_low);
            m_line.emplace_back(m_x, m_high);
            m_line.emplace_back(m_x, m_last);
        }
        m_haveColumn = false;
    }

    wxDC& m_dc;
    std::vector<wxPoint> m_line;
    int m_points = 0;
    bool m_haveColumn = false;
    int m_x = 0, m_first = 0, m_low = 0, m_high = 0, m_last = 0, m_inColumn = 0;
};

} // namespace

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

    wxBitmap bitmap(size.x, size.y);
    wxMemoryDC memory(bitmap);
    memory.SetBackgroundMode(wxTRANSPARENT);
    memory.SetPen(wxPen(LIGHT_GREY, 2, wxPENSTYLE_SOLID));
    memory.SetBrush(*wxBLACK_BRUSH);
    memory.DrawRectangle(0, 0, size.x, size.y);
    memory.DrawLine(AXIS_LEFT, grid.axisBottom, grid.axisRight, grid.axisBottom);
    memory.DrawLine(AXIS_LEFT, grid.axisBottom, AXIS_LEFT, AXIS_TOP);

    // Too small for a scale: the frame and the axes only, and no division by zero.
    if (grid.HasRoomForScale())
    {
        memory.SetPen(wxPen(LIGHT_GREY, 1, wxPENSTYLE_SOLID));
        for (int k = 1; k <= rowLines; ++k)
        {
            const int y = grid.axisBottom - GRID_STEP * k;
            memory.DrawLine(AXIS_LEFT, y, grid.axisRight, y);
        }
        for (int k = 1; k <= colLines; ++k)
        {
            const int x = AXIS_LEFT + GRID_STEP * k;
            memory.DrawLine(x, grid.axisBottom, x, grid.axisBottom - GRID_STEP * rowLines);
        }

        memory.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
        memory.SetTextForeground(*wxWHITE);
        memory.DrawText(wxT("'C"), AXIS_LEFT - 10, AXIS_TOP - 20);
        memory.DrawText(wxT("nr.pomiaru"), grid.axisRight - 50, grid.axisBottom + 10);

        const RowAxis rowAxis = ComputeRowAxis(rowLines, colLines, rowCount);
        stepN = rowAxis.stepN;
        for (const AxisLabel& label : rowAxis.labels)
            memory.DrawText(wxString(label.text), AXIS_LEFT + GRID_STEP * label.k, grid.axisBottom + 10);

        stepT = ComputeStepT(tMin, tMax, rowLines);
        for (const AxisLabel& label : TemperatureLabels(tMin, tMax, stepT, rowLines))
            memory.DrawText(wxString(label.text), AXIS_LEFT - 35, grid.axisBottom - 55 - GRID_STEP * label.k);

        DrawSelectedSeries(memory, SENSOR_COUNT, sensorMask);
    }

    dc.Blit(0, 0, size.x, size.y, &memory, 0, 0);
    memory.SelectObject(wxNullBitmap);
    g_readings.reset();
}

void Wykresy::ComputeTemperatureRange(int rows, int columns)
{
    g_readings = ScanChartReadings(measurementGrid, rows, columns);
    rowCount = g_readings->rowCount;
    tMin = g_readings->range.low;
    tMax = g_readings->range.high;
}

void Wykresy::DrawSelectedSeries(wxDC& dc, int count, uint32_t mask)
{
    const int columns = measurementGrid ? measurementGrid->GetNumberCols() : 0;
    for (int s = 0; s < count && s < SENSOR_COUNT; ++s)
        if (mask & (1u << s))
            DrawSensorSeries(s, dc, columns);
}

void Wykresy::DrawSensorSeries(int s, wxDC& dc, int columns)
{
    wxCHECK_RET(s >= 0 && s < SENSOR_COUNT, "no such thermometer");
    if (!g_readings)
        g_readings = ScanChartReadings(measurementGrid, rowCount, columns);
    const ChartReadings& readings = *g_readings;
    if (tMin == NO_VALUE || tMax == NO_VALUE)
        return;

    dc.SetPen(wxPen(SERIES_COLOURS[s], 2, wxPENSTYLE_SOLID));
    const int axisBottom = dc.GetSize().y - AXIS_BOTTOM_GAP;
    LineBuilder line(dc);
    for (int i = 0; i < readings.rowCount; ++i)
    {
        const float v = readings.At(i, s);
        if (v == ChartReadings::ABSENT)
            continue;
        if (ChartReadings::IsCut(v))
        {
            line.Cut();
            continue;
        }
        line.Add(ChartPointX(i, stepN), ChartPointY(v, tMin, stepT, axisBottom));
    }
    line.Cut();
}

std::optional<float> Wykresy::ReadCellValue(const wxString& cellText, const wxString& key, int row, int column)
{
    if (measurementGrid && IsCellMarked(measurementGrid, row, column))
        return std::nullopt;
    return ParseReading(ToBytes(cellText), ToBytes(key));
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

    auto latin1 = [](const std::string& bytes) { return wxString(bytes.data(), wxConvISO8859_1, bytes.size()); };
    wxString text = latin1(CellBytes(measurementGrid, row, 0));
    if (columns > 1)
        text << wxT("  ") << latin1(CellBytes(measurementGrid, row, 1));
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
            text << wxT("\n") << latin1(cell);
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
