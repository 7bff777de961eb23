/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartLimits.cpp
// Purpose:     The alarm limits the chart draws over its lines
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartLimits.h"

#include <wx/panel.h>

#include "app/ZmienneStatyczne.h"

namespace
{
ChartLimitSet g_limits;
unsigned g_version = 0;
} // namespace

const ChartLimitSet& ChartLimits()
{
    return g_limits;
}

void SetChartLimits(const ChartLimitSet& limits)
{
    if (limits == g_limits)
        return;
    g_limits = limits;
    ++g_version;
    if (chartPanel)
        chartPanel->Refresh(false);
}

unsigned ChartLimitsVersion()
{
    return g_version;
}
