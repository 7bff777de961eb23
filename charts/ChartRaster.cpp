/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartRaster.cpp
// Purpose:     Hard-edged lines straight into the chart picture's RGB pixels
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void ChartRaster::FillRect(int x0, int y0, int x1, int y1, RasterColour colour)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width - 1);
    y1 = std::min(y1, m_height - 1);
    if (x0 > x1 || y0 > y1)
        return;
    if (m_bytesPerPixel == 4)
    {
        NoteRows(y0, y1);
        uint32_t* const words = reinterpret_cast<uint32_t*>(m_pixels);
        const long stride = m_stride / 4;
        const uint32_t word = Word(colour);
        uint32_t* row = words + y0 * stride + x0;
        if (x1 - x0 == 1) // a wide line's vertical stretch
            for (int y = y0; y <= y1; ++y, row += stride)
                row[0] = row[1] = word;
        else
            for (int y = y0; y <= y1; ++y, row += stride)
                std::fill(row, row + (x1 - x0 + 1), word);
        return;
    }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            Plot(x, y, colour);
}

void ChartRaster::ClippedLine(int x0, int y0, int x1, int y1, int width, RasterColour colour)
{
    if (!m_clip || (Inside(x0, y0) && Inside(x1, y1)))
    {
        Segment(x0, y0, x1, y1, width, colour);
        return;
    }
    // Liang-Barsky: the part of the line inside the box, if any.
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {static_cast<double>(x0 - m_clipX0), static_cast<double>(m_clipX1 - x0),
                        static_cast<double>(y0 - m_clipY0), static_cast<double>(m_clipY1 - y0)};
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return;
    }
    Segment(static_cast<int>(std::lround(x0 + t0 * dx)), static_cast<int>(std::lround(y0 + t0 * dy)),
            static_cast<int>(std::lround(x0 + t1 * dx)), static_cast<int>(std::lround(y0 + t1 * dy)), width, colour);
}

void ChartRaster::DashedLine(int x0, int x1, int y, int on, int off, RasterColour colour)
{
    if (x0 > x1)
        std::swap(x0, x1);
    const int period = std::max(on + off, 1);
    for (int x = x0; x <= x1; ++x)
        if ((x - x0) % period < on)
            Plot(x, y, colour);
}

void ChartRaster::Segment(int x0, int y0, int x1, int y1, int width, RasterColour colour)
{
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const bool flat = dx >= dy;
    if (x0 == x1 || y0 == y1)
    {
        // Axis-parallel: one rectangle (the common case of long tables).
        if (flat)
            FillRect(x0, y0 - (width - 1), x1, y0, colour);
        else
            FillRect(x0 - (width - 1), y0, x0, y1, colour);
        return;
    }
    // Points lie on the picture's scale; ChartPointY keeps even absurd ones within a
    // million pixels, so a line is never longer than that.
    const bool wide = width > 1;
    if (m_bytesPerPixel == 4 && std::min(x0, x1) - (wide && !flat) >= 0 && std::max(x0, x1) < m_width &&
        std::min(y0, y1) - (wide && flat) >= 0 && std::max(y0, y1) < m_height)
    {
        // Wholly inside the picture, as the lines of a chart are: no test per pixel.
        SegmentInWords(x0, y0, x1, y1, width, colour);
        return;
    }
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const int ddx = std::abs(x1 - x0);
    const int ddy = -std::abs(y1 - y0);
    int error = ddx + ddy;
    int x = x0, y = y0;
    for (;;)
    {
        Plot(x, y, colour);
        if (width > 1)
        {
            if (flat)
                Plot(x, y - 1, colour);
            else
                Plot(x - 1, y, colour);
        }
        if (x == x1 && y == y1)
            break;
        const int e2 = 2 * error;
        if (e2 >= ddy)
        {
            error += ddy;
            x += sx;
        }
        if (e2 <= ddx)
        {
            error += ddx;
            y += sy;
        }
    }
}

// A segment wholly inside the 32-bit picture: Bresenham's pixels, laid as the runs
// they form along the long axis. Pixel k of a steep segment (dy > dx) lies in row k,
// in column floor((2k dx + dy) / (2 dy)), so column m starts at row
// ceil((2m - 1) dy / (2 dx)); a flat one likewise with the axes swapped. The runs
// need no step-by-step error, which a chart's short jagged segments would pay for
// pixel by pixel.
void ChartRaster::SegmentInWords(int x0, int y0, int x1, int y1, int width, RasterColour colour)
{
    uint32_t* const words = reinterpret_cast<uint32_t*>(m_pixels);
    const long stride = m_stride / 4;
    const uint32_t word = Word(colour);
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool steep = dy > dx;
    const long stepX = x0 < x1 ? 1 : -1;
    const long stepY = y0 < y1 ? stride : -stride;
    // The long axis takes `along` per pixel, the short one `across` per run; a wide
    // line adds the pixel to the left (steep) or above (flat).
    const long along = steep ? stepY : stepX;
    const long across = steep ? stepX : stepY;
    const long beside = width > 1 ? (steep ? -1 : -stride) : 0;
    const int length = steep ? dy : dx;
    const int runs = steep ? dx : dy;
    NoteRows((y0 < y1 ? y0 : y1) - (width > 1 && !steep), y0 < y1 ? y1 : y0);
    long at = y0 * stride + x0;
    int k = 0;
    for (int m = 0; m <= runs; ++m)
    {
        int end = length + 1; // the first pixel of the next run
        if (m < runs)
            end =
                runs == 1 ? (length + 1) >> 1 : static_cast<int>(((2L * m + 1) * length + 2L * runs - 1) / (2L * runs));
        for (; k < end; ++k, at += along)
        {
            words[at] = word;
            words[at + beside] = word;
        }
        at += across;
    }
}

void ChartRaster::NewPart()
{
    if (m_partFirst <= m_partLast)
        m_parts.push_back({m_partFirst, m_partLast});
    m_partFirst = 1 << 30;
    m_partLast = -1;
}

std::vector<ChartRaster::RowSpan> ChartRaster::DrawnRows() const
{
    std::vector<RowSpan> spans = m_parts;
    if (m_partFirst <= m_partLast)
        spans.push_back({m_partFirst, m_partLast});
    std::sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) { return a.first < b.first; });
    std::vector<RowSpan> merged;
    for (const RowSpan& span : spans)
    {
        const int first = std::max(span.first, 0);
        const int last = std::min(span.last, m_height - 1);
        if (first > last)
            continue;
        if (!merged.empty() && first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, last);
        else
            merged.push_back({first, last});
    }
    return merged;
}
