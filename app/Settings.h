/////////////////////////////////////////////////////////////////////////////
// Name:        app/Settings.h
// Purpose:     The settings file "ustawienia.ini" loaded into the program-wide settings
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include "text/SettingsText.h"

/// Loads the file from the working directory into the program-wide settings.
void LoadSettings();
/// Writes the program-wide settings back into startDir.
void SaveSettings();
