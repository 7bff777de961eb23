/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartRaster.h
// Purpose:     Hard-edged lines straight into the chart picture's RGB pixels
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>

/// An RGB colour of the picture.
struct RasterColour
{
    uint8_t r, g, b;
};

/// Draws into width x height RGB pixels (3 bytes each, rows top down), clipped to them.
/// Line ends and widths are those of the toolkit's plain pens: a 1-pixel line covers its
/// own pixels; a 2-pixel line adds the pixels above it (mostly horizontal lines) or to
/// its left (mostly vertical ones).
class ChartRaster
{
public:
    ChartRaster(uint8_t* pixels, int width, int height) : m_pixels(pixels), m_width(width), m_height(height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    /// Pixels x0..x1, y0..y1 (inclusive, any order).
    void FillRect(int x0, int y0, int x1, int y1, RasterColour colour);
    /// A straight line from (x0, y0) to (x1, y1), both ends included.
    void Line(int x0, int y0, int x1, int y1, int width, RasterColour colour);
    /// A line through points[0..count), each point joined to the next.
    void Polyline(const int* xs, const int* ys, int count, int width, RasterColour colour);
    /// A horizontal 1-pixel line x0..x1 on row y, drawn `on` pixels, left out `off`.
    void DashedLine(int x0, int x1, int y, int on, int off, RasterColour colour);

    /// From now on Line and Polyline cut each line to x0..x1, y0..y1 (inclusive) before
    /// drawing it; a 2-pixel line may still cover one pixel beside that box.
    void ClipLines(int x0, int y0, int x1, int y1)
    {
        m_clip = true;
        m_clipX0 = x0;
        m_clipY0 = y0;
        m_clipX1 = x1;
        m_clipY1 = y1;
    }

private:
    void Plot(int x, int y, RasterColour colour)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        uint8_t* p = m_pixels + (static_cast<long>(y) * m_width + x) * 3;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }

    void Segment(int x0, int y0, int x1, int y1, int width, RasterColour colour);
    bool Inside(int x, int y) const { return x >= m_clipX0 && x <= m_clipX1 && y >= m_clipY0 && y <= m_clipY1; }

    uint8_t* m_pixels;
    int m_width;
    int m_height;
    bool m_clip = false;
    int m_clipX0 = 0, m_clipY0 = 0, m_clipX1 = 0, m_clipY1 = 0;
};
