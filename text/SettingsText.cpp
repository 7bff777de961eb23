/////////////////////////////////////////////////////////////////////////////
// Name:        text/SettingsText.cpp
// Purpose:     The text of "ustawienia.ini": reading and writing its three keys
/////////////////////////////////////////////////////////////////////////////

#include "text/SettingsText.h"

#include <cstdio>

#include "text/LoggerText.h"

namespace
{
/// The value text of a key: from its first occurrence to the line's end, the
/// first `skip` characters dropped. False when the key is absent.
bool KeyValue(const std::string& text, const char* key, size_t skip, std::string& value)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    std::string rest = text.substr(at);
    const size_t lf = rest.find('\n');
    if (lf != std::string::npos)
        rest.erase(lf);
    value = rest.size() > skip ? rest.substr(skip) : std::string();
    return true;
}
} // namespace

SettingsValues ParseSettingsText(const std::string& text)
{
    SettingsValues values;
    std::string value;
    if (KeyValue(text, ">com ", 5, value))
    {
        values.portNumber = AtoiLike(value);
        values.portFound = true;
    }
    if (KeyValue(text, ">baud ", 5, value))
    {
        const int32_t index = AtoiLike(value);
        if (index < 0 || index > 7)
            return values;
        values.baudIndex = index;
        values.baudFound = true;
    }
    if (KeyValue(text, ">path ", 6, value))
        values.savePath = std::string(TrimRight(value));
    return values;
}

std::string BuildSettingsText(int32_t port, int32_t baud, const std::string& path)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, ">com %i\n>baud %i\n", static_cast<int>(port), static_cast<int>(baud));
    return std::string(numbers) + ">path " + path + "\n\n";
}

