/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartPicture.h
// Purpose:     The chart's picture: the parts that stay kept between drawings, the
//              lines drawn over them straight into the pixels
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/image.h>

#include "charts/ChartLayout.h"
#include "charts/ChartRaster.h"
#include "charts/ChartSurface.h"

class wxDC;

/// Pen colour of each thermometer's line.
extern const wxColour SERIES_COLOURS[SENSOR_COUNT];
/// The frame, the grid and the titles of the statistics.
extern const wxColour CHART_GREY;
/// The font of the chart's and the statistics' texts.
wxFont ChartFont();

/// The kept picture of the parts that stay (frame, grid, axes, labels, limits) and the
/// panel's picture with the lines over it. A drawing rebuilds the kept picture only when
/// what it shows changed, and puts back from it only the rows the last lines drew in.
class ChartPicture
{
public:
    /// Draws the chart of `layout` onto dc, the lines of the thermometers in `mask`; the
    /// edges of a zoom being chosen at the pixel columns `zoomEdges`.
    void Paint(wxDC& dc, const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask,
               std::optional<std::pair<int, int>> zoomEdges);

    /// The chart as an image of its own, with a legend of the lines when `legend`.
    wxImage Image(const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask, bool legend);

    /// The lines of the thermometers in `mask` into raster.
    void DrawLines(ChartRaster& raster, const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask);

    /// Lets go of both pictures (toolkit bitmaps must not outlive their window).
    void Release();

    /// Buildings of a kept picture so far.
    uint64_t Builds() const { return m_builds; }

private:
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

        bool operator==(const FixedKey& other) const;
    };
    struct Fixed
    {
        bool valid = false;
        FixedKey key;
        std::vector<uint8_t> pixels; // RGB, as wxImage holds them
        // Text pixels that lie where lines may be drawn: put back over the lines, as the
        // texts were drawn last before the picture was kept.
        std::vector<std::pair<std::size_t, RasterColour>> textOverLines;
        uint64_t build = 0; // which building made it
    };
    // The panel's picture between drawings.
    struct Panel
    {
        ChartSurface surface;
        uint64_t fixedBuild = 0;                 // of the kept picture the surface was filled from
        std::vector<uint32_t> fixed;             // the kept picture in the surface's pixels
        std::vector<ChartRaster::RowSpan> drawn; // rows drawn over it since
    };

    static FixedKey KeyOf(const ChartLayout& layout, uint32_t mask, bool legend);
    void Ensure(Fixed& fixed, const ChartLayout& layout, uint32_t mask, bool legend);
    void Build(Fixed& fixed, const ChartLayout& layout, uint32_t mask, bool legend);
    bool ComposePanel(const ChartLayout& layout, const ChartLineSource& lines, uint32_t mask,
                      std::optional<std::pair<int, int>> zoomEdges);
    void DrawLine(int s, ChartRaster& raster, const ChartLayout& layout, const ChartLineSource& lines);

    Fixed m_fixed;
    Panel m_panel;
    uint64_t m_builds = 0;
    std::vector<int> m_columns; // pixel column of each drawn row, the same for every line
    std::vector<int> m_pointYs; // pixel lines of a stretch of one line's readings
};
