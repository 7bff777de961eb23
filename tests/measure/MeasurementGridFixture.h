/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementGridFixture.h
// Purpose:     A shown frame with the measurement grid, gauge and chart page
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementTable.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MeasurementParts.h"

/// Remembers every value it was given.
class RecordingGauge : public wxGauge
{
public:
    using wxGauge::wxGauge;
    // Each value is recorded, in call order, before it is passed on, so the gauge still shows it.
    void SetValue(int value) override
    {
        values.push_back(value);
        wxGauge::SetValue(value);
    }
    std::vector<int> values;
};

/// Counts the requests to redraw it.
class RecordingPanel : public wxPanel
{
public:
    using wxPanel::wxPanel;
    // Every redraw request is counted, whatever its arguments, and then carried out.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        wxPanel::Refresh(eraseBackground, rect);
    }
    int refreshes = 0;
};

/// The program's measurement controls in a shown frame, published through the
/// program-wide pointers as the main frame does.
class MeasurementGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Program-wide state is reset first, so nothing stored by an earlier test reaches this
        // one.
        ResetProgramState();
        MeasurementPartsOptions options;
        options.title = "measurement grid";
        options.size = wxSize(1000, 700);
        options.pages = true;
        options.gauge = [](wxWindow* parent) { return new RecordingGauge(parent, wxID_ANY, 100); };
        options.chartPage = [](wxWindow* parent) { return new RecordingPanel(parent); };
        m_parts = ShowMeasurementParts(options);
        m_frame = m_parts.frame;
        m_notebook = m_parts.notebook;
        m_grid = m_parts.grid;
        // These casts hold because the two factories above built exactly these types.
        m_chart = static_cast<RecordingPanel*>(m_parts.chartPage);
        m_gauge = static_cast<RecordingGauge*>(m_parts.gauge);
        // Showing the frame may already move the gauge or redraw the chart, so both records are
        // emptied and tests see only what they cause.
        m_chart->refreshes = 0;
        m_gauge->values.clear();
    }

    void TearDown() override { CloseMeasurementParts(m_parts); }

    MeasurementTable& Table() { return *MeasurementTableOf(m_grid); }

    // The cell's bytes as the table stores them, not the text the grid displays.
    std::string Cell(int row, int col) { return std::string(Table().GetCellBytes(row, col)); }

    std::array<std::string, MEASUREMENT_COLUMNS> RowCells(int row)
    {
        std::array<std::string, MEASUREMENT_COLUMNS> cells;
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            cells[col] = Cell(row, col);
        return cells;
    }

    // Records the message boxes the program raises, with message, caption and style, for tests to
    // check.
    ModalRecorder m_boxes;
    MeasurementParts m_parts;
    wxFrame* m_frame = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxGrid* m_grid = nullptr;
    RecordingPanel* m_chart = nullptr;
    RecordingGauge* m_gauge = nullptr;
};
