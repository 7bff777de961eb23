/////////////////////////////////////////////////////////////////////////////
// Name:        unattended/ProgramOptions.cpp
// Purpose:     The program's own options: recording, reconnection, alarm limits
/////////////////////////////////////////////////////////////////////////////

#include "unattended/ProgramOptions.h"

#include <string>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace
{
// Keys in the options file; the alarm limits and the hysteresis sit under /alarmy.
const char OPTION_RECORDING[] = "/zapis_ciagly";
const char OPTION_RECONNECT[] = "/ponowne_laczenie";
const char OPTION_HYSTERESIS[] = "/alarmy/histereza";

wxString LimitKey(int s, bool high)
{
    // Thermometers count from 1 in keys: s = 2, high gives "/alarmy/T3_gorna".
    return wxString::Format("/alarmy/T%d_%s", s + 1, high ? "gorna" : "dolna");
}
} // namespace

// ----------------------------------------------------------------------------

wxString ProgramOptionsPath()
{
    wxStandardPaths& paths = wxStandardPaths::Get();
    // With the XDG layout the user config folder is the XDG one, not the home folder itself.
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    return wxFileName(paths.GetUserConfigDir() + "/termowid", "termowid.conf").GetFullPath();
}

ProgramOptions LoadProgramOptions()
{
    ProgramOptions options;
    const wxString path = ProgramOptionsPath();
    // No file yet: the defaults of ProgramOptions.
    if (!wxFileName::FileExists(path))
        return options;
    // Only this local file is read, never a global one.
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    options.recording = config.ReadBool(OPTION_RECORDING, options.recording);
    options.reconnect = config.ReadBool(OPTION_RECONNECT, options.reconnect);
    for (int s = 0; s < SENSOR_COUNT; ++s)
        for (bool high : {false, true})
        {
            // A key that is absent reads as empty, which ParseLimitText takes as no limit.
            std::optional<double>& limit = high ? options.limits[s].high : options.limits[s].low;
            // A value edited by hand into something else counts as no limit.
            if (!ParseLimitText(std::string(config.Read(LimitKey(s, high), wxString()).utf8_str()), limit))
                limit.reset();
        }
    // And the default for a hysteresis that is none.
    if (!ParseHysteresisText(std::string(config.Read(OPTION_HYSTERESIS, wxString()).utf8_str()), options.hysteresis))
        options.hysteresis = DEFAULT_HYSTERESIS;
    return options;
}

void SaveProgramOptions(const ProgramOptions& options)
{
    const wxString path = ProgramOptionsPath();
    // The folder and any parents are made first, so Flush has somewhere to write.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write(OPTION_RECORDING, options.recording);
    config.Write(OPTION_RECONNECT, options.reconnect);
    for (int s = 0; s < SENSOR_COUNT; ++s)
        for (bool high : {false, true})
            config.Write(LimitKey(s, high),
                         wxString::FromUTF8(LimitText(high ? options.limits[s].high : options.limits[s].low)));
    // The hysteresis is written as LimitText writes a limit: 0.2 gives "0.2", 1 gives "1.0", both
    // of which ParseHysteresisText reads back.
    config.Write(OPTION_HYSTERESIS, wxString::FromUTF8(LimitText(options.hysteresis)));
    // Writes the file now instead of when the config object goes away.
    config.Flush();
}
