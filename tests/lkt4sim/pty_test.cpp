// Name:        pty_test.cpp
// Purpose:     The lkt4sim executable on a real pseudo-terminal
// ============================================================================

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// The simulator as a child process; the first line of its output names the port.
class SimProcess
{
public:
    ~SimProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    bool Start(const std::vector<std::string>& args)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

        std::vector<std::string> all{ LKT4SIM_EXE, "--exit-with-parent" };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, LKT4SIM_EXE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        m_out = pipeFds[0];
        if (rc != 0)
        {
            m_pid = -1;
            return false;
        }

        // Generous: a loaded CI machine may be slow to start us.
        const auto deadline = Clock::now() + milliseconds(10000);
        char c;
        while (Clock::now() < deadline)
        {
            pollfd p{ m_out, POLLIN, 0 };
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (read(m_out, &c, 1) != 1)
                return false;
            if (c == '\n')
                return !m_path.empty();
            m_path += c;
        }
        return false;
    }

    const std::string& Path() const { return m_path; }

    /// Exit status once the process has ended within `ms`, else -1.
    int WaitExit(int ms)
    {
        const auto deadline = Clock::now() + milliseconds(ms);
        while (Clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        return -1;
    }

    void Signal(int sig) { kill(m_pid, sig); }

    int Stop()
    {
        kill(m_pid, SIGTERM);
        return WaitExit(5000);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_path;
};

/// Opens the port the way the program does: raw, 8N1, at `speed`.
int OpenPort(const std::string& path, speed_t speed)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&tio, speed);
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

void Write(int fd, const std::string& bytes)
{
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

/// Reads until `pattern` has arrived or `ms` are over.
std::string ReadUntil(int fd, const std::string& pattern, int ms)
{
    std::string got;
    const auto deadline = Clock::now() + milliseconds(ms);
    while (Clock::now() < deadline && (pattern.empty() || got.find(pattern) == std::string::npos))
    {
        pollfd p{ fd, POLLIN, 0 };
        if (poll(&p, 1, 10) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

std::string ReadAtLeast(int fd, std::size_t count, int ms)
{
    std::string got;
    const auto deadline = Clock::now() + milliseconds(ms);
    while (Clock::now() < deadline && got.size() < count)
        got += ReadUntil(fd, "", 10);
    return got;
}

std::string ReadFor(int fd, int ms)
{
    return ReadUntil(fd, "", ms);
}

/// Reads until the port hangs up (after it the port reads end of file, EIO on some
/// systems) or `deadline`; what came before is appended to `bytes`. True on the hang-up.
bool ReadUntilHangUp(int fd, Clock::time_point deadline, std::string& bytes)
{
    bool hungUp = false;
    while (!hungUp && Clock::now() < deadline)
    {
        pollfd p{ fd, POLLIN, 0 };
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            bytes.append(buf, static_cast<std::size_t>(n));
        hungUp = (p.revents & POLLHUP) != 0 && n <= 0;
    }
    return hungUp;
}

/// A fresh folder, removed with everything in it at the end of the test.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/lkt4sim-test-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

bool Exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;  // a dangling link counts
}

std::string LinkTarget(const std::string& link)
{
    char buf[512];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// ============================================================================

TEST(SimulatorPty, ForeignRateGetsNoiseRightRateGetsOk)
{
    const TempDir dir;
    const std::string transcript = dir / "transcript.txt";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({ "--rate", "9600", "--transcript", transcript }));

    int fd = OpenPort(sim.Path(), B1200);
    ASSERT_GE(fd, 0);
    Write(fd, "+++");
    const std::string noise = ReadAtLeast(fd, 3, 3000);
    close(fd);
    ASSERT_FALSE(noise.empty()) << "a UART at the wrong rate still puts bits on the line";
    EXPECT_EQ(noise.find("OK"), std::string::npos);
    for (char c : noise)
        EXPECT_NE(static_cast<unsigned char>(c) & 0x80, 0);

    // As the program's search does, the next probe comes a little after the close: the
    // simulator flushes the line once it has seen the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    fd = OpenPort(sim.Path(), B9600);
    ASSERT_GE(fd, 0);
    Write(fd, "+++");
    EXPECT_EQ(ReadUntil(fd, "\r", 2000), "OK\r");
    close(fd);
    EXPECT_EQ(sim.Stop(), 0);

    // Every byte is logged with the rate the port was set to.
    std::ifstream in(transcript);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("  1200 RX \"+++\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("  1200 TX \"\\x"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("  9600 RX \"+++\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("  9600 TX \"OK\\r\""), std::string::npos) << text.str();
}

TEST(SimulatorPty, ReopenedPortGetsNoStaleRecord)
{
    const TempDir dir;
    const std::string link = dir / "porty/com3";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({ "--period", "0.5", "--link", link }));
    EXPECT_EQ(LinkTarget(link), sim.Path());

    int fd = OpenPort(link, B115200);
    ASSERT_GE(fd, 0);
    const std::string first = ReadUntil(fd, "\r\n", 3000);
    EXPECT_EQ(first.substr(0, 4), "N:1 ") << first;
    // Leave record 2 unread in the port, and records due while it is closed.
    std::this_thread::sleep_for(milliseconds(700));
    close(fd);
    std::this_thread::sleep_for(milliseconds(1200));

    // What the program's search does: open at 1200 just to see the port exists, close,
    // open at the probe rate and probe at once.
    fd = OpenPort(link, B1200);
    ASSERT_GE(fd, 0);
    close(fd);
    fd = OpenPort(link, B115200);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadFor(fd, 150), "") << "nothing stale, and no record before a whole period";
    Write(fd, "+++");
    EXPECT_EQ(ReadUntil(fd, "\r", 2000), "OK\r");
    close(fd);

    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_FALSE(Exists(link)) << "link removed on SIGTERM";
}

TEST(SimulatorPty, QuickCloseAndReopenCutsTheRecordInFlight)
{
    // At 1200 bit/s a record takes most of a second. A close followed at once by an open, as
    // the program's receive thread does after the search, must still end it. The simulator
    // is stopped meanwhile, so it cannot see the port closed: it must learn it afterwards.
    SimProcess sim;
    ASSERT_TRUE(sim.Start({ "--rate", "1200", "--period", "0.6" }));
    int fd = OpenPort(sim.Path(), B1200);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ReadAtLeast(fd, 5, 3000).substr(0, 2), "N:");

    sim.Signal(SIGSTOP);
    close(fd);
    fd = OpenPort(sim.Path(), B1200);
    tcflush(fd, TCIFLUSH);  // as the program does on open
    sim.Signal(SIGCONT);
    ASSERT_GE(fd, 0);
    const std::string got = ReadFor(fd, 400);
    EXPECT_LE(got.size(), 1u) << "at most the byte that was on the wire: " << got;
    close(fd);
}

