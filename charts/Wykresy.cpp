/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.cpp
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////

#include "charts/Wykresy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/graphics.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/LoggerTextWx.h"
#include "app/Timery.h"
#include "app/ZmienneStatyczne.h"
#include "charts/ChartLimits.h"
#include "charts/ChartRaster.h"
#include "charts/ChartReadings.h"
#include "charts/ChartStats.h"
#include "charts/ChartStatsBlocks.h"
#include "charts/ChartTime.h"
#include "measure/MeasurementStream.h"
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

wxFont ChartFont()
{
    return wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
}

RasterColour ToRaster(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue()};
}

// ----------------------------------------------------------------------------
// what the chart keeps between drawings
// ----------------------------------------------------------------------------

// The readings of every grid row, the logger order of the rows, and the places of the
// rows on the time axis.
ChartRowCache g_cache;
ChartRowOrder g_order(nullptr, 0);
uint64_t g_dataVersion = 0; // bumps whenever the cache took changes
std::vector<double> g_positions;
uint64_t g_positionsVersion = UINT64_MAX;
// Each thermometer's statistics per block of grid rows.
ChartStatsBlocks g_statBlocks;
// Units the records that stayed moved by on the horizontal axis since the view last
// followed the data: records that left the front of a wrapped table move the rest.
double g_keptShift = 0;

bool g_timeAxis = false;
bool g_statsShown = false;
ChartView g_view;
AxisSpan g_dataBefore; // the data's span when the view was last looked at
bool g_haveDataBefore = false;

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

// Brings the kept readings, the row order and the time axis up to date with the table.
// Records of `before` that are no longer in `after`: in a wrapped table each new record
// takes the place of the oldest one. Counted from where the newest record went, round
// the ring of the stored rows.
int RecordsDropped(const ChartRowOrder& before, const ChartRowOrder& after)
{
    const int ring = after.Count();
    if (!measurementTableWrapped || before.Count() == 0 || ring == 0)
        return 0;
    const int added = ((after.GridRow(ring - 1) - before.GridRow(before.Count() - 1)) % ring + ring) % ring;
    return std::clamp(before.Count() + added - ring, 0, before.Count());
}

void PrepareData()
{
    const MeasurementTable::Changes changes = g_cache.Update(measurementGrid);
    g_statBlocks.Changed(changes, g_cache.Rows());
    const ChartRowOrder order(measurementGrid, measurementGrid ? StoredRowTotal() : 0);
    const bool reordered = order.Count() != g_order.Count() || (order.Count() > 0 && order.GridRow(0) != g_order.GridRow(0));
    const int dropped = changes.all ? 0 : RecordsDropped(g_order, order);
    const int keptBefore = g_order.Count() - 1; // the newest record before, if it stayed
    const bool positionsCurrent = g_positionsVersion == g_dataVersion;
    if (changes.Any() || reordered)
        ++g_dataVersion;
    g_order = order;
    if (!g_timeAxis)
        g_keptShift -= dropped;
    if (g_timeAxis && g_positionsVersion != g_dataVersion)
    {
        std::vector<int> times(static_cast<std::size_t>(g_order.Count()));
        for (int i = 0; i < g_order.Count(); ++i)
            times[i] = g_cache.TimeOfDay(g_order.GridRow(i));
        std::vector<double> positions = TimeAxisPositions(times);
        // The time axis starts at midnight of the oldest record's day: once that day
        // left the table, every place moved back by a day.
        const int kept = keptBefore - dropped;
        if (dropped > 0 && positionsCurrent && kept >= 0 && kept < static_cast<int>(positions.size()) && keptBefore >= 0 &&
            keptBefore < static_cast<int>(g_positions.size()))
            g_keptShift += positions[kept] - g_positions[keptBefore];
        g_positions = std::move(positions);
        g_positionsVersion = g_dataVersion;
    }
}

// The unit of chart row i on the horizontal axis.
double RowUnits(int i)
{
    return g_timeAxis ? g_positions[i] : static_cast<double>(i);
}

AxisSpan DataSpan()
{
    const int n = g_order.Count();
    if (n == 0)
        return {};
    return {RowUnits(0), RowUnits(n - 1)};
}

// A zoom that reached the newest row moves along with new records; any other stays on
// its records while they are held.
void FollowNewRecords()
{
    const AxisSpan data = DataSpan();
    if (g_haveDataBefore && (!(data == g_dataBefore) || g_keptShift != 0))
        g_view = FollowData(g_view, g_dataBefore, data, g_keptShift);
    g_dataBefore = data;
    g_haveDataBefore = true;
    g_keptShift = 0;
}

// ----------------------------------------------------------------------------
// layout of one drawing
// ----------------------------------------------------------------------------

struct ChartLayout
{
    bool valid = false; ///< a reading to draw
    ChartGrid grid;
    bool scale = false; ///< room for grid and labels
    int rowCount = 0;
    int first = 0, last = -1;         ///< chart rows in view
    int drawFirst = 0, drawLast = -1; ///< with the neighbours a zoom's lines run to
    TemperatureRange range;           ///< whole degrees
    float stepT = 0;
    int stepN = 1;
    HorizontalScale horizontal;
    std::vector<AxisLabel> temperatureLabels;
    bool timeAxis = false;
    ChartView view;
    AxisSpan data;

