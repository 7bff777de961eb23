/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementGridFixture.h
// Purpose:     A shown frame with the measurement grid, gauge and chart page
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementTable.h"
#include "tests/support/GuiTestSupport.h"

/// Remembers every value it was given.
class RecordingGauge : public wxGauge
{
public:
    using wxGauge::wxGauge;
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
        ResetProgramState();
        m_frame = new wxFrame(nullptr, wxID_ANY, "measurement grid", wxDefaultPosition, wxSize(1000, 700));
        m_notebook = new wxNotebook(m_frame, wxID_ANY);
        auto* textPage = new wxPanel(m_notebook);
        m_grid = new MeasurementGrid(textPage, wxID_ANY);
        m_grid->SetTable(new MeasurementTable(20), true);
        auto* pageSizer = new wxBoxSizer(wxVERTICAL);
        pageSizer->Add(m_grid, 1, wxEXPAND);
        textPage->SetSizer(pageSizer);
        m_chart = new RecordingPanel(m_notebook);
        m_notebook->AddPage(textPage, "Tryb Tekstowy");
        m_notebook->AddPage(m_chart, "Tryb Graficzny");
        m_gauge = new RecordingGauge(m_frame, wxID_ANY, 100);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_notebook, 1, wxEXPAND);
        sizer->Add(m_gauge, 0, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        wxYield();

        measurementGrid = m_grid;
        measurementCount = 0;
        measurementTableWrapped = false;
        progressGauge = m_gauge;
        notebook = m_notebook;
        chartPanel = m_chart;
        m_chart->refreshes = 0;
        m_gauge->values.clear();
    }

    void TearDown() override
    {
        measurementGrid = nullptr;
        progressGauge = nullptr;
        notebook = nullptr;
        chartPanel = nullptr;
        m_frame->Destroy();
        wxYield();
    }

    MeasurementTable& Table() { return *MeasurementTableOf(m_grid); }

    std::string Cell(int row, int col) { return std::string(Table().GetCellBytes(row, col)); }

    std::array<std::string, MEASUREMENT_COLUMNS> RowCells(int row)
    {
        std::array<std::string, MEASUREMENT_COLUMNS> cells;
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            cells[col] = Cell(row, col);
        return cells;
    }

    ModalRecorder m_boxes;
    wxFrame* m_frame = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxGrid* m_grid = nullptr;
    RecordingPanel* m_chart = nullptr;
    RecordingGauge* m_gauge = nullptr;
};
