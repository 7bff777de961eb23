/////////////////////////////////////////////////////////////////////////////
// Name:        charts/Wykresy.cpp
// Purpose:     The line chart of the eight thermometers
/////////////////////////////////////////////////////////////////////////////

#include "charts/Wykresy.h"

#include <wx/dc.h>

void Wykresy::DrawChart(wxDC& dc)
{
    // The chart area is black; the series are drawn on top of it.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
}
