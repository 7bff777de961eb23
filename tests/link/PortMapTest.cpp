/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/PortMapTest.cpp
// Purpose:     COM numbers to device paths
/////////////////////////////////////////////////////////////////////////////

#include "link/PortMap.h"

#include "PtyPorts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <unistd.h>

namespace
{

// Without a porty folder the fixed table applies: COM1–32 map to ttyS0–31, 33–96 to ttyUSB0–63,
// 97–160 to ttyACM0–63 and 161–192 to rfcomm0–31. COM0 and anything above 192 give an empty path.
TEST(PortMap, FixedTableWithoutPortyFolder)
{
    const PortyDir dir(false);
    const struct
    {
        unsigned port;
        const char* path;
    } cases[] = {
        { 0, "" },
        { 1, "/dev/ttyS0" },
        { 12, "/dev/ttyS11" },
        { 32, "/dev/ttyS31" },
        { 33, "/dev/ttyUSB0" },
        { 96, "/dev/ttyUSB63" },
        { 97, "/dev/ttyACM0" },
        { 160, "/dev/ttyACM63" },
        { 161, "/dev/rfcomm0" },
        { 192, "/dev/rfcomm31" },
        { 193, "" },
        { 254, "" },
        { 255, "" },
        { UINT_MAX, "" },
    };

    for ( const auto& c : cases )
        EXPECT_EQ(PortDevicePath(c.port), c.path) << "COM" << c.port;
}

// Once the folder exists, only its entries count: COM33 falls back to no ttyUSB path. A dangling
// link such as com7 is still returned, so the failure comes when the port is opened.
TEST(PortMap, PortyFolderIsTheWholeMap)
{
    PortyDir dir;
    dir.Link(1, "/dev/null");
    dir.Link(12, "/dev/null");
    dir.Link(123, "/dev/null");
    dir.Link(7, dir.Path() + "/gone"); // device unplugged: still named, the open fails

    const struct
    {
        unsigned port;
        bool mapped;
    } cases[] = {
        { 0, false }, { 1, true }, { 2, false }, { 7, true },
        { 12, true }, { 33, false }, { 123, true }, { 255, false },
    };

    for ( const auto& c : cases )
        EXPECT_EQ(PortDevicePath(c.port), c.mapped ? dir.EntryPath(c.port) : "") << "COM" << c.port;
}

TEST(PortMap, EmptyDirectoryMeansWorkingDirectory)
{
    PortyDir dir;
    dir.Link(5, "/dev/null");
    char saved[PATH_MAX];
    ASSERT_TRUE(getcwd(saved, sizeof(saved)));
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);

    // With portMapDir empty, the path comes back relative and is resolved against the working
    // directory. The PortyDir destructor restores portMapDir.
    portMapDir.clear();
    const std::string com5 = PortDevicePath(5);
    const std::string com6 = PortDevicePath(6);
    // Both paths are taken before the test returns to the saved directory, so the expectations and
    // later tests don't run inside a folder that is about to be removed.
    ASSERT_EQ(chdir(saved), 0);

    EXPECT_EQ(com5, "porty/com5");
    EXPECT_EQ(com6, "");
}

} // anonymous namespace
