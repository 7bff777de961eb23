/////////////////////////////////////////////////////////////////////////////
// Name:        app/MeasurementFileDialogs.h
// Purpose:     Saving and loading the measurement table through file dialogs
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/string.h>

/// Tool 1003: asks for a folder and a file name and writes the table there.
void SaveMeasurementFile(const wxString& directory);

/// Tool 1004 while the link is up: asks whether the link may stop for the load.
bool AskToStopLinkForLoad();

/// Tool 1004: asks for a file and replaces the table by its rows. The link, when up,
/// stops once the file has been read, not before.
void LoadMeasurementFile(const wxString& directory);