TEST(SimulatorPty, HangupFaultClosesTheLineAndExits)
{
    const TempDir dir;
    const std::string link = dir / "com1";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({ "--hangup-after", "1", "--link", link }));
    const int fd = OpenPort(sim.Path(), B115200);
    ASSERT_GE(fd, 0);
    Write(fd, "+++");
    ASSERT_EQ(ReadUntil(fd, "\r", 2000), "OK\r");

    Write(fd, "ATS500>\r");
    EXPECT_EQ(sim.WaitExit(5000), 0);
    EXPECT_FALSE(Exists(link));
    pollfd p{ fd, POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_NE(p.revents & POLLHUP, 0) << "the far end sees the line go down";
    close(fd);
}

TEST(SimulatorPty, ReplugHangsUpThePortAndBringsANewOneToTheLink)
{
    const TempDir dir;
    const std::string link = dir / "com1";
    const std::string transcript = dir / "transcript.txt";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({ "--period", "0.2", "--link", link, "--replug-after", "1", "--away", "0.5",
                            "--transcript", transcript }));
    const std::string oldPath = sim.Path();
    int fd = OpenPort(link, B115200);
    ASSERT_GE(fd, 0);

    // Records until the hang-up.
    std::string before;
    const auto deadline = Clock::now() + milliseconds(5000);
    ASSERT_TRUE(ReadUntilHangUp(fd, deadline, before));
    const std::size_t last = before.rfind("N:");
    ASSERT_NE(last, std::string::npos) << "records before the unplug";
    const unsigned long lastNumber = std::strtoul(before.c_str() + last + 2, nullptr, 10);

    // Still holding the old port, so the new one cannot take its name.
    std::string newPath;
    while (Clock::now() < deadline + milliseconds(5000) && (newPath.empty() || newPath == oldPath))
    {
        std::this_thread::sleep_for(milliseconds(20));
        newPath = LinkTarget(link);
    }
    close(fd);
    ASSERT_NE(newPath, oldPath);
    ASSERT_FALSE(newPath.empty());

    fd = OpenPort(link, B115200);
    ASSERT_GE(fd, 0);
    const std::string record = ReadUntil(fd, "\r\n", 3000);
    ASSERT_EQ(record.substr(0, 2), "N:") << record;
    EXPECT_GT(std::strtoul(record.c_str() + 2, nullptr, 10), lastNumber) << "the counter goes on";
    close(fd);
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_FALSE(Exists(link));

    std::ifstream in(transcript);
    std::stringstream text;
    text << in.rdbuf();
    const std::size_t unplugged = text.str().find("-- unplugged");
    EXPECT_NE(unplugged, std::string::npos) << text.str();
    EXPECT_GT(text.str().find("-- plugged in: " + newPath), unplugged) << text.str();
}

TEST(SimulatorPty, ReplugEveryComesBackAndGoesAgainAfterEachOpening)
{
    const TempDir dir;
    const std::string link = dir / "com1";
    const std::string transcript = dir / "transcript.txt";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({ "--period", "0.1", "--link", link, "--replug-after", "0.5", "--away", "0.3",
                            "--replug-every", "0.4,0.8", "--transcript", transcript }));
    // Three times: open the port, read until it hangs up, wait for the new one.
    std::string path = sim.Path();
    for (int round = 0; round < 3; ++round)
    {
        const int fd = OpenPort(link, B115200);
        ASSERT_GE(fd, 0) << "round " << round;
        std::string bytes;
        const auto deadline = Clock::now() + milliseconds(4000);
        const bool hungUp = ReadUntilHangUp(fd, deadline, bytes);
        EXPECT_NE(bytes.find("N:"), std::string::npos) << "round " << round << ": a record before the hang-up";
        ASSERT_TRUE(hungUp) << "round " << round;
        std::string next;
        while (Clock::now() < deadline + milliseconds(3000) && (next.empty() || next == path))
        {
            std::this_thread::sleep_for(milliseconds(20));
            next = LinkTarget(link);
        }
        close(fd);
        ASSERT_NE(next, path) << "round " << round;
        path = next;
    }
    EXPECT_EQ(sim.Stop(), 0);

    std::ifstream in(transcript);
    std::stringstream text;
    text << in.rdbuf();
    std::size_t unplugs = 0;
    for (std::size_t at = 0; (at = text.str().find("-- unplugged", at)) != std::string::npos; ++at)
        ++unplugs;
    EXPECT_GE(unplugs, 3u) << text.str();
}

} // namespace