    int AxisBottom() const { return grid.axisBottom; }
    // The pixel columns the lines may take.
    int ClipLeft() const { return view.zoomed ? std::max(AXIS_LEFT, horizontal.X(view.span.begin)) : INT_MIN; }
    int ClipRight() const { return view.zoomed ? std::min(grid.axisRight, horizontal.X(view.span.end)) : INT_MAX; }
    bool InPlot(int x, int y) const
    {
        return valid && scale && x >= AXIS_LEFT && x <= grid.axisRight && y >= AXIS_TOP && y <= grid.axisBottom;
    }
};

ChartLayout g_layout; // of the last drawing on the panel

TemperatureRange RangeOfRows(int first, int last)
{
    TemperatureRange range;
    for (int i = first; i <= last; ++i)
    {
        const int row = g_order.GridRow(i);
        const float low = g_cache.Low(row);
        if (low == low) // not NaN
        {
            range.Add(low);
            range.Add(g_cache.High(row));
        }
    }
    return range.Rounded();
}

// The range of the rows of the last drawing, kept while neither they nor their readings
// change: redrawing a full table reads its readings only when they changed.
struct RangeMemo
{
    uint64_t version = UINT64_MAX;
    int first = 0, last = -1;
    TemperatureRange range;
};
RangeMemo g_rangeMemo;

TemperatureRange RangeOfShownRows(int first, int last)
{
    RangeMemo& memo = g_rangeMemo;
    if (memo.version != g_dataVersion || memo.first != first || memo.last != last)
        memo = {g_dataVersion, first, last, RangeOfRows(first, last)};
    return memo.range;
}

ChartLayout ComputeLayout(int width, int height)
{
    ChartLayout layout;
    layout.grid = ComputeChartGrid(width, height);
    layout.rowCount = g_order.Count();
    layout.timeAxis = g_timeAxis;
    layout.view = g_view;
    const int n = layout.rowCount;
    if (n == 0)
        return layout;
    layout.data = DataSpan();

    layout.first = 0;
    layout.last = n - 1;
    if (g_view.zoomed)
    {
        const AxisSpan span = g_view.span;
        if (!g_timeAxis)
        {
            layout.first = std::max(0, static_cast<int>(std::ceil(span.begin)));
            layout.last = std::min(n - 1, static_cast<int>(std::floor(span.end)));
        }
        else
        {
            layout.first = static_cast<int>(std::lower_bound(g_positions.begin(), g_positions.end(), span.begin) -
                                            g_positions.begin());
            layout.last = static_cast<int>(std::upper_bound(g_positions.begin(), g_positions.end(), span.end) -
                                           g_positions.begin()) - 1;
        }
    }
    layout.range = RangeOfShownRows(layout.first, layout.last);
    // A zoom into a gap of the records keeps the scale of the whole table.
    if (layout.range.Empty() && g_view.zoomed)
        layout.range = RangeOfRows(0, n - 1);
    if (layout.range.Empty())
        return layout;
    layout.valid = true;
    layout.drawFirst = layout.first;
    layout.drawLast = layout.last;
    if (g_view.zoomed)
    {
        layout.drawFirst = std::max(0, std::min(layout.first, n) - 1);
        layout.drawLast = std::min(n - 1, std::max(layout.last, -1) + 1);
    }

    layout.scale = layout.grid.HasRoomForScale();
    if (!layout.scale)
        return layout;
    const int lines = layout.grid.colLines;
    if (g_timeAxis)
        layout.horizontal = TimeScale(g_view.zoomed ? g_view.span : layout.data, lines);
    else if (g_view.zoomed)
        layout.horizontal = ZoomRowScale(g_view.span, lines);
    else
        layout.horizontal = FullRowScale(layout.grid.rowLines, lines, n);
    layout.stepN = std::max(1, static_cast<int>(layout.horizontal.unitsPerLine));
    layout.stepT = ComputeStepT(layout.range.low, layout.range.high, layout.grid.rowLines);
    layout.temperatureLabels =
        TemperatureLabels(layout.range.low, layout.range.high, layout.stepT, layout.grid.rowLines);
    return layout;
}

// ----------------------------------------------------------------------------
// the lines
// ----------------------------------------------------------------------------

// One line, drawn as its points come, cut where a reading is. Rows that land on the same
// pixel column are drawn as the column's first, highest, lowest and last point: the
// pixels of a segment between each two rows but for a one-pixel nub a level pair may
// leave, at a fraction of the cost for long tables. The column's own segments are drawn
// as the one vertical line they cover.
class LineBuilder
{
public:
    LineBuilder(ChartRaster& raster, RasterColour colour) : m_raster(raster), m_colour(colour) {}

    void Add(int x, int y)
    {
        if (m_haveColumn && x == m_x)
        {
            m_top = std::min(m_top, y);
            m_bottom = std::max(m_bottom, y);
            m_last = y;
            m_many = true;
            return;
        }
        FlushColumn();
        m_haveColumn = true;
        m_x = x;
        m_first = m_top = m_bottom = m_last = y;
        m_many = false;
    }

    // A cut: the line stops at the last reading; a single reading draws nothing.
    void Cut()
    {
        FlushColumn();
        m_havePoint = false;
    }

private:
    // The line goes on to (m_x, y).
    void LineTo(int y)
    {
        if (m_havePoint)
            m_raster.Line(m_pointX, m_pointY, m_x, y, 2, m_colour);
        m_havePoint = true;
        m_pointX = m_x;
        m_pointY = y;
    }

