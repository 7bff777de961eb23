/////////////////////////////////////////////////////////////////////////////
// Name:        app/Settings.cpp
// Purpose:     The settings file "ustawienia.ini"
/////////////////////////////////////////////////////////////////////////////

#include "app/Settings.h"

#include <fstream>
#include <iterator>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "app/LoggerTextWx.h"
#include "app/ProceduryOgolne.h"
#include "text/SafeFile.h"
#include "app/ZmienneStatyczne.h"

// ============================================================================
// program-wide settings
// ============================================================================

namespace
{
// Paths are bytes on Linux; a name that is not UTF-8 still comes through as Latin-1.
wxString FromFileBytes(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = Latin1ToWx(bytes);
    return text;
}
} // namespace

void LoadSettings()
{
    portNumber = 1;
    baudIndex = 0;
    savePath.clear();
    startDir = wxGetCwd();

    const wxString path = wxFileName(startDir, SETTINGS_FILE_NAME).GetFullPath();
    if (!wxFileName::FileExists(path))
        return;
    std::ifstream in(path.fn_str(), std::ios::binary);
    if (!in)
        return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const SettingsValues values = ParseSettingsText(text);
    if (values.portFound)
    {
        portNumber = values.portNumber;
        WriteNumber(portText, portNumber);
    }
    if (values.baudFound)
    {
        baudIndex = values.baudIndex;
        WriteNumber(baudText, baudTable[baudIndex]);
    }
    savePath = FromFileBytes(values.savePath);
}

void SaveSettings()
{
    if (!wxSetWorkingDirectory(startDir))
        return;
    const wxScopedCharBuffer pathBytes = savePath.utf8_str();
    const std::string text = BuildSettingsText(portNumber, baudIndex, std::string(pathBytes.data(), pathBytes.length()));
    // Written beside the old file and renamed over it, so a crash never leaves half a file.
    WriteFileReplacing(std::string(wxFileName(startDir, SETTINGS_FILE_NAME).GetFullPath().fn_str()), text);
}
