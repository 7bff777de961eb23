/////////////////////////////////////////////////////////////////////////////
// Name:        app/ChosenFile.cpp
// Purpose:     The path a file dialog was answered with
/////////////////////////////////////////////////////////////////////////////

#include "app/ChosenFile.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

wxString ChosenFilePath(const wxFileDialog& dialog)
{
    const wxString path = dialog.GetPath();
    if (!path.empty())
        return path;
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}
