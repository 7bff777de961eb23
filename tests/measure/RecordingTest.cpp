/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/RecordingTest.cpp
// Purpose:     The recording's writer thread: order, day files, failures and
//              what is written once the file takes lines again
/////////////////////////////////////////////////////////////////////////////
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "measure/Recording.h"

namespace
{
using namespace std::chrono_literals;

// Owns a fresh directory made by mkdtemp under /tmp for one test or table case and deletes it with
// everything in it when destroyed, so each run starts from an empty folder.
class Folder
{
public:
    Folder()
    {
        // The name is a writable array because mkdtemp replaces the six X characters in place;
        // m_path copies the result before the array goes out of scope.
        char name[] = "/tmp/termowid-recording-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~Folder()
    {
        // Write permission is restored first because a case may leave a subfolder at mode 0555,
        // where rm could not delete entries; the command's result is discarded, so a failed
        // cleanup never fails a test.
        const std::string command = "chmod -R u+w '" + m_path + "' && rm -rf '" + m_path + "'";
        (void)!std::system(command.c_str());
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Reads the whole file in binary mode so CR LF endings compare byte for byte; a file that cannot
// be opened reads as an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Line(int n)
{
    return "N:" + std::to_string(n) + ";Time:12:00:00;T1=20.0C;T2=;T3=;T4=;T5=;T6=;T7=;T8=21.5C;\r\n";
}

// Polls pred every 5 ms and returns true as soon as it holds; once the limit (3 s unless given)
// has passed with pred still false it returns false, leaving the caller's EXPECT or ASSERT to
// report it.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 3000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// tm_year counts from 1900 and tm_mon from 0, so these fields are 5 January 2026, and the name
// carries the day as YYYY-MM-DD.
TEST(RecordingFile, IsNamedByTheDay)
{
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 5;
    EXPECT_EQ(RecordingFileName(day), "termowid_2026-01-05.txt");
}

TEST(RecordingWriter, WritesEveryLineInOrderIntoItsDaysFile)
{
    Folder folder;
    std::string first, second;
    {
        RecordingWriter writer;
        for (int n = 1; n <= 500; ++n)
        {
            // The day changes after line 300: the rest goes to the next day's file.
            const bool nextDay = n > 300;
            (nextDay ? second : first) += Line(n);
            writer.Append(folder.File(nextDay ? "day2.txt" : "day1.txt"), Line(n));
        }
        // Pending() reaching 0 while the writer still runs shows that lines are written as they
        // come, not only at the stop.
        EXPECT_TRUE(WaitFor([&] { return writer.Pending() == 0; })) << "written without a stop";
        EXPECT_EQ(writer.State(), RecordingState::Writing);
        writer.Append(folder.File("day2.txt"), Line(501));
        second += Line(501);
    } // the destructor stops the writer with everything written
    EXPECT_EQ(Read(folder.File("day1.txt")), first);
    EXPECT_EQ(Read(folder.File("day2.txt")), second);
}

TEST(RecordingWriter, MakesOnlyTheFolderItIsAllowedTo)
{
    Folder folder;
    RecordingWriter writer;
    writer.Append(folder.File("zapisy/a.txt"), Line(1), true);
    writer.Append(folder.File("gone/a.txt"), Line(2), false);
    ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
    EXPECT_EQ(writer.LastError(), ENOENT);
    EXPECT_EQ(Read(folder.File("zapisy/a.txt")), Line(1));
}

// The file refuses lines for a while; what came meanwhile is written in order once it takes
// them again, and the table of causes covers a full disk, a folder that went away and
// one that takes no new file.
TEST(RecordingWriter, HoldsLinesWhileTheFileFailsAndWritesThemInOrderAfter)
{
    struct Case
    {
        const char* name;
        int error;
        std::function<void(const Folder&)> breakIt;
        std::function<void(const Folder&)> mendIt;
    };
    const Case cases[] = {
        {"full disk", ENOSPC,
         [](const Folder& f) {
             // Writes to /dev/full fail with ENOSPC, so a symlink to it in place of the day file
             // imitates a full disk; unlinking the symlink lets the writer make a regular file
             // again.
             ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0);
             ASSERT_EQ(symlink("/dev/full", f.File("rec/day.txt").c_str()), 0);
         },
         [](const Folder& f) { ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0); }},
        {"folder gone", ENOENT,
         [](const Folder& f) {
             // rmdir takes only an empty folder, so the file goes first; with the folder gone,
             // opening the path fails with ENOENT.
             ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0);
             ASSERT_EQ(rmdir(f.File("rec").c_str()), 0);
         },
         [](const Folder& f) { ASSERT_EQ(mkdir(f.File("rec").c_str(), 0755), 0); }},
        {"no permission", EACCES,
         [](const Folder& f) {
             // With the folder at 0555 no new file can be made in it, so opening for write fails
             // with EACCES.
             ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0);
             ASSERT_EQ(chmod(f.File("rec").c_str(), 0555), 0);
         },
         [](const Folder& f) { ASSERT_EQ(chmod(f.File("rec").c_str(), 0755), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Root writes into any folder, whatever its mode says.
        if (c.error == EACCES && geteuid() == 0)
            continue;
        Folder folder;
        ASSERT_EQ(mkdir(folder.File("rec").c_str(), 0755), 0);
        RecordingWriter::Timing timing;
        timing.retryDelay = 100ms;
        RecordingWriter writer(timing);
        const std::string path = folder.File("rec/day.txt");
        std::string expected;
        writer.Append(path, Line(1));
        ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
        c.breakIt(folder);
        expected.clear(); // the first line went with the file that was taken away
        for (int n = 2; n <= 40; ++n)
        {
            writer.Append(path, Line(n));
            expected += Line(n);
            if (n == 10)
            {
                ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
                EXPECT_EQ(writer.LastError(), c.error);
            }
        }
        EXPECT_GT(writer.Pending(), 0u);
        c.mendIt(folder);
        // After the mend a retry writes every held line, 2 to 40 in order, and the writer returns
        // to Writing with LastError back at 0.
        ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
        EXPECT_EQ(writer.State(), RecordingState::Writing);
        EXPECT_EQ(writer.LastError(), 0);
        EXPECT_EQ(Read(path), expected);
    }
}

TEST(RecordingWriter, HoldsAtMostItsLimitDroppingTheOldest)
{
    Folder folder;
    RecordingWriter::Timing timing;
    timing.retryDelay = 50ms;
    timing.heldMax = 3;
    RecordingWriter writer(timing);
    const std::string path = folder.File("day.txt");
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    writer.Append(path, Line(1));
    ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
    for (int n = 2; n <= 6; ++n)
        writer.Append(path, Line(n));
    ASSERT_TRUE(WaitFor([&] { return writer.Dropped() == 3; }));
    // Removing the symlink lets the next retry create a regular file and write the held lines.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
    EXPECT_EQ(Read(path), Line(4) + Line(5) + Line(6));
}
} // namespace
