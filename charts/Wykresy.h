/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.h
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>

#include "charts/ChartPicture.h"
#include "charts/ChartScale.h"
#include "charts/ChartStats.h"
#include "charts/ChartView.h"

class wxDC;
class wxMouseEvent;

// ----------------------------------------------------------------------------
// state of the last drawing (recomputed at every drawing, left in place after it)
// ----------------------------------------------------------------------------
/// Lowest and highest reading shown in whole degrees; NO_VALUE when there was none.
extern float tMin;
extern float tMax;
/// Table rows looked at.
extern int32_t rowCount;
/// Horizontal and vertical grid lines drawn.
extern int32_t rowLines;
extern int32_t colLines;
/// Degrees between horizontal grid lines, rows between vertical ones (row axis).
extern float stepT;
extern int32_t stepN;

/// While the chart page is shown, the chart timer looks this often for new records.
constexpr int CHART_REFRESH_MS = 1000;

/// The picture sizes of the chart's image besides the panel's own.
constexpr int CHART_IMAGE_WIDE_WIDTH = 1920;
constexpr int CHART_IMAGE_WIDE_HEIGHT = 1080;

/// The chart's state as at program start: no line shown, row axis, full view, no
/// statistics, nothing kept from earlier drawings, no mark colour.
void ResetChartState();

/// Lets go of the pictures the chart keeps between drawings (toolkit bitmaps must not
/// outlive the window they were drawn for).
void ReleaseChartPictures();

/// The horizontal axis shows the records' times rather than their row numbers.
bool ChartTimeAxisShown();
/// The statistics under the chart are shown.
bool ChartStatisticsShown();
/// What the horizontal axis shows, in its own units.
ChartView CurrentChartView();

/// Work the chart did since the program started: buildings of the kept picture, and
/// readings the statistics under it looked at. A new record should cost little of either.
struct ChartWorkCounts
{
    uint64_t pictureBuilds = 0;
    uint64_t statisticsReadings = 0;
};
ChartWorkCounts ChartWork();

class Wykresy
{
public:
    virtual ~Wykresy() = default;

    /// Draws the whole chart onto dc, whose size is chartPanel's client size: the parts
    /// that stay (frame, grid, axes, labels, limits) from a kept picture, the lines over
    /// them, copied in one step. With no reading nothing is copied.
    void DrawChart(wxDC& dc);

    /// Sets rowCount, tMin and tMax from the first rows (in logger order) of
    /// measurementGrid, columns 0..columns-1. Unmarked readings of all eight thermometers
    /// count, whether their lines are shown or not.
    void ComputeTemperatureRange(int rows, int columns);

    /// DrawSensorSeries for each thermometer s < count whose bit is set in mask.
    void DrawSelectedSeries(ChartRaster& raster, int count, uint32_t mask);

    /// The line of thermometer s+1 over the rows shown at the last drawing, cut at
    /// marked or unreadable cells, not cut where a row lacks the key; drawn straight into
    /// the picture's pixels.
    void DrawSensorSeries(int s, ChartRaster& raster, int columns);

    /// The reading after key in cellText; no value when cell (row, column) of
    /// measurementGrid is marked or the text holds no readable number.
    std::optional<float> ReadCellValue(const wxString& cellText, const wxString& key, int row, int column);

    /// Runs chartTimer while the chart page is the selected page, stops it otherwise.
    void FollowChartPage();
    /// A chartTimer tick: repaints the chart when records came in since it was drawn.
    void RefreshChartIfChanged();
    /// Shows the row under pixel (x, y) of chartPanel in its tooltip, or none.
    void ShowChartToolTip(int x, int y);
    /// The tooltip text for pixel (x, y) of chartPanel; empty off the chart.
    wxString ChartToolTipText(int x, int y);

    // ------------------------------------------------------------------------
    // looking at the readings
    // ------------------------------------------------------------------------

    /// Switches the horizontal axis between row numbers and times; a zoom keeps its rows.
    void ToggleTimeAxis();
    /// Shows all rows again.
    void ShowFullView();
    /// Shows the stretch `span` of the horizontal axis (in its units), as a drag across
    /// it would; a stretch that covers all rows is the full view.
    void ShowSpan(AxisSpan span);
    /// Shows or hides the statistics under the chart.
    void ToggleStatistics();
    /// Gives the statistics the height of their rows (one per shown line) after the
    /// shown lines changed.
    void FitStatisticsPanel();

    /// The mouse on chartPanel: a drag with the left button zooms into its span, one with
    /// the right or middle button pans, the wheel zooms about the pointer, a double
    /// click shows everything. Returns whether the event was used.
    bool HandleChartMouse(const wxMouseEvent& event);
    /// A drag ended without its button coming up (the capture was lost).
    void CancelChartDrag();
    /// The arrow keys pan a zoom; returns whether the key was used.
    bool HandleChartKey(int keyCode);

    /// Each thermometer's statistics over chart rows first..last, counted afresh from the
    /// readings the chart keeps.
    std::array<SensorStatistics, SENSOR_COUNT> CountStatistics(int first, int last);
    /// Each thermometer's statistics under the chart, as the last drawing left them.
    std::array<SensorStatistics, SENSOR_COUNT> ShownStatistics();
    /// The statistics' rows: the column titles, then one row per shown line.
    std::vector<std::array<std::string, 6>> StatisticsRows();
    /// Paints the statistics onto dc (statisticsPanel's paint handler).
    void DrawStatistics(wxDC& dc);

    /// The chart as shown (same zoom and axis), drawn at width x height with a legend of
    /// the shown lines; not Ok() when there is nothing to draw.
    wxImage RenderChartImage(int width, int height);
};