    void FlushColumn()
    {
        if (!m_haveColumn)
            return;
        LineTo(m_first);
        if (m_many)
        {
            // The column's segments from the first point to the highest, the lowest and
            // the last cover the one vertical line between the highest and the lowest; a
            // first point at the highest adds the pixel over it, as a segment of no length
            // does. All at one height, they are a segment of no length.
            if (m_top != m_bottom)
            {
                m_raster.Line(m_x, m_top, m_x, m_bottom, 2, m_colour);
                if (m_first == m_top)
                    m_raster.Line(m_x, m_top, m_x, m_top, 2, m_colour);
                m_pointY = m_last;
            }
            else
                LineTo(m_top);
        }
        m_haveColumn = false;
    }

    ChartRaster& m_raster;
    RasterColour m_colour;
    bool m_havePoint = false;
    int m_pointX = 0, m_pointY = 0; // where the line has got to
    bool m_haveColumn = false;
    int m_x = 0;
    int m_first = 0, m_top = 0, m_bottom = 0, m_last = 0; // pixel lines of the column
    bool m_many = false;
};

// Pixel column of each drawn row, the same for every line of a drawing.
std::vector<int> g_columns;
std::vector<int> g_pointYs; // pixel lines of a stretch of one line's readings

void ComputeColumns(const ChartLayout& layout)
{
    g_columns.resize(static_cast<std::size_t>(std::max(layout.drawLast - layout.drawFirst + 1, 0)));
    for (int i = layout.drawFirst; i <= layout.drawLast; ++i)
        g_columns[i - layout.drawFirst] = layout.horizontal.X(RowUnits(i));
}

void DrawLine(int s, ChartRaster& raster, const ChartLayout& layout)
{
    LineBuilder line(raster, ToRaster(SERIES_COLOURS[s]));
    const float* series = g_cache.Series(s);
    // The shown rows lie in at most two stretches of grid rows; each stretch's pixel
    // lines are worked out together.
    for (int i = layout.drawFirst; i <= layout.drawLast;)
    {
        const int row = g_order.GridRow(i);
        const int count = std::min(g_order.RunFrom(i), layout.drawLast - i + 1);
        if (count <= 0)
            break; // rows the order does not hold
        const float* values = series + row;
        g_pointYs.resize(static_cast<std::size_t>(count));
        ChartPointYsOf(values, count, layout.range.low, layout.stepT, layout.AxisBottom(), g_pointYs.data());
        const int* columns = &g_columns[i - layout.drawFirst];
        for (int k = 0; k < count; ++k)
        {
            const float v = values[k];
            if (v == ChartReadings::ABSENT)
                continue;
            if (ChartReadings::IsCut(v))
                line.Cut();
            else
                line.Add(columns[k], g_pointYs[k]);
        }
        i += count;
    }
    line.Cut();
}

void DrawLines(ChartRaster& raster, const ChartLayout& layout, uint32_t mask)
{
    if (!layout.scale || layout.drawFirst > layout.drawLast || mask == 0)
        return;
    if (layout.view.zoomed)
        raster.ClipLines(layout.ClipLeft(), AXIS_TOP, layout.ClipRight(), layout.AxisBottom());
    ComputeColumns(layout);
    for (int s = 0; s < SENSOR_COUNT; ++s)
        if (mask & (1u << s))
        {
            raster.NewPart();
            DrawLine(s, raster, layout);
        }
}

// ----------------------------------------------------------------------------
// the picture of the parts that stay
// ----------------------------------------------------------------------------

struct FixedKey
{
    int width = 0, height = 0;
    bool scale = false, timeAxis = false, zoomed = false;
    double origin = 0, unitsPerLine = 0;
    float low = 0, high = 0, step = 0;
    uint32_t mask = 0;
    unsigned limits = 0;
    std::vector<AxisLabel> horizontalLabels, temperatureLabels;
    bool legend = false;

    static bool SameLabels(const std::vector<AxisLabel>& a, const std::vector<AxisLabel>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const AxisLabel& x, const AxisLabel& y) { return x.k == y.k && x.text == y.text; });
    }

    bool operator==(const FixedKey& o) const
    {
        return width == o.width && height == o.height && scale == o.scale && timeAxis == o.timeAxis &&
               zoomed == o.zoomed && origin == o.origin && unitsPerLine == o.unitsPerLine && low == o.low &&
               high == o.high && step == o.step && mask == o.mask && limits == o.limits && legend == o.legend &&
               SameLabels(horizontalLabels, o.horizontalLabels) && SameLabels(temperatureLabels, o.temperatureLabels);
    }
};

struct FixedPicture
{
    bool valid = false;
    FixedKey key;
    std::vector<uint8_t> pixels; // RGB, as wxImage holds them
    // Text pixels that lie where lines may be drawn: put back over the lines, as the
    // texts were drawn last before the picture was kept.
    std::vector<std::pair<std::size_t, RasterColour>> textOverLines;
    uint64_t build = 0; // which building made it
};

FixedPicture g_fixed;
uint64_t g_fixedBuilds = 0;

