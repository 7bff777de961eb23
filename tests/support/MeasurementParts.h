/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/MeasurementParts.h
// Purpose:     The program's measurement controls (grid, gauge, chart page) in a frame
//              of their own, for tests and benches that need that part of the main
//              frame and no more. Free of any test framework.
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <functional>

#include <wx/gdicmn.h>

class MeasurementGrid;
class wxFrame;
class wxGauge;
class wxNotebook;
class wxPanel;
class wxWindow;

/// Either the compact table the program uses or, for a bench's comparison, the grid's own
/// string table.
enum class TableKind
{
    Compact,
    String
};

/// What the frame holds.
struct MeasurementPartsOptions
{
    const char* title = "measurement table";
    wxSize size{1000, 600};
    TableKind table = TableKind::Compact;
    /// The grid on a text page of a notebook beside a chart page, as in the main frame;
    /// otherwise the grid alone above the gauge.
    bool pages = false;
    bool shown = true;
    /// The main frame's column labels instead of the grid's own.
    bool columnLabels = false;
    /// Makers of a gauge or a chart page of the caller's own kind (e.g. one that records
    /// what it was given); plain ones when empty.
    std::function<wxGauge*(wxWindow* parent)> gauge;
    std::function<wxPanel*(wxWindow* parent)> chartPage;
};

/// The controls of one frame; pages' members are null without pages.
struct MeasurementParts
{
    wxFrame* frame = nullptr;
    MeasurementGrid* grid = nullptr;
    wxGauge* gauge = nullptr;
    wxNotebook* notebook = nullptr;
    wxPanel* chartPage = nullptr;
};

/// Builds the frame (shown and painted unless told otherwise) and publishes its controls
/// through the program-wide pointers as the main frame does, with an empty table.
MeasurementParts ShowMeasurementParts(const MeasurementPartsOptions& options = {});

/// Takes the controls off the program-wide pointers and destroys the frame.
void CloseMeasurementParts(MeasurementParts& parts);
