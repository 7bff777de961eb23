/////////////////////////////////////////////////////////////////////////////
// Name:        tests/unattended/RecordingTest.cpp
// Purpose:     The recording's writer thread: order, day files, failures and
//              what is written once the file takes lines again; through the system
//              call seam: failed writes, syncs and closes, each file's own failure,
//              the folder's sync, and the stop with its rescue file
/////////////////////////////////////////////////////////////////////////////
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unattended/Recording.h"

namespace
{
using namespace std::chrono_literals;

class Folder
{
public:
    Folder()
    {
        char name[] = "/tmp/termowid-recording-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~Folder()
    {
        const std::string command = "chmod -R u+w '" + m_path + "' && rm -rf '" + m_path + "'";
        (void)!std::system(command.c_str());
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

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
             ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0);
             ASSERT_EQ(symlink("/dev/full", f.File("rec/day.txt").c_str()), 0);
         },
         [](const Folder& f) { ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0); }},
        {"folder gone", ENOENT,
         [](const Folder& f) {
             ASSERT_EQ(unlink(f.File("rec/day.txt").c_str()), 0);
             ASSERT_EQ(rmdir(f.File("rec").c_str()), 0);
         },
         [](const Folder& f) { ASSERT_EQ(mkdir(f.File("rec").c_str(), 0755), 0); }},
        {"no permission", EACCES,
         [](const Folder& f) {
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
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
    EXPECT_EQ(Read(path), Line(4) + Line(5) + Line(6));
}

// ----------------------------------------------------------------------------
// failures through the system call seam
// ----------------------------------------------------------------------------

/// The writer's system calls, each counted and each made to fail on demand: `fail*` is the
/// errno of the next failures (0: the real call), `*FailsLeft` how many (negative: all).
struct Faults
{
    std::atomic<int> failWrite{0}, failSync{0}, failClose{0}, failTruncate{0}, failOpen{0};
    std::atomic<int> writeFailsLeft{-1}, syncFailsLeft{-1}, closeFailsLeft{-1};
    /// Writes that still go through before the failures start.
    std::atomic<int> writesBeforeFail{0};
    /// Opens of paths holding one of these texts alone fail (none: every open); guarded by mutex.
    std::vector<std::string> openFailsFor;
    /// A write takes at most this many bytes (0: all it is given).
    std::atomic<std::size_t> writeMax{0};
    std::atomic<int> writes{0}, syncs{0}, folderSyncs{0}, closes{0}, truncates{0};
    std::mutex mutex;
    std::multiset<std::string> opened; ///< paths, guarded by mutex
    std::set<int> folders;             ///< descriptors of folders, guarded by mutex
};
Faults* g_faults = nullptr;

bool Take(std::atomic<int>& error, std::atomic<int>& left)
{
    if (error.load() == 0 || left.load() == 0)
        return false;
    if (left.load() > 0)
        --left;
    errno = error.load();
    return true;
}

int FaultyOpen(const char* path, int flags, mode_t mode)
{
    Faults& f = *g_faults;
    if (f.failOpen.load() != 0)
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        bool fails = f.openFailsFor.empty();
        for (const std::string& part : f.openFailsFor)
            fails = fails || std::strstr(path, part.c_str()) != nullptr;
        if (fails)
        {
            errno = f.failOpen.load();
            return -1;
        }
    }
    const int fd = ::open(path, flags, mode);
    if (fd >= 0)
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.opened.insert(path);
        if (flags & O_DIRECTORY)
            f.folders.insert(fd);
    }
    return fd;
}

ssize_t FaultyWrite(int fd, const void* data, size_t size)
{
    Faults& f = *g_faults;
    ++f.writes;
    if (f.failWrite.load() != 0 && f.writesBeforeFail.load() > 0)
        --f.writesBeforeFail;
    else if (Take(f.failWrite, f.writeFailsLeft))
        return -1;
    const std::size_t most = f.writeMax.load();
    return ::write(fd, data, most != 0 && size > most ? most : size);
}

int FaultySync(int fd)
{
    Faults& f = *g_faults;
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        if (f.folders.count(fd))
        {
            ++f.folderSyncs;
            return ::fdatasync(fd);
        }
    }
    ++f.syncs;
    if (Take(f.failSync, f.syncFailsLeft))
        return -1;
    return ::fdatasync(fd);
}

