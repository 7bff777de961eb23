// Name:        options.h
// Purpose:     Command line of lkt4sim
// ============================================================================

#pragma once

#include "tools/lkt4sim/device.h"

#include <string>

namespace lkt4sim
{

struct Options
{
    DeviceConfig device;
    std::string link;           ///< symlink to the pty slave, removed on exit
    std::string devicePath;     ///< a real serial device instead of a pty
    std::string transcript;
    bool clockGiven = false;    ///< else the clock starts at the PC's local time
    bool filePeriodGiven = false;
    bool exitWithParent = false;
    Micros replugAfter = -1;    ///< >= 0: this long after the port's first opening, unplug once...
    Micros away = -1;           ///< ...and plug in again, on a new pty, this long after
    Micros replugEvery = -1;    ///< >= 0: unplug again this long after each later opening...
    Micros replugEveryMax = -1; ///< ...or a time drawn from --seed up to this long
    bool help = false;
};

/// Fills `options`; false with a one-line `error` for a bad command line.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

std::string UsageText();

} // namespace lkt4sim