FixedKey KeyOf(const ChartLayout& layout, uint32_t mask, bool legend)
{
    FixedKey key;
    key.width = layout.grid.width;
    key.height = layout.grid.height;
    key.scale = layout.scale;
    key.timeAxis = layout.timeAxis;
    key.zoomed = layout.view.zoomed;
    key.origin = layout.horizontal.origin;
    key.unitsPerLine = layout.horizontal.unitsPerLine;
    key.low = layout.range.low;
    key.high = layout.range.high;
    key.step = layout.stepT;
    key.mask = mask;
    key.limits = ChartLimitsVersion();
    key.horizontalLabels = layout.horizontal.labels;
    key.temperatureLabels = layout.temperatureLabels;
    key.legend = legend;
    return key;
}

void DrawLimits(ChartRaster& raster, const ChartLayout& layout, uint32_t mask)
{
    const ChartLimitSet& limits = ChartLimits();
    const int bottom = layout.AxisBottom();
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        if (!(mask & (1u << s)))
            continue;
        for (const std::optional<double>& limit : {limits[s].low, limits[s].high})
        {
            if (!limit)
                continue;
            // Drawn at the precision of the readings it stands among.
            const float at = static_cast<float>(*limit);
            // On a flat scale every reading stands on the lowest line; a limit only there.
            if (layout.stepT == 0 && at != layout.range.low)
                continue;
            const int y = ChartPointY(at, layout.range.low, layout.stepT, bottom);
            if (y < AXIS_TOP || y > bottom)
                continue; // outside the scale, which never widens for a limit
            raster.DashedLine(AXIS_LEFT + 1, layout.grid.axisRight, y, 6, 4, ToRaster(SERIES_COLOURS[s]));
        }
    }
}

void DrawLegend(wxDC& dc, const ChartLayout& layout, uint32_t mask)
{
    constexpr int SAMPLE = 18, GAP = 6, SPACE = 16;
    std::vector<std::pair<int, wxString>> entries;
    int total = 0;
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        if (!(mask & (1u << s)))
            continue;
        const wxString text = wxString::Format("czujnik %d", s + 1);
        entries.push_back({s, text});
        total += SAMPLE + GAP + dc.GetTextExtent(text).x + (total ? SPACE : 0);
    }
    int x = std::max(AXIS_LEFT + 40, layout.grid.width - 10 - total);
    const int textHeight = dc.GetCharHeight();
    const int y = std::max(2, (AXIS_TOP - textHeight) / 2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const auto& [s, text] : entries)
    {
        // A filled bar: its pixels keep the line's colour exactly.
        dc.SetBrush(wxBrush(SERIES_COLOURS[s]));
        dc.DrawRectangle(x, y + textHeight / 2 - 1, SAMPLE, 3);
        x += SAMPLE + GAP;
        dc.DrawText(text, x, y);
        x += dc.GetTextExtent(text).x + SPACE;
    }
}

void BuildFixedPicture(FixedPicture& fixed, const ChartLayout& layout, uint32_t mask, bool legend)
{
    const int width = layout.grid.width;
    const int height = layout.grid.height;
    const int bottom = layout.AxisBottom();
    const int right = layout.grid.axisRight;

    // Frame, axes and grid straight into the pixels (hard-edged, as the toolkit's plain
    // pens draw them).
    wxImage image(width, height, true); // black
    ChartRaster raster(image.GetData(), width, height);
    const RasterColour grey = ToRaster(LIGHT_GREY);
    raster.FillRect(0, 0, width - 1, 0, grey);
    raster.FillRect(0, height - 1, width - 1, height - 1, grey);
    raster.FillRect(0, 0, 0, height - 1, grey);
    raster.FillRect(width - 1, 0, width - 1, height - 1, grey);
    raster.Line(AXIS_LEFT, bottom, right, bottom, 2, grey);
    raster.Line(AXIS_LEFT, bottom, AXIS_LEFT, AXIS_TOP, 2, grey);
    if (layout.scale)
    {
        for (int k = 1; k <= layout.grid.rowLines; ++k)
        {
            const int y = bottom - GRID_STEP * k;
            raster.Line(AXIS_LEFT, y, right, y, 1, grey);
        }
        for (int k = 1; k <= layout.grid.colLines; ++k)
        {
            const int x = AXIS_LEFT + GRID_STEP * k;
            raster.Line(x, bottom, x, bottom - GRID_STEP * layout.grid.rowLines, 1, grey);
        }
        DrawLimits(raster, layout, mask);
    }

    // The texts stand outside the area of the lines.
    const std::vector<uint8_t> plain(image.GetData(), image.GetData() + static_cast<std::size_t>(width) * height * 3);
    wxBitmap bitmap(image);
    if (layout.scale)
    {
        wxMemoryDC memory(bitmap);
        memory.SetBackgroundMode(wxTRANSPARENT);
        memory.SetFont(ChartFont());
        memory.SetTextForeground(*wxWHITE);
        memory.DrawText(wxT("'C"), AXIS_LEFT - 10, AXIS_TOP - 20);
        memory.DrawText(layout.timeAxis ? wxT("czas") : wxT("nr.pomiaru"), right - 50, bottom + 10);
        for (const AxisLabel& label : layout.horizontal.labels)
            memory.DrawText(wxString(label.text), AXIS_LEFT + GRID_STEP * label.k, bottom + 10);
        for (const AxisLabel& label : layout.temperatureLabels)
            memory.DrawText(wxString(label.text), AXIS_LEFT - 35, bottom - 55 - GRID_STEP * label.k);
        if (legend)
            DrawLegend(memory, layout, mask);
        memory.SelectObject(wxNullBitmap);
        const wxImage withText = bitmap.ConvertToImage();
        fixed.pixels.assign(withText.GetData(), withText.GetData() + plain.size());
    }
    else
        fixed.pixels = plain;

    fixed.textOverLines.clear();
    for (int y = AXIS_TOP - 1; y <= bottom && y < height; ++y)
        for (int x = std::max(AXIS_LEFT - 1, 0); x <= right && x < width; ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
            if (y >= 0 && std::memcmp(&plain[at], &fixed.pixels[at], 3) != 0)
                fixed.textOverLines.push_back({at, {fixed.pixels[at], fixed.pixels[at + 1], fixed.pixels[at + 2]}});
        }
    fixed.build = ++g_fixedBuilds;
    fixed.key = KeyOf(layout, mask, legend);
    fixed.valid = true;
}

