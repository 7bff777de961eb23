/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartSurface.h
// Purpose:     The chart's picture in the pixels of the toolkit's own surfaces
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <memory>

class wxDC;

/// 32-bit pixels 0xffRRGGBB that go on the screen as they are: the toolkit draws with
/// cairo, and this is a cairo image surface (the only place that knows it).
class ChartSurface
{
public:
    ChartSurface();
    ~ChartSurface();
    ChartSurface(ChartSurface&&) noexcept;
    ChartSurface& operator=(ChartSurface&&) noexcept;

    /// Makes the surface width x height (its pixels then undefined); false when there is
    /// no memory for it, and the surface is then empty.
    bool Resize(int width, int height);
    bool Empty() const { return !m_surface; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// Pixels between the starts of two rows.
    int Stride() const { return m_stride; }

    /// The pixels, to write between BeginWriting and EndWriting.
    uint32_t* BeginWriting();
    void EndWriting();
    const uint32_t* Pixels() const;

    /// Onto dc: straight through the toolkit's drawing context where the DC has one,
    /// through a bitmap otherwise.
    void PaintOn(wxDC& dc) const;

private:
    struct Release
    {
        void operator()(void* surface) const;
    };
    std::unique_ptr<void, Release> m_surface;
    int m_width = 0, m_height = 0, m_stride = 0;
};
