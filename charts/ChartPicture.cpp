/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartPicture.cpp
// Purpose:     The chart's picture: the parts that stay kept between drawings, the
//              lines drawn over them straight into the pixels
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartPicture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

#include "charts/ChartLimits.h"

const wxColour SERIES_COLOURS[SENSOR_COUNT] = {
    wxColour(0, 148, 255), wxColour(59, 215, 0),   wxColour(246, 27, 5),   wxColour(246, 215, 5),
    wxColour(246, 134, 5), wxColour(246, 134, 255), wxColour(18, 242, 170), wxColour(225, 150, 55)};

const wxColour CHART_GREY(192, 192, 192);

wxFont ChartFont()
{
    return wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
}

namespace
{

RasterColour ToRaster(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue()};
}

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

} // namespace

// ----------------------------------------------------------------------------
// the lines
// ----------------------------------------------------------------------------

void ChartPicture::DrawLine(int s, ChartRaster& raster, const ChartLayout& layout, const ChartLineSource& lines)
{
    LineBuilder line(raster, ToRaster(SERIES_COLOURS[s]));
    const float* series = lines.series[s];
    // The shown rows lie in at most two stretches of rows; each stretch's pixel lines are
    // worked out together.
    for (int i = layout.drawFirst; i <= layout.drawLast;)
    {
        const int row = lines.Row(i);
        const int count = std::min(lines.RunFrom(i), layout.drawLast - i + 1);
        if (count <= 0)
            break; // rows the source does not hold
        const float* values = series + row;
        m_pointYs.resize(static_cast<std::size_t>(count));
        ChartPointYsOf(values, count, layout.range.low, layout.stepT, layout.AxisBottom(), m_pointYs.data());
        const int* columns = &m_columns[static_cast<std::size_t>(i - layout.drawFirst)];
        for (int k = 0; k < count; ++k)
        {
            const float v = values[k];
            if (v == ChartLineSource::ABSENT)
                continue;
            if (v != v) // NaN: cut
                line.Cut();
            else
                line.Add(columns[k], m_pointYs[static_cast<std::size_t>(k)]);
        }
        i += count;
    }
    line.Cut();
}

void ChartPicture::DrawLines(ChartRaster& raster, const ChartLayout& layout, const ChartLineSource& lines,
                             uint32_t mask)
{
    if (!layout.scale || layout.drawFirst > layout.drawLast || mask == 0)
        return;
    if (layout.view.zoomed)
        raster.ClipLines(layout.ClipLeft(), AXIS_TOP, layout.ClipRight(), layout.AxisBottom());
    m_columns.resize(static_cast<std::size_t>(std::max(layout.drawLast - layout.drawFirst + 1, 0)));
    for (int i = layout.drawFirst; i <= layout.drawLast; ++i)
        m_columns[static_cast<std::size_t>(i - layout.drawFirst)] = layout.horizontal.X(layout.rows.Units(i));
    for (int s = 0; s < SENSOR_COUNT; ++s)
        if (mask & (1u << s))
        {
            raster.NewPart();
            DrawLine(s, raster, layout, lines);
        }
}

// ----------------------------------------------------------------------------
// the picture of the parts that stay
// ----------------------------------------------------------------------------

bool ChartPicture::FixedKey::operator==(const FixedKey& o) const
{
    const auto same = [](const std::vector<AxisLabel>& a, const std::vector<AxisLabel>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const AxisLabel& x, const AxisLabel& y) { return x.k == y.k && x.text == y.text; });
    };
    return width == o.width && height == o.height && scale == o.scale && timeAxis == o.timeAxis &&
           zoomed == o.zoomed && origin == o.origin && unitsPerLine == o.unitsPerLine && low == o.low &&
           high == o.high && step == o.step && mask == o.mask && limits == o.limits && legend == o.legend &&
           same(horizontalLabels, o.horizontalLabels) && same(temperatureLabels, o.temperatureLabels);
}

ChartPicture::FixedKey ChartPicture::KeyOf(const ChartLayout& layout, uint32_t mask, bool legend)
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

