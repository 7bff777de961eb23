/////////////////////////////////////////////////////////////////////////////
// Name:        app/ChosenFile.h
// Purpose:     The path a file dialog was answered with
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <wx/string.h>

/// Full path of the file chosen in a file dialog: GetPath(), which holds a whole path
/// the user typed; the folder and the name only when GetPath() is empty (a dialog
/// answered by a test hook).
class wxFileDialog;
wxString ChosenFilePath(const wxFileDialog& dialog);