int FaultyClose(int fd)
{
    Faults& f = *g_faults;
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.folders.erase(fd);
    }
    ++f.closes;
    // Like the kernel: the descriptor is gone even when the close reports an error.
    const int result = ::close(fd);
    if (Take(f.failClose, f.closeFailsLeft))
        return -1;
    return result;
}

int FaultyTruncate(int fd, off_t length)
{
    Faults& f = *g_faults;
    ++f.truncates;
    if (f.failTruncate.load() != 0)
    {
        errno = f.failTruncate.load();
        return -1;
    }
    return ::ftruncate(fd, length);
}

class RecordingSeam : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_faults = &m_faults;
        // Set before any writer starts, put back after every one has ended.
        recordingSystemCalls = {FaultyOpen, FaultyWrite, FaultySync, FaultyClose, FaultyTruncate};
    }
    void TearDown() override
    {
        recordingSystemCalls = RealRecordingSystemCalls();
        g_faults = nullptr;
    }
    static RecordingWriter::Timing Fast()
    {
        RecordingWriter::Timing timing;
        timing.syncDelay = 10ms;
        timing.retryDelay = 30ms;
        timing.stopLimit = 500ms;
        timing.stopRetryDelay = 20ms;
        return timing;
    }
    void RefuseOpens(std::vector<std::string> parts, int error = EACCES)
    {
        {
            std::lock_guard<std::mutex> lock(m_faults.mutex);
            m_faults.openFailsFor = std::move(parts);
        }
        m_faults.failOpen = error;
    }
    int Opened(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_faults.mutex);
        return static_cast<int>(m_faults.opened.count(path));
    }

    Faults m_faults;
    Folder m_folder;
};

TEST_F(RecordingSeam, WriterSleepsWhileAFailureLasts)
{
    RecordingWriter::Timing timing;
    timing.syncDelay = 100ms;
    timing.retryDelay = 60s;
    timing.stopLimit = 0ms;
    RecordingWriter writer(timing);
    const std::string path = m_folder.File("day.txt");
    writer.Append(path, Line(1));
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
    // The next write fails while the first line's sync is still due.
    m_faults.failWrite = ENOSPC;
    writer.Append(path, Line(2));
    ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
    const std::size_t wakeups = writer.Wakeups();
    const int writes = m_faults.writes.load();
    for (int n = 3; n <= 20; ++n)
    {
        writer.Append(path, Line(n));
        std::this_thread::sleep_for(15ms);
    }
    // Past the sync that was due, and lines coming all the while: one wake-up at most (the
    // first line held when none was), and no try before the next retry.
    EXPECT_LE(writer.Wakeups() - wakeups, 2u);
    EXPECT_EQ(m_faults.writes.load(), writes);
    EXPECT_EQ(writer.State(), RecordingState::Failing);
    EXPECT_EQ(writer.LastError(), ENOSPC);
}

// Whatever fails, the file holds each line once and whole once it takes lines again: what
// was written since the last good sync is cut off and written again.
TEST_F(RecordingSeam, AFailedWriteSyncOrCloseLeavesEveryLineOnceInTheFile)
{
    struct Case
    {
        const char* name;
        std::function<void(Faults&)> arm;
        int error;
        bool dayChange; ///< the failure comes when the day's file is changed
    };
    const Case cases[] = {
        {"full disk", [](Faults& f) { f.failWrite = ENOSPC; }, ENOSPC, false},
        {"full disk after half a line",
         [](Faults& f) {
             f.writeMax = 20;
             f.writesBeforeFail = 1;
             f.failWrite = ENOSPC;
         },
         ENOSPC, false},
        {"sync reports EIO", [](Faults& f) { f.failSync = EIO; }, EIO, false},
        {"close reports EIO at the day change", [](Faults& f) { f.failClose = EIO; }, EIO, true},
        {"sync reports EIO at the day change", [](Faults& f) { f.failSync = EIO; }, EIO, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Folder folder;
        m_faults.failWrite = m_faults.failSync = m_faults.failClose = 0;
        m_faults.writeFailsLeft = m_faults.syncFailsLeft = m_faults.closeFailsLeft = -1;
        m_faults.writeMax = 0;
        RecordingWriter::Timing timing = Fast();
        timing.syncDelay = c.dayChange ? 60s : 10ms;
        RecordingWriter writer(timing);
        const std::string day1 = folder.File("day1.txt"), day2 = folder.File("day2.txt");
        std::string expected;
        for (int n = 1; n <= 3; ++n)
        {
            writer.Append(day1, Line(n));
            expected += Line(n);
        }
        ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0 && (c.dayChange || m_faults.syncs.load() > 0); }));
        const int syncs = m_faults.syncs.load();
        for (int n = 4; n <= 6; ++n)
        {
            writer.Append(day1, Line(n));
            expected += Line(n);
        }
        if (!c.dayChange)
            ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0 && m_faults.syncs.load() > syncs; }));
        else
            ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
        c.arm(m_faults);
        if (c.dayChange)
            writer.Append(day2, Line(7));
        else
            for (int n = 7; n <= 9; ++n)
            {
                writer.Append(day1, Line(n));
                expected += Line(n);
            }
        ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
        EXPECT_EQ(writer.LastError(), c.error);
        EXPECT_EQ(writer.FailedPath(), day1);
        m_faults.failWrite = m_faults.failSync = m_faults.failClose = 0;
        ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0 && writer.State() == RecordingState::Writing; }));
        EXPECT_EQ(writer.Stop().held, 0u);
        EXPECT_EQ(Read(day1), expected);
        EXPECT_EQ(Read(day2), c.dayChange ? Line(7) : "");
    }
}

