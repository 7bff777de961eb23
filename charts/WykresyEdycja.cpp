/////////////////////////////////////////////////////////////////////////////
// Name:        charts/WykresyEdycja.cpp
// Purpose:     Marking readings in the measurement grid
/////////////////////////////////////////////////////////////////////////////

#include "charts/WykresyEdycja.h"

void WykresyEdycja::ToggleCellMark(wxGrid* /*grid*/, int /*row*/, int /*column*/) {}
void WykresyEdycja::MarkMatchingCells(wxGrid* /*grid*/, const wxString& /*text*/) {}
void WykresyEdycja::UnmarkAllCells(wxGrid* /*grid*/) {}
