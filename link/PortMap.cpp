/////////////////////////////////////////////////////////////////////////////
// Name:        link/PortMap.cpp
// Purpose:     Which device stands for COM n
/////////////////////////////////////////////////////////////////////////////

#include "link/PortMap.h"

#include <sys/stat.h>

std::string portMapDir;

namespace
{

struct DeviceRange
{
    unsigned firstPort;
    unsigned lastPort;
    const char* prefix;
};

const DeviceRange deviceRanges[] = {
    { 1, 32, "/dev/ttyS" },
    { 33, 96, "/dev/ttyUSB" },
    { 97, 160, "/dev/ttyACM" },
    { 161, 192, "/dev/rfcomm" },
};

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // anonymous namespace

std::string PortDevicePath(unsigned port)
{
    if ( port == 0 )
        return std::string();

    const std::string folder = portMapDir.empty() ? std::string("porty")
                                                  : portMapDir + "/porty";
    if ( IsDirectory(folder) )
    {
        const std::string entry = folder + "/com" + std::to_string(port);
        // lstat: a symlink whose device has gone still names the port; the
        // open then fails, which is what a vanished device should give.
        struct stat st;
        return lstat(entry.c_str(), &st) == 0 ? entry : std::string();
    }

    for ( const DeviceRange& range : deviceRanges )
    {
        if ( port >= range.firstPort && port <= range.lastPort )
            return range.prefix + std::to_string(port - range.firstPort);
    }
    return std::string();
}