// A line cut short by a full disk, then pushed out by later lines past the hold limit,
// leaves nothing of itself: the next line never starts in the middle of it. Short writes
// that do not fail go on where they stopped.
TEST_F(RecordingSeam, ALineIsWrittenWholeOrNotAtAll)
{
    RecordingWriter::Timing timing = Fast();
    timing.heldMax = 2;
    RecordingWriter writer(timing);
    const std::string path = m_folder.File("day.txt");
    m_faults.writeMax = 7;
    writer.Append(path, Line(1));
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0 && m_faults.syncs.load() > 0; }));
    EXPECT_EQ(Read(path), Line(1));

    m_faults.writeMax = 25;
    m_faults.writesBeforeFail = 1;
    m_faults.failWrite = ENOSPC;
    writer.Append(path, Line(2));
    ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
    for (int n = 3; n <= 5; ++n)
        writer.Append(path, Line(n));
    ASSERT_TRUE(WaitFor([&] { return writer.Dropped() == 2; }));
    m_faults.failWrite = 0;
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0 && writer.State() == RecordingState::Writing; }));
    writer.Stop();
    EXPECT_EQ(Read(path), Line(1) + Line(4) + Line(5));
}

// The events file refuses lines while the day's file takes every record: each has its own
// state, the failing one is named, and an event never closes the day's file.
TEST_F(RecordingSeam, EachFileHasItsOwnFailure)
{
    RecordingWriter::Timing timing = Fast();
    timing.syncDelay = 60s;
    timing.stopLimit = 50ms;
    RecordingWriter writer(timing);
    const std::string day = m_folder.File("day.txt"), events = m_folder.File("events.txt");
    std::string expected;
    for (int n = 1; n <= 50; ++n)
    {
        writer.Append(RecordingChannel::Records, day, Line(n));
        writer.Append(RecordingChannel::Events, events, "event " + std::to_string(n) + "\n");
        expected += Line(n);
    }
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
    EXPECT_EQ(Opened(day), 1) << "one descriptor for the day's file";
    EXPECT_EQ(Opened(events), 1);
    EXPECT_EQ(m_faults.syncs.load(), 0) << "nothing synced before its time";

    // The events go to a folder that takes no file now.
    const std::string refused = m_folder.File("refused-events.txt");
    RefuseOpens({"refused"});
    for (int n = 51; n <= 100; ++n)
    {
        writer.Append(RecordingChannel::Events, refused, "event " + std::to_string(n) + "\n");
        writer.Append(RecordingChannel::Records, day, Line(n));
        expected += Line(n);
    }
    ASSERT_TRUE(WaitFor([&] {
        return writer.State(RecordingChannel::Events) == RecordingState::Failing &&
               writer.Pending(RecordingChannel::Records) == 0;
    })) << "the records are not held by the events";
    EXPECT_EQ(writer.State(RecordingChannel::Records), RecordingState::Writing);
    EXPECT_EQ(writer.State(RecordingChannel::Events), RecordingState::Failing);
    EXPECT_EQ(writer.LastError(RecordingChannel::Events), EACCES);
    EXPECT_EQ(writer.FailedPath(RecordingChannel::Events), refused);
    EXPECT_EQ(writer.LastError(RecordingChannel::Records), 0);
    EXPECT_EQ(writer.Pending(RecordingChannel::Events), 50u);
    EXPECT_EQ(Opened(day), 1);
    EXPECT_EQ(writer.Stop().held, 50u);
    EXPECT_EQ(Read(day), expected);
}