// The drag of a zoom in progress: the two edges of its span.
struct Drag
{
    enum Kind
    {
        NONE,
        ZOOM,
        PAN
    } kind = NONE;
    int startX = 0;
    int lastX = 0;
};
Drag g_drag;

void EnsureFixedPicture(FixedPicture& fixed, const ChartLayout& layout, uint32_t mask, bool legend)
{
    if (!fixed.valid || !(fixed.key == KeyOf(layout, mask, legend)))
        BuildFixedPicture(fixed, layout, mask, legend);
}

// The kept picture with the lines over it, as an image of its own.
wxImage ComposePicture(FixedPicture& fixed, const ChartLayout& layout, uint32_t mask, bool legend)
{
    EnsureFixedPicture(fixed, layout, mask, legend);
    wxImage image(layout.grid.width, layout.grid.height, false);
    std::memcpy(image.GetData(), fixed.pixels.data(), fixed.pixels.size());
    ChartRaster raster(image.GetData(), layout.grid.width, layout.grid.height);
    DrawLines(raster, layout, mask);
    for (const auto& [at, colour] : fixed.textOverLines)
    {
        uint8_t* p = image.GetData() + at;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
    return image;
}

// The panel's picture between drawings, in the pixels of the toolkit's own surfaces, so
// that it goes on the screen as it is. A drawing puts back from the kept picture only the
// rows the last one drew in, then draws the lines.
struct PanelPicture
{
    struct Release
    {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    std::unique_ptr<cairo_surface_t, Release> surface;
    int width = 0, height = 0, stride = 0; // stride in pixels
    uint64_t fixedBuild = 0;               // of the kept picture the surface was filled from
    std::vector<uint32_t> fixed;           // the kept picture in the surface's pixels
    std::vector<ChartRaster::RowSpan> drawn; // rows drawn over it since
};
PanelPicture g_panel;

// Makes the panel's surface hold the kept picture and the lines over it. False when
// there is no memory for the surface.
bool ComposePanelPicture(PanelPicture& panel, const FixedPicture& fixed, const ChartLayout& layout, uint32_t mask)
{
    const int width = layout.grid.width;
    const int height = layout.grid.height;
    if (!panel.surface || panel.width != width || panel.height != height)
    {
        panel = PanelPicture();
        panel.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        if (cairo_surface_status(panel.surface.get()) != CAIRO_STATUS_SUCCESS)
        {
            panel = PanelPicture();
            return false;
        }
        panel.width = width;
        panel.height = height;
        panel.stride = cairo_image_surface_get_stride(panel.surface.get()) / 4;
    }
    cairo_surface_flush(panel.surface.get());
    uint32_t* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(panel.surface.get()));
    if (panel.fixedBuild != fixed.build)
    {
        panel.fixed.assign(static_cast<std::size_t>(panel.stride) * height, 0xff000000u);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* rgb = &fixed.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
                panel.fixed[static_cast<std::size_t>(y) * panel.stride + x] =
                    ChartRaster::Word({rgb[0], rgb[1], rgb[2]});
            }
        panel.fixedBuild = fixed.build;
        panel.drawn = {{0, height - 1}};
    }
    for (const ChartRaster::RowSpan& span : panel.drawn)
    {
        const std::size_t from = static_cast<std::size_t>(span.first) * panel.stride;
        const std::size_t rows = static_cast<std::size_t>(span.last - span.first + 1);
        std::memcpy(data + from, panel.fixed.data() + from, rows * panel.stride * 4);
    }

    ChartRaster raster(data, width, height, panel.stride * 4);
    DrawLines(raster, layout, mask);
    for (const auto& [at, colour] : fixed.textOverLines)
    {
        const std::size_t pixel = at / 3;
        data[pixel / width * panel.stride + pixel % width] = ChartRaster::Word(colour);
    }
    if (g_drag.kind == Drag::ZOOM && layout.scale)
    {
        // The edges of the span being chosen.
        raster.NewPart();
        for (const int x : {g_drag.startX, g_drag.lastX})
            for (int y = AXIS_TOP; y < layout.AxisBottom(); y += 6)
                raster.FillRect(x, y, x, y + 2, {255, 255, 255});
    }
    panel.drawn = raster.DrawnRows();
    cairo_surface_mark_dirty(panel.surface.get());
    return true;
}

