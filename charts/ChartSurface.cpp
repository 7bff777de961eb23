/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartSurface.cpp
// Purpose:     The chart's picture in the pixels of the toolkit's own surfaces
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartSurface.h"

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace
{

// Every void* this class keeps is a cairo image surface, and this cast is the one place that type
// is named.
cairo_surface_t* Cairo(void* surface)
{
    return static_cast<cairo_surface_t*>(surface);
}

} // namespace

// Deleter of m_surface: hands the surface back to cairo with cairo_surface_destroy.
void ChartSurface::Release::operator()(void* surface) const
{
    cairo_surface_destroy(Cairo(surface));
}

ChartSurface::ChartSurface() = default;
ChartSurface::~ChartSurface() = default;
ChartSurface::ChartSurface(ChartSurface&&) noexcept = default;
ChartSurface& ChartSurface::operator=(ChartSurface&&) noexcept = default;

bool ChartSurface::Resize(int width, int height)
{
    // The same size with a surface already there keeps the existing pixels untouched.
    if (m_surface && m_width == width && m_height == height)
        return true;
    // The old surface goes first and the sizes drop to zero, so a failed create leaves Empty()
    // true and Width, Height and Stride all 0.
    m_surface.reset();
    m_width = m_height = m_stride = 0;
    std::unique_ptr<void, Release> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    // cairo hands back a surface object even when creation fails, and only its status tells. An
    // error surface is destroyed by the unique_ptr on return.
    if (cairo_surface_status(Cairo(surface.get())) != CAIRO_STATUS_SUCCESS)
        return false;
    m_surface = std::move(surface);
    m_width = width;
    m_height = height;
    // cairo's stride is in bytes, and RGB24 uses 4 bytes per pixel. Dividing by 4 gives pixels per
    // row: 4000 bytes is 1000 pixels.
    m_stride = cairo_image_surface_get_stride(Cairo(m_surface.get())) / 4;
    return true;
}

uint32_t* ChartSurface::BeginWriting()
{
    // The flush lets cairo finish its own pending drawing before the pixels are written directly.
    // EndWriting's mark_dirty then tells cairo they changed.
    cairo_surface_flush(Cairo(m_surface.get()));
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(Cairo(m_surface.get())));
}

void ChartSurface::EndWriting()
{
    cairo_surface_mark_dirty(Cairo(m_surface.get()));
}

const uint32_t* ChartSurface::Pixels() const
{
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(Cairo(m_surface.get())));
}

void ChartSurface::PaintOn(wxDC& dc) const
{
    if (!m_surface)
        return;
    // On GTK the DC's graphics context is a cairo context.
    wxGraphicsContext* context = dc.GetGraphicsContext();
    // Without a cairo context, drawing falls back to copying the pixels through a wxImage and a
    // bitmap.
    cairo_t* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cr)
    {
        cairo_save(cr);
        cairo_set_source_surface(cr, Cairo(m_surface.get()), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    wxImage image(m_width, m_height, false);
    const uint32_t* data = Pixels();
    uint8_t* rgb = image.GetData();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x, rgb += 3)
        {
            // Rows are m_stride pixels apart, which can be more than m_width. The three low bytes
            // of each word go out as red, green and blue.
            const uint32_t word = data[static_cast<std::size_t>(y) * m_stride + x];
            rgb[0] = static_cast<uint8_t>(word >> 16);
            rgb[1] = static_cast<uint8_t>(word >> 8);
            rgb[2] = static_cast<uint8_t>(word);
        }
    wxBitmap bitmap(image);
    wxMemoryDC memory(bitmap);
    dc.Blit(0, 0, m_width, m_height, &memory, 0, 0);
    // The bitmap is deselected from the memory DC before both go out of scope.
    memory.SelectObject(wxNullBitmap);
}
