/////////////////////////////////////////////////////////////////////////////
// Name:        bench/BenchGlobals.cpp
// Purpose:     The program-wide variables the measurement code needs, without the app
/////////////////////////////////////////////////////////////////////////////

#include "app/ProceduryOgolne.h"
#include "app/ZmienneStatyczne.h"

int32_t measurementCount = 0;
bool measurementTableWrapped = false;
wxGrid* measurementGrid = nullptr;
wxGauge* progressGauge = nullptr;
wxNotebook* notebook = nullptr;
wxPanel* chartPanel = nullptr;

int ShowModalBox(const wxString&, const wxString&, long)
{
    return 0;
}