namespace
{

// Frame, axes, grid and limits straight into the pixels (hard-edged, as the toolkit's
// plain pens draw them).
void DrawFrameAndGrid(ChartRaster& raster, const ChartLayout& layout, uint32_t mask)
{
    const int width = layout.grid.width;
    const int height = layout.grid.height;
    const int bottom = layout.AxisBottom();
    const int right = layout.grid.axisRight;
    const RasterColour grey = ToRaster(CHART_GREY);
    raster.FillRect(0, 0, width - 1, 0, grey);
    raster.FillRect(0, height - 1, width - 1, height - 1, grey);
    raster.FillRect(0, 0, 0, height - 1, grey);
    raster.FillRect(width - 1, 0, width - 1, height - 1, grey);
    raster.Line(AXIS_LEFT, bottom, right, bottom, 2, grey);
    raster.Line(AXIS_LEFT, bottom, AXIS_LEFT, AXIS_TOP, 2, grey);
    if (!layout.scale)
        return;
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

// The axes' titles and labels, and the legend, through the toolkit's text drawing.
void DrawTexts(wxDC& dc, const ChartLayout& layout, uint32_t mask, bool legend)
{
    const int bottom = layout.AxisBottom();
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetFont(ChartFont());
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(wxT("'C"), AXIS_LEFT - 10, AXIS_TOP - 20);
    dc.DrawText(layout.timeAxis ? wxT("czas") : wxT("nr.pomiaru"), layout.grid.axisRight - 50, bottom + 10);
    for (const AxisLabel& label : layout.horizontal.labels)
        dc.DrawText(wxString(label.text), AXIS_LEFT + GRID_STEP * label.k, bottom + 10);
    for (const AxisLabel& label : layout.temperatureLabels)
        dc.DrawText(wxString(label.text), AXIS_LEFT - 35, bottom - 55 - GRID_STEP * label.k);
    if (legend)
        DrawLegend(dc, layout, mask);
}

} // namespace

void ChartPicture::Build(Fixed& fixed, const ChartLayout& layout, uint32_t mask, bool legend)
{
    const int width = layout.grid.width;
    const int height = layout.grid.height;
    wxImage image(width, height, true); // black
    ChartRaster raster(image.GetData(), width, height);
    DrawFrameAndGrid(raster, layout, mask);

    // The texts stand outside the area of the lines.
    const std::vector<uint8_t> plain(image.GetData(), image.GetData() + static_cast<std::size_t>(width) * height * 3);
    if (layout.scale)
    {
        wxBitmap bitmap(image);
        wxMemoryDC memory(bitmap);
        DrawTexts(memory, layout, mask, legend);
        memory.SelectObject(wxNullBitmap);
        const wxImage withText = bitmap.ConvertToImage();
        fixed.pixels.assign(withText.GetData(), withText.GetData() + plain.size());
    }
    else
        fixed.pixels = plain;

    fixed.textOverLines.clear();
    for (int y = std::max(AXIS_TOP - 1, 0); y <= layout.AxisBottom() && y < height; ++y)
        for (int x = std::max(AXIS_LEFT - 1, 0); x <= layout.grid.axisRight && x < width; ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
            if (std::memcmp(&plain[at], &fixed.pixels[at], 3) != 0)
                fixed.textOverLines.push_back({at, {fixed.pixels[at], fixed.pixels[at + 1], fixed.pixels[at + 2]}});
        }
    fixed.build = ++m_builds;
    fixed.key = KeyOf(layout, mask, legend);
    fixed.valid = true;
}

void ChartPicture::Ensure(Fixed& fixed, const ChartLayout& layout, uint32_t mask, bool legend)
{
    if (!fixed.valid || !(fixed.key == KeyOf(layout, mask, legend)))
        Build(fixed, layout, mask, legend);
}

wxImage ChartPicture::Image(const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask, bool legend)
{
    Fixed fixed;
    Ensure(fixed, layout, mask, legend);
    wxImage image(layout.grid.width, layout.grid.height, false);
    std::memcpy(image.GetData(), fixed.pixels.data(), fixed.pixels.size());
    ChartRaster raster(image.GetData(), layout.grid.width, layout.grid.height);
    DrawLines(raster, layout, lines, mask);
    for (const auto& [at, colour] : fixed.textOverLines)
    {
        uint8_t* p = image.GetData() + at;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
    return image;
}

// ----------------------------------------------------------------------------
// the panel's picture
// ----------------------------------------------------------------------------

// Makes the panel's surface hold the kept picture and the lines over it. False when
// there is no memory for the surface.
bool ChartPicture::ComposePanel(const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask,
                                std::optional<std::pair<int, int>> zoomEdges)
{
    const Fixed& fixed = m_fixed;
    Panel& panel = m_panel;
    const int width = layout.grid.width;
    const int height = layout.grid.height;
    if (panel.surface.Empty() || panel.surface.Width() != width || panel.surface.Height() != height)
    {
        panel = Panel();
        if (!panel.surface.Resize(width, height))
            return false;
    }
    const int stride = panel.surface.Stride();
    uint32_t* data = panel.surface.BeginWriting();
    if (panel.fixedBuild != fixed.build)
    {
        panel.fixed.assign(static_cast<std::size_t>(stride) * height, 0xff000000u);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* rgb = &fixed.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
                panel.fixed[static_cast<std::size_t>(y) * stride + x] = ChartRaster::Word({rgb[0], rgb[1], rgb[2]});
            }
        panel.fixedBuild = fixed.build;
        panel.drawn = {{0, height - 1}};
    }
    for (const ChartRaster::RowSpan& span : panel.drawn)
    {
        const std::size_t from = static_cast<std::size_t>(span.first) * stride;
        const std::size_t rows = static_cast<std::size_t>(span.last - span.first + 1);
        std::memcpy(data + from, panel.fixed.data() + from, rows * stride * 4);
    }

    ChartRaster raster(data, width, height, stride * 4);
    DrawLines(raster, layout, lines, mask);
    for (const auto& [at, colour] : fixed.textOverLines)
    {
        const std::size_t pixel = at / 3;
        data[pixel / width * stride + pixel % width] = ChartRaster::Word(colour);
    }
    if (zoomEdges && layout.scale)
    {
        // The edges of the span being chosen.
        raster.NewPart();
        for (const int x : {zoomEdges->first, zoomEdges->second})
            for (int y = AXIS_TOP; y < layout.AxisBottom(); y += 6)
                raster.FillRect(x, y, x, y + 2, {255, 255, 255});
    }
    panel.drawn = raster.DrawnRows();
    panel.surface.EndWriting();
    return true;
}

void ChartPicture::Paint(wxDC& dc, const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask,
                         std::optional<std::pair<int, int>> zoomEdges)
{
    Ensure(m_fixed, layout, mask, false);
    if (ComposePanel(layout, lines, mask, zoomEdges))
        m_panel.surface.PaintOn(dc);
}

void ChartPicture::Release()
{
    m_fixed = Fixed();
    m_panel = Panel();
}
