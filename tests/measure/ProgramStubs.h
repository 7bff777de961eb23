/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/ProgramStubs.h
// Purpose:     The program-wide variables and the message box the measurement code uses
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <vector>

#include <wx/string.h>

#include "app/ProceduryOgolne.h"

/// A message box the code under test asked for; none is shown.
struct ShownBox
{
    wxString text;
    wxString caption;
    long style;
};

extern std::vector<ShownBox> shownBoxes;
