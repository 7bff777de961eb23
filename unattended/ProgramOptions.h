/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/ProgramOptions.h
// Purpose:     The program's own options: recording, reconnection, alarm limits
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/string.h>

#include "charts/ChartLimits.h"
#include "unattended/Alarms.h"

/// The options of the program's own beyond "ustawienia.ini", kept with wxConfig in the
/// user's XDG config folder ($XDG_CONFIG_HOME/termowid/termowid.conf).
struct ProgramOptions
{
    bool recording = true;
    bool reconnect = true;
    ChartLimitSet limits; ///< alarm limits per thermometer
    double hysteresis = DEFAULT_HYSTERESIS; ///< how far back inside its limit an alarm ends
};
ProgramOptions LoadProgramOptions();
void SaveProgramOptions(const ProgramOptions& options);
/// Where they are kept.
wxString ProgramOptionsPath();
