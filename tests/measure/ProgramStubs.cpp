/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/ProgramStubs.cpp
// Purpose:     The program-wide variables and the message box the measurement code uses
/////////////////////////////////////////////////////////////////////////////

#include "tests/measure/ProgramStubs.h"

#include "app/ZmienneStatyczne.h"

int32_t measurementCount = 0;
bool measurementTableWrapped = false;
wxGrid* measurementGrid = nullptr;
wxGauge* progressGauge = nullptr;
wxNotebook* notebook = nullptr;
wxPanel* chartPanel = nullptr;

std::vector<ShownBox> shownBoxes;

int ShowModalBox(const wxString& text, const wxString& caption, long style)
{
    shownBoxes.push_back({text, caption, style});
    return wxOK;
}
