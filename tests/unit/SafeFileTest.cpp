/////////////////////////////////////////////////////////////////////////////
// Name:        tests/unit/SafeFileTest.cpp
// Purpose:     Replacing a file: all or nothing
/////////////////////////////////////////////////////////////////////////////

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/SafeFile.h"

namespace
{
// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts the names in dir other than "." and "..", or 0 when dir cannot be opened, so a temporary
// file left beside the target would show up.
int CountEntries(const std::string& dir)
{
    int n = 0;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
            n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
    }
    return n;
}

class SafeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char buffer[] = "/tmp/termowid-safe-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, which is why the name is a writable array.
        m_dir = mkdtemp(buffer);
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string m_dir;
};

TEST_F(SafeFile, ReplacesWholeFileAndLeavesNoTemporary)
{
    const std::string path = m_dir + "/ustawienia.ini";
    // The longer first content shows that the second write leaves no old tail behind.
    ASSERT_TRUE(WriteFileReplacing(path, "old content that is longer"));
    ASSERT_TRUE(WriteFileReplacing(path, "new"));
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(CountEntries(m_dir), 1);
}

TEST_F(SafeFile, FailureKeepsOldFile)
{
    const std::string path = m_dir + "/ustawienia.ini";
    ASSERT_TRUE(WriteFileReplacing(path, "old"));
    // A directory in the way of the rename makes the replacement fail at the last step.
    const std::string blocked = m_dir + "/sub";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    EXPECT_FALSE(WriteFileReplacing(blocked, "x"));
    EXPECT_FALSE(WriteFileReplacing(m_dir + "/missing/dir/file", "x"));
    EXPECT_EQ(ReadAll(path), "old");
    // Two entries: the settings file and sub, with nothing left over from either failed write.
    EXPECT_EQ(CountEntries(m_dir), 2);
}
} // namespace
