/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartRaster.h
// Purpose:     Hard-edged lines straight into the chart picture's RGB pixels
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
        SetInsideBox();
    }
    /// 32-bit pixels, rows `stride` bytes apart.
    ChartRaster(uint32_t* pixels, int width, int height, int stride)
        : m_pixels(reinterpret_cast<uint8_t*>(pixels)), m_width(width), m_height(height), m_stride(stride),
          m_bytesPerPixel(4)
    {
        SetInsideBox();
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    /// Pixels x0..x1, y0..y1 (inclusive, any order).
    void FillRect(int x0, int y0, int x1, int y1, RasterColour colour);
    /// A straight line from (x0, y0) to (x1, y1), both ends included.
    void Line(int x0, int y0, int x1, int y1, int width, RasterColour colour)
    {
        // A chart's lines lie well inside, and come by the thousand: straight to the
        // pixels, with no test per pixel.
        if (m_boxed && InsideBox(x0, y0) && InsideBox(x1, y1))
        {
            if (width == 2 && static_cast<unsigned>(x1 - x0) <= 1)
                WideStepInWords(x0, y0, x1, y1, colour);
            else
                SegmentInWords(x0, y0, x1, y1, width, colour);
        }
        else
            ClippedLine(x0, y0, x1, y1, width, colour);
    }
    /// A horizontal 1-pixel line x0..x1 on row y, drawn `on` pixels, left out `off`.
    void DashedLine(int x0, int x1, int y, int on, int off, RasterColour colour);

    /// From now on Line cuts each line to x0..x1, y0..y1 (inclusive) before
    /// drawing it; a 2-pixel line may still cover one pixel beside that box.
    void ClipLines(int x0, int y0, int x1, int y1)
    {
        m_clip = true;
        m_clipX0 = x0;
        m_clipY0 = y0;
        m_clipX1 = x1;
        m_clipY1 = y1;
        SetInsideBox();
    }

    /// Rows first..last (inclusive) that something was drawn in.
    struct RowSpan
    {
        int first, last;
    };
    /// Begins a new part of the drawing, such as the next line of a chart: DrawnRows
    /// keeps the rows of each part apart, so that the rows between them are left out.
    void NewPart();
    /// The rows of everything drawn so far, top down, each span apart from the next, so
    /// that a picture under the drawing can be put back there alone.
    std::vector<RowSpan> DrawnRows() const;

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
        m_partFirst = y0 < m_partFirst ? y0 : m_partFirst;
        m_partLast = y1 > m_partLast ? y1 : m_partLast;
    }
    void ClippedLine(int x0, int y0, int x1, int y1, int width, RasterColour colour);
    void Segment(int x0, int y0, int x1, int y1, int width, RasterColour colour);

    // Where both ends of a line put every pixel of it, 2-pixel lines included, inside the
    // 32-bit picture and inside the clip box: none with RGB pixels.
    void SetInsideBox()
    {
        m_boxX0 = m_clip ? std::max(m_clipX0, 1) : 1;
        m_boxY0 = m_clip ? std::max(m_clipY0, 1) : 1;
        m_boxX1 = m_clip ? std::min(m_clipX1, m_width - 1) : m_width - 1;
        m_boxY1 = m_clip ? std::min(m_clipY1, m_height - 1) : m_height - 1;
        m_boxed = m_bytesPerPixel == 4 && m_boxX0 <= m_boxX1 && m_boxY0 <= m_boxY1;
    }
    bool InsideBox(int x, int y) const
    {
        return static_cast<unsigned>(x - m_boxX0) <= static_cast<unsigned>(m_boxX1 - m_boxX0) &&
               static_cast<unsigned>(y - m_boxY0) <= static_cast<unsigned>(m_boxY1 - m_boxY0);
    }

    // SegmentInWords of a 2-pixel line from column x0 to x0 or x0 + 1, the steps of a
    // chart's line from row to row: the pixels of at most one run down each column.
    void WideStepInWords(int x0, int y0, int x1, int y1, RasterColour colour)
    {
        uint32_t* const words = reinterpret_cast<uint32_t*>(m_pixels);
        const long stride = m_stride / 4;
        const uint32_t word = Word(colour);
        const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
        const bool steep = dy > x1 - x0;
        const long beside = steep ? -1 : -stride;
        int firstA = y0, lastA = y0, firstB = y1, lastB = y1; // rows in column x0, in column x1
        if (x0 == x1)
        {
            firstA = y0 < y1 ? y0 : y1;
            lastA = y0 < y1 ? y1 : y0;
            lastB = firstB - 1;
        }
        else if (steep)
        {
            // The line changes column after its first (dy + 1) / 2 rows.
            const int half = (dy + 1) >> 1;
            if (y0 < y1)
            {
                lastA = y0 + half - 1;
                firstB = lastA + 1;
            }
            else
            {
                firstA = y0 - half + 1;
                lastB = firstA - 1;
            }
        }
        NoteRows((y0 < y1 ? y0 : y1) - !steep, y0 < y1 ? y1 : y0);
        uint32_t* p = words + firstA * stride + x0;
        for (int y = firstA; y <= lastA; ++y, p += stride)
            p[0] = p[beside] = word;
        p = words + firstB * stride + x1;
        for (int y = firstB; y <= lastB; ++y, p += stride)
            p[0] = p[beside] = word;
    }

    // A segment wholly inside the 32-bit picture.
    void SegmentInWords(int x0, int y0, int x1, int y1, int width, RasterColour colour);

    bool Inside(int x, int y) const { return x >= m_clipX0 && x <= m_clipX1 && y >= m_clipY0 && y <= m_clipY1; }

    uint8_t* m_pixels;
    int m_width;
    int m_height;
    int m_stride;
    int m_bytesPerPixel;
    std::vector<RowSpan> m_parts; // rows of the parts before the current one
    int m_partFirst = 1 << 30, m_partLast = -1;
    bool m_clip = false;
    int m_clipX0 = 0, m_clipY0 = 0, m_clipX1 = 0, m_clipY1 = 0;
    bool m_boxed = false;
    int m_boxX0 = 0, m_boxY0 = 0, m_boxX1 = 0, m_boxY1 = 0;
};