// The panel's picture onto `dc`: straight through the toolkit's drawing context where
// the DC has one, through a bitmap otherwise.
void PaintPanelPicture(wxDC& dc, const PanelPicture& panel)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    cairo_t* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cr)
    {
        cairo_save(cr);
        cairo_set_source_surface(cr, panel.surface.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    wxImage image(panel.width, panel.height, false);
    const uint32_t* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(panel.surface.get()));
    uint8_t* rgb = image.GetData();
    for (int y = 0; y < panel.height; ++y)
        for (int x = 0; x < panel.width; ++x, rgb += 3)
        {
            const uint32_t word = data[static_cast<std::size_t>(y) * panel.stride + x];
            rgb[0] = static_cast<uint8_t>(word >> 16);
            rgb[1] = static_cast<uint8_t>(word >> 8);
            rgb[2] = static_cast<uint8_t>(word);
        }
    wxBitmap bitmap(image);
    wxMemoryDC memory(bitmap);
    dc.Blit(0, 0, panel.width, panel.height, &memory, 0, 0);
    memory.SelectObject(wxNullBitmap);
}

// ----------------------------------------------------------------------------
// statistics
// ----------------------------------------------------------------------------

struct StatisticsState
{
    bool valid = false;
    uint64_t version = 0; // of the data counted
    int first = 0, last = -1;
    std::array<SensorStatistics, SENSOR_COUNT> sensors;
};
StatisticsState g_stats;

void AddRows(std::array<SensorStatistics, SENSOR_COUNT>& sensors, int first, int last)
{
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        SensorStatistics& sensor = sensors[s];
        for (int i = first; i <= last; ++i)
        {
            const float v = g_cache.Value(s, g_order.GridRow(i));
            if (v != ChartReadings::ABSENT && !ChartReadings::IsCut(v))
                sensor.Add(v, i);
        }
    }
}

// The statistics of the rows in view, from the blocks of rows they hold.
void UpdateStatistics(const ChartLayout& layout)
{
    const int first = layout.valid ? layout.first : 0;
    const int last = layout.valid ? layout.last : -1;
    if (g_stats.valid && g_stats.version == g_dataVersion && g_stats.first == first && g_stats.last == last)
        return;
    g_stats.sensors = g_statBlocks.Count(g_cache, g_order, first, last);
    g_stats.valid = true;
    g_stats.version = g_dataVersion;
    g_stats.first = first;
    g_stats.last = last;
}

std::string RowTime(int chartRow)
{
    if (chartRow < 0 || chartRow >= g_order.Count())
        return "--:--:--";
    const int t = g_cache.TimeOfDay(g_order.GridRow(chartRow));
    return t < 0 ? std::string("--:--:--") : FormatTimeOfDay(t);
}

int ShownLines()
{
    int lines = 0;
    for (int s = 0; s < SENSOR_COUNT; ++s)
        lines += (sensorMask >> s) & 1u;
    return lines;
}

} // namespace

void ResetChartState()
{
    tMin = tMax = NO_VALUE;
    rowCount = rowLines = colLines = 0;
    stepT = 0;
    stepN = 1;
    g_cache.Clear();
    g_order = ChartRowOrder(nullptr, 0);
    g_positions = std::vector<double>();
    g_positionsVersion = UINT64_MAX;
    g_statBlocks.Clear();
    g_keptShift = 0;
    g_timeAxis = false;
    g_statsShown = false;
    g_view = ChartView();
    g_haveDataBefore = false;
    g_layout = ChartLayout();
    g_fixed = FixedPicture();
    g_panel = PanelPicture();
    g_rangeMemo = RangeMemo();
    g_drag = Drag();
    g_stats = StatisticsState();
    g_columns = std::vector<int>();
    g_drawnStamp = TableStamp();
    sensorMask = 0;
    savedCellColour = wxColour();
    SetChartLimits(ChartLimitSet());
}

void ReleaseChartPictures()
{
    g_fixed = FixedPicture();
    g_panel = PanelPicture();
    g_layout = ChartLayout();
    g_drag = Drag();
}

bool ChartTimeAxisShown()
{
    return g_timeAxis;
}

bool ChartStatisticsShown()
{
    return g_statsShown;
}

ChartView CurrentChartView()
{
    return g_view;
}

ChartWorkCounts ChartWork()
{
    return {g_fixedBuilds, g_statBlocks.RowsRead()};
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
    PrepareData();
    FollowNewRecords();
    g_layout = ComputeLayout(size.x, size.y);
    const ChartLayout& layout = g_layout;
    rowLines = layout.grid.rowLines;
    colLines = layout.grid.colLines;
    rowCount = layout.rowCount;
    tMin = layout.range.low;
    tMax = layout.range.high;
    if (g_statsShown)
    {
        UpdateStatistics(layout);
        if (statisticsPanel)
            statisticsPanel->Refresh(false);
    }
    if (!layout.valid)
        return; // nothing is copied: the panel keeps its erased, black background
    if (layout.scale)
    {
        stepN = layout.stepN;
        stepT = layout.stepT;
    }

    EnsureFixedPicture(g_fixed, layout, sensorMask, false);
    if (ComposePanelPicture(g_panel, g_fixed, layout, sensorMask))
        PaintPanelPicture(dc, g_panel);
}

void Wykresy::ComputeTemperatureRange(int rows, int columns)
{
    const ChartReadings readings = ScanChartReadings(measurementGrid, rows, columns);
    rowCount = readings.rowCount;
    tMin = readings.range.low;
    tMax = readings.range.high;
}

