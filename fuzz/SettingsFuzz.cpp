// The settings file reader on any file contents, and the file written from what it read.
#include <cstdint>
#include <string>

#include "text/LoggerText.h"
#include "text/SettingsText.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const SettingsValues read = ParseSettingsText(std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(read.baudIndex >= 0 && read.baudIndex <= 7);
    FUZZ_CHECK(read.savePath.find('\n') == std::string::npos);
    FUZZ_CHECK(read.savePath.empty() || !IsSpace(read.savePath.back()));

    // What the program writes at shutdown reads back as the same three values.
    const SettingsValues again = ParseSettingsText(BuildSettingsText(read.portNumber, read.baudIndex, read.savePath));
    FUZZ_CHECK(again.portFound && again.baudFound);
    FUZZ_CHECK(again.portNumber == read.portNumber);
    FUZZ_CHECK(again.baudIndex == read.baudIndex);
    FUZZ_CHECK(again.savePath == read.savePath);
    return 0;
}
