/////////////////////////////////////////////////////////////////////////////
// Name:        text/SettingsText.h
// Purpose:     The text of "ustawienia.ini": port, rate index, save folder
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <cstdint>
#include <string>

constexpr const char* SETTINGS_FILE_NAME = "ustawienia.ini";

/// What a settings text yields; a key that was not found leaves its default.
struct SettingsValues
{
    int32_t portNumber = 1;
    int32_t baudIndex = 0;
    std::string savePath;
    bool portFound = false;
    bool baudFound = false;
};

/// Reads the three keys wherever they stand; a rate index outside 0..7 stops the
/// reading there (the path is then not looked at).
SettingsValues ParseSettingsText(const std::string& text);

/// The file's exact bytes: three keyed lines and an empty one, each ended by LF.
std::string BuildSettingsText(int32_t portNumber, int32_t baudIndex, const std::string& savePath);
