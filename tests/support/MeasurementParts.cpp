/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/MeasurementParts.cpp
// Purpose:     The program's measurement controls in a frame of their own
/////////////////////////////////////////////////////////////////////////////

#include "tests/support/MeasurementParts.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app/ZmienneStatyczne.h"
#include "measure/MeasurementGrid.h"
#include "measure/MeasurementStream.h"
#include "measure/MeasurementTable.h"
#include "measure/RecordParser.h"

MeasurementParts ShowMeasurementParts(const MeasurementPartsOptions& options)
{
    MeasurementParts parts;
    parts.frame = new wxFrame(nullptr, wxID_ANY, options.title, wxDefaultPosition, options.size);
    // Without pages the grid hangs straight on the frame; with pages it sits on a panel that
    // becomes the notebook's first page.
    wxWindow* gridParent = parts.frame;
    if (options.pages)
    {
        parts.notebook = new wxNotebook(parts.frame, wxID_ANY);
        gridParent = new wxPanel(parts.notebook);
    }
    parts.grid = new MeasurementGrid(gridParent, wxID_ANY);
    // Compact installs the program's own table, and the true argument gives the grid ownership of
    // it. String has the grid build its own table with the same row count and MEASUREMENT_COLUMNS
    // columns.
    if (options.table == TableKind::Compact)
        parts.grid->SetTable(new MeasurementTable(MEASUREMENT_GRID_ROWS), true, wxGrid::wxGridSelectCells);
    else
        parts.grid->CreateGrid(MEASUREMENT_GRID_ROWS, MEASUREMENT_COLUMNS);
    static const char* const labels[] = {"data",     "czas",     "czujnik1", "czujnik2", "czujnik3",
                                         "czujnik4", "czujnik5", "czujnik6", "czujnik7", "czujnik8"};
    // The columnLabels test sits in the loop condition, so when it is false no label is set and
    // the grid keeps its own. The labels array has ten entries, so MEASUREMENT_COLUMNS must not
    // exceed ten.
    for (int col = 0; options.columnLabels && col < MEASUREMENT_COLUMNS; ++col)
        parts.grid->SetColLabelValue(col, labels[col]);
    if (options.pages)
    {
        auto* pageSizer = new wxBoxSizer(wxVERTICAL);
        pageSizer->Add(parts.grid, 1, wxEXPAND);
        gridParent->SetSizer(pageSizer);
        // The caller's maker, if given, gets the notebook as parent; otherwise a blank panel takes
        // the chart page's place. The text page is added first, so it is page 0 and the chart page
        // is page 1.
        parts.chartPage = options.chartPage ? options.chartPage(parts.notebook) : new wxPanel(parts.notebook);
        parts.notebook->AddPage(gridParent, "Tryb Tekstowy");
        parts.notebook->AddPage(parts.chartPage, "Tryb Graficzny");
    }
    parts.gauge = options.gauge ? options.gauge(parts.frame) : new wxGauge(parts.frame, wxID_ANY, 100);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(options.pages ? static_cast<wxWindow*>(parts.notebook) : parts.grid, 1, wxEXPAND);
    sizer->Add(parts.gauge, 0, wxEXPAND);
    parts.frame->SetSizer(sizer);
    if (options.shown)
    {
        parts.frame->Show();
        // Several yields let the pending show and paint events run, so the frame is on screen and
        // painted before the parts are returned.
        for (int i = 0; i < 5; ++i)
            wxYield();
    }

    // The count and wrapped flag are reset along with the pointers, so program code sees the new
    // grid with an empty table.
    measurementGrid = parts.grid;
    measurementCount = 0;
    measurementTableWrapped = false;
    progressGauge = parts.gauge;
    notebook = parts.notebook;
    chartPanel = parts.chartPage;
    return parts;
}

void CloseMeasurementParts(MeasurementParts& parts)
{
    // The pointers are cleared before the frame goes, so program code reading them never meets
    // controls that are being destroyed. The count and wrapped flag are left as they are.
    measurementGrid = nullptr;
    progressGauge = nullptr;
    notebook = nullptr;
    chartPanel = nullptr;
    if (parts.frame)
        parts.frame->Destroy();
    // Destroy on a top-level frame may only schedule the deletion; the yield gives the event loop
    // a turn to carry it out.
    wxYield();
    // Every member is now null, so a second call skips Destroy.
    parts = {};
}