// A new file's folder entry is synced with its first lines (and the folder's own, when the
// writer made the folder); a file that was there needs none.
TEST_F(RecordingSeam, ANewFilesFolderIsSynced)
{
    RecordingWriter writer(Fast());
    writer.Append(m_folder.File("zapisy/day.txt"), Line(1), true);
    ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0 && m_faults.folderSyncs.load() == 2; }));
    EXPECT_EQ(Opened(m_folder.File("zapisy")), 1);
    EXPECT_EQ(Opened(m_folder.Path()), 1);
    writer.Stop();

    RecordingWriter again(Fast());
    again.Append(m_folder.File("zapisy/day.txt"), Line(2), true);
    ASSERT_TRUE(WaitFor([&] { return again.Pending() == 0 && m_faults.syncs.load() >= 2; }));
    again.Stop();
    EXPECT_EQ(m_faults.folderSyncs.load(), 2) << "the file was there";
    EXPECT_EQ(Read(m_folder.File("zapisy/day.txt")), Line(1) + Line(2));
}

// A stop while a file fails tries it for a while; what no file took goes to the first
// rescue place that takes it, whole and in order, or is counted when none does.
TEST_F(RecordingSeam, AStopWhileFailingTriesThenRescuesTheLines)
{
    struct Case
    {
        const char* name;
        int refusingPlaces; ///< rescue places that take no file
        int rescuedTo;      ///< index of the rescue place, -1: none
    };
    const Case cases[] = {
        {"mended during the stop", 0, -1},
        {"to the first place", 0, 0},
        {"to the second place", 1, 1},
        {"nowhere", 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Folder folder;
        ASSERT_EQ(mkdir(folder.File("a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(folder.File("b").c_str(), 0755), 0);
        const std::vector<std::string> places{folder.File("a/rescue.txt"), folder.File("b/rescue.txt")};
        RefuseOpens({}, 0);
        RecordingWriter::Timing timing = Fast();
        timing.retryDelay = 60s;
        RecordingWriter writer(timing);
        writer.Append(folder.File("day1.txt"), Line(1));
        ASSERT_TRUE(WaitFor([&] { return writer.Pending() == 0; }));
        // The next day's file takes no lines; the events file takes its line meanwhile.
        RefuseOpens({"day2"});
        writer.Append(folder.File("day2.txt"), Line(2));
        ASSERT_TRUE(WaitFor([&] { return writer.State() == RecordingState::Failing; }));
        writer.Append(RecordingChannel::Events, folder.File("events.txt"), "event\n");
        writer.Append(folder.File("day2.txt"), Line(3));
        ASSERT_TRUE(WaitFor([&] { return writer.Pending(RecordingChannel::Events) == 0; }));
        const bool mended = std::string(c.name) == "mended during the stop";
        if (c.refusingPlaces > 0)
            RefuseOpens({"day2", c.refusingPlaces == 1 ? "/a/" : "rescue"});
        std::thread mend([&] {
            if (!mended)
                return;
            std::this_thread::sleep_for(100ms);
            RefuseOpens({}, 0);
        });
        const RecordingWriter::StopOutcome outcome = writer.Stop(places);
        mend.join();
        EXPECT_EQ(Read(folder.File("day1.txt")), Line(1));
        EXPECT_EQ(Read(folder.File("events.txt")), "event\n");
        EXPECT_EQ(outcome.held, mended ? 0u : 2u);
        EXPECT_EQ(Read(folder.File("day2.txt")), mended ? Line(2) + Line(3) : "");
        const std::string expectedRescue = c.rescuedTo >= 0 ? places[static_cast<std::size_t>(c.rescuedTo)] : "";
        EXPECT_EQ(outcome.rescuePath, expectedRescue);
        if (!expectedRescue.empty())
        {
            EXPECT_EQ(Read(expectedRescue), Line(2) + Line(3));
        }
    }
}
} // namespace
