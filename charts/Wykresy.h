/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.h
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <optional>

#include <wx/colour.h>
#include <wx/string.h>

#include "charts/ChartScale.h"

class wxDC;
class ChartRaster;

// ----------------------------------------------------------------------------
// state of the last drawing (recomputed at every drawing, left in place after it)
// ----------------------------------------------------------------------------
/// Lowest and highest reading in whole degrees; NO_VALUE when there was none.
extern float tMin;
extern float tMax;
/// Table rows looked at.
extern int32_t rowCount;
/// Horizontal and vertical grid lines drawn.
extern int32_t rowLines;
extern int32_t colLines;
/// Degrees between horizontal grid lines, rows between vertical ones.
extern float stepT;
extern int32_t stepN;

/// Pen colour of each thermometer's line.
extern const wxColour SERIES_COLOURS[SENSOR_COUNT];

/// While the chart page is shown, the chart timer looks this often for new records.
constexpr int CHART_REFRESH_MS = 1000;

/// The chart's state as at program start: no line shown, no drawing made, no mark colour.
void ResetChartState();

class Wykresy
{
public:
    virtual ~Wykresy() = default;

    /// Draws the whole chart onto dc, whose size is chartPanel's client size: composed in
    /// a bitmap of that size and copied in one step. With no reading nothing is copied.
    void DrawChart(wxDC& dc);

    /// Sets rowCount, tMin and tMax from the first rows (in logger order) of
    /// measurementGrid, columns 0..columns-1. Unmarked readings of all eight thermometers
    /// count, whether their lines are shown or not.
    void ComputeTemperatureRange(int rows, int columns);

    /// DrawSensorSeries for each thermometer s < count whose bit is set in mask.
    void DrawSelectedSeries(ChartRaster& raster, int count, uint32_t mask);

    /// The line of thermometer s+1 over the rows of the last ComputeTemperatureRange, cut at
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
};