void Wykresy::DrawSelectedSeries(ChartRaster& raster, int count, uint32_t mask)
{
    const int columns = measurementGrid ? measurementGrid->GetNumberCols() : 0;
    for (int s = 0; s < count && s < SENSOR_COUNT; ++s)
        if (mask & (1u << s))
            DrawSensorSeries(s, raster, columns);
}

void Wykresy::DrawSensorSeries(int s, ChartRaster& raster, int /*columns*/)
{
    wxCHECK_RET(s >= 0 && s < SENSOR_COUNT, "no such thermometer");
    if (!g_layout.valid || !g_layout.scale)
        return;
    DrawLines(raster, g_layout, 1u << s);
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
    if (!g_layout.valid || g_layout.first > g_layout.last || g_order.Count() != g_layout.rowCount)
        return wxString();
    int chartRow;
    if (!g_layout.timeAxis && !g_layout.view.zoomed)
        chartRow = ChartRowAtX(x, stepN, g_order.Count());
    else
    {
        // The shown row whose point lies nearest.
        const double u = g_layout.horizontal.UnitsAt(x);
        int best = g_layout.first;
        if (!g_layout.timeAxis)
            best = static_cast<int>(std::lround(u));
        else
        {
            const auto at = std::lower_bound(g_positions.begin() + g_layout.first,
                                             g_positions.begin() + g_layout.last + 1, u);
            best = static_cast<int>(at - g_positions.begin());
            if (best > g_layout.first && (best > g_layout.last || u - g_positions[best - 1] < g_positions[best] - u))
                --best;
        }
        chartRow = std::clamp(best, g_layout.first, g_layout.last);
    }
    const int row = g_order.GridRow(chartRow);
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
    const wxString text = g_drag.kind == Drag::NONE ? ChartToolTipText(x, y) : wxString();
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

namespace
{

void RepaintChart()
{
    if (chartPanel)
        chartPanel->Refresh(false);
}

void SetView(const ChartView& view)
{
    g_view = view;
    RepaintChart();
}

} // namespace

void Wykresy::ToggleTimeAxis()
{
    PrepareData();
    FollowNewRecords();
    const int n = g_order.Count();
    ChartView view = g_view;
    const bool toTime = !g_timeAxis;
    if (toTime)
    {
        g_timeAxis = true;
        PrepareData(); // the rows' places in time
    }
    if (view.zoomed && n > 0)
    {
        AxisSpan span = view.span;
        if (toTime)
        {
            const int first = std::clamp(static_cast<int>(std::ceil(span.begin)), 0, n - 1);
            const int last = std::clamp(static_cast<int>(std::floor(span.end)), 0, n - 1);
            span = {g_positions[first], g_positions[last]};
        }
        else
        {
            const int first = static_cast<int>(std::lower_bound(g_positions.begin(), g_positions.end(), span.begin) -
                                               g_positions.begin());
            const int last = static_cast<int>(std::upper_bound(g_positions.begin(), g_positions.end(), span.end) -
                                              g_positions.begin()) - 1;
            span = {static_cast<double>(first), static_cast<double>(std::max(first, last))};
        }
        g_timeAxis = toTime;
        view = ZoomTo(span, DataSpan());
    }
    g_timeAxis = toTime;
    g_view = view;
    g_dataBefore = DataSpan();
    g_haveDataBefore = true;
    RepaintChart();
}

void Wykresy::ShowFullView()
{
    g_drag = Drag();
    SetView(ChartView());
}

void Wykresy::ShowSpan(AxisSpan span)
{
    PrepareData();
    FollowNewRecords();
    SetView(ZoomTo(span, DataSpan()));
}

bool Wykresy::HandleChartMouse(const wxMouseEvent& event)
{
    const ChartLayout& layout = g_layout;
    const int x = event.GetX();
    const int y = event.GetY();
    const wxEventType type = event.GetEventType();
    const AxisSpan data = DataSpan();
    auto clampX = [](int px) { return std::clamp(px, AXIS_LEFT, g_layout.grid.axisRight); };
    auto capture = [] {
        if (chartPanel && !chartPanel->HasCapture())
            chartPanel->CaptureMouse();
    };
    auto release = [] {
        if (chartPanel && chartPanel->HasCapture())
            chartPanel->ReleaseMouse();
    };

    if (type == wxEVT_LEFT_DCLICK)
    {
        release();
        ShowFullView();
        return true;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
    {
        if (!layout.InPlot(x, y))
            return false;
        g_drag.kind = type == wxEVT_LEFT_DOWN ? Drag::ZOOM : Drag::PAN;
        g_drag.startX = g_drag.lastX = x;
        if (chartPanel)
            chartPanel->SetFocus(); // for the arrow keys
        capture();
        return true;
    }
    if (type == wxEVT_MOTION)
    {
        if (g_drag.kind == Drag::ZOOM)
        {
            g_drag.lastX = clampX(x);
            RepaintChart();
            return true;
        }
        if (g_drag.kind == Drag::PAN)
        {
            const int dx = x - g_drag.lastX;
            g_drag.lastX = x;
            if (dx != 0 && layout.valid)
                SetView(PanBy(g_view, data, -static_cast<double>(dx) / GRID_STEP * layout.horizontal.unitsPerLine));
            return true;
        }
        return false;
    }
    if (type == wxEVT_LEFT_UP && g_drag.kind == Drag::ZOOM)
    {
        const int from = g_drag.startX;
        const int to = clampX(x);
        g_drag = Drag();
        release();
        // A plain click zooms nowhere.
        if (std::abs(to - from) >= 4 && layout.valid && layout.scale)
            SetView(ZoomTo({layout.horizontal.UnitsAt(from), layout.horizontal.UnitsAt(to)}, data));
        else
            RepaintChart();
        return true;
    }
    if ((type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP) && g_drag.kind == Drag::PAN)
    {
        g_drag = Drag();
        release();
        return true;
    }
    if (type == wxEVT_MOUSEWHEEL)
    {
        if (!layout.InPlot(x, y) || event.GetWheelDelta() == 0 || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
            return false;
        const double notches = static_cast<double>(event.GetWheelRotation()) / event.GetWheelDelta();
        SetView(ZoomAbout(g_view, data, layout.horizontal.UnitsAt(x), std::pow(WHEEL_ZOOM_FACTOR, notches)));
        return true;
    }
    return false;
}

void Wykresy::CancelChartDrag()
{
    if (g_drag.kind == Drag::NONE)
        return;
    g_drag = Drag();
    RepaintChart();
}

bool Wykresy::HandleChartKey(int keyCode)
{
    if (!g_view.zoomed || (keyCode != WXK_LEFT && keyCode != WXK_RIGHT))
        return false;
    const double step = g_view.span.Length() * KEY_PAN_SHARE;
    SetView(PanBy(g_view, DataSpan(), keyCode == WXK_LEFT ? -step : step));
    return true;
}

// ----------------------------------------------------------------------------
// statistics
// ----------------------------------------------------------------------------

void Wykresy::ToggleStatistics()
{
    g_statsShown = !g_statsShown;
    g_stats = StatisticsState();
    if (statisticsPanel)
    {
        statisticsPanel->Show(g_statsShown);
        if (g_statsShown)
            FitStatisticsPanel();
        else
            statisticsPanel->GetParent()->Layout(); // the chart takes its room back
    }
    RepaintChart();
}

void Wykresy::FitStatisticsPanel()
{
    if (!statisticsPanel || !g_statsShown)
        return;
    wxClientDC dc(statisticsPanel);
    dc.SetFont(ChartFont());
    const int line = dc.GetCharHeight() + 4;
    const int height = (1 + std::max(ShownLines(), 1)) * line + 8;
    if (statisticsPanel->GetMinSize().y != height)
    {
        statisticsPanel->SetMinSize(wxSize(-1, height));
        statisticsPanel->GetParent()->Layout();
    }
    statisticsPanel->Refresh(false);
}

std::array<SensorStatistics, SENSOR_COUNT> Wykresy::CountStatistics(int first, int last)
{
    PrepareData();
    std::array<SensorStatistics, SENSOR_COUNT> sensors;
    AddRows(sensors, std::max(first, 0), std::min(last, g_order.Count() - 1));
    return sensors;
}

std::array<SensorStatistics, SENSOR_COUNT> Wykresy::ShownStatistics()
{
    return g_stats.sensors;
}

std::vector<std::array<std::string, 6>> Wykresy::StatisticsRows()
{
    std::vector<std::array<std::string, 6>> rows;
    std::array<std::string, 6> titles;
    for (int c = 0; c < 6; ++c)
        titles[c] = STATISTICS_TITLES[c];
    rows.push_back(titles);
    for (int s = 0; s < SENSOR_COUNT; ++s)
    {
        if (!(sensorMask & (1u << s)))
            continue;
        const SensorStatistics& stats = g_stats.sensors[s];
        rows.push_back(StatisticsCells(s, stats, RowTime(stats.MinRow()), RowTime(stats.MaxRow())));
    }
    return rows;
}

void Wykresy::DrawStatistics(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(ChartFont());
    dc.SetBackgroundMode(wxTRANSPARENT);
    const std::vector<std::array<std::string, 6>> rows = StatisticsRows();
    std::array<int, 6> widths{};
    for (const auto& row : rows)
        for (int c = 0; c < 6; ++c)
            widths[c] = std::max(widths[c], dc.GetTextExtent(wxString::FromUTF8(row[c])).x);
    const int line = dc.GetCharHeight() + 4;
    int y = 4;
    for (std::size_t r = 0; r < rows.size() && y < size.y; ++r)
    {
        int sensor = -1;
        if (r > 0)
            sensor = std::atoi(rows[r][0].c_str() + std::strlen("czujnik ")) - 1;
        dc.SetTextForeground(sensor >= 0 && sensor < SENSOR_COUNT ? SERIES_COLOURS[sensor] : LIGHT_GREY);
        int x = 8;
        for (int c = 0; c < 6; ++c)
        {
            dc.DrawText(wxString::FromUTF8(rows[r][c]), x, y);
            x += widths[c] + 24;
        }
        y += line;
    }
    if (rows.size() == 1)
    {
        dc.SetTextForeground(LIGHT_GREY);
        dc.DrawText(wxString::FromUTF8("brak pokazanych czujników"), 8, y);
    }
}

// ----------------------------------------------------------------------------
// the chart as a picture
// ----------------------------------------------------------------------------

wxImage Wykresy::RenderChartImage(int width, int height)
{
    if (width <= 0 || height <= 0 || !measurementGrid)
        return wxImage();
    PrepareData();
    FollowNewRecords();
    const ChartLayout layout = ComputeLayout(width, height);
    if (!layout.valid)
        return wxImage();
    FixedPicture picture;
    return ComposePicture(picture, layout, sensorMask, true);
}
