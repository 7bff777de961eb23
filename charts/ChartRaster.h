/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartRaster.h
// Purpose:     Hard-edged lines straight into the chart picture's RGB pixels
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <cstring>

/// An RGB colour of the picture.
struct RasterColour
{
    uint8_t r, g, b;
};

/// Draws into width x height pixels (rows top down), clipped to them: RGB bytes as an
/// image holds them, or 32-bit words 0xffRRGGBB as the screen's surfaces hold them.
/// Line ends and widths are those of the toolkit's plain pens: a 1-pixel line covers its
/// own pixels; a 2-pixel line adds the pixels above it (mostly horizontal lines) or to
/// its left (mostly vertical ones).
class ChartRaster
{
public:
    /// RGB pixels, 3 bytes each, rows one after another.
    ChartRaster(uint8_t* pixels, int width, int height)
        : m_pixels(pixels), m_width(width), m_height(height), m_stride(width * 3), m_bytesPerPixel(3)
    {
    }
    /// 32-bit pixels, rows `stride` bytes apart.
    ChartRaster(uint32_t* pixels, int width, int height, int stride)
        : m_pixels(reinterpret_cast<uint8_t*>(pixels)), m_width(width), m_height(height), m_stride(stride),
          m_bytesPerPixel(4)
    {
    }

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

    /// The rows y0..y1 of everything drawn so far (y0 > y1 when nothing was), so that a
    /// picture under the drawing can be put back there alone.
    int DrawnTop() const { return m_drawnTop; }
    int DrawnBottom() const { return m_drawnBottom; }

    /// The 32-bit pixel of `colour`.
    static uint32_t Word(RasterColour colour)
    {
        return 0xff000000u | uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b;
    }

private:
    void Plot(int x, int y, RasterColour colour)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        NoteRows(y, y);
        uint8_t* p = m_pixels + static_cast<long>(y) * m_stride + static_cast<long>(x) * m_bytesPerPixel;
        if (m_bytesPerPixel == 4)
        {
            const uint32_t word = Word(colour);
            std::memcpy(p, &word, 4);
            return;
        }
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }

    void NoteRows(int y0, int y1)
    {
        m_drawnTop = y0 < m_drawnTop ? y0 : m_drawnTop;
        m_drawnBottom = y1 > m_drawnBottom ? y1 : m_drawnBottom;
    }
    void Segment(int x0, int y0, int x1, int y1, int width, RasterColour colour);
    void SegmentInWords(int x0, int y0, int x1, int y1, int width, RasterColour colour);
    bool Inside(int x, int y) const { return x >= m_clipX0 && x <= m_clipX1 && y >= m_clipY0 && y <= m_clipY1; }

    uint8_t* m_pixels;
    int m_width;
    int m_height;
    int m_stride;
    int m_bytesPerPixel;
    int m_drawnTop = 1 << 30, m_drawnBottom = -1;
    bool m_clip = false;
    int m_clipX0 = 0, m_clipY0 = 0, m_clipX1 = 0, m_clipY1 = 0;
};
