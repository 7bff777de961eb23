/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/SimulatedPorts.cpp
// Purpose:     Serial ports for the link tests
/////////////////////////////////////////////////////////////////////////////

#include "tests/support/SimulatedPorts.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
// Maps a termios speed constant to bits per second. Any constant not listed, B0 among them, gives
// 0, and that 0 is what a Probe then carries as its rate.
unsigned SpeedOf(speed_t s)
{
    switch (s)
    {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// For example, dir "/tmp/t" and com 3 give "/tmp/t/porty/com3".
std::string PortPath(const std::string& dir, int com)
{
    return dir + "/porty/com" + std::to_string(com);
}
} // namespace

// The text is taken between the line's first and last double quote, so a quote inside the text,
// sent escaped, cannot end it early. \r, \n and \t become control bytes, \xHH becomes one byte
// from two hex digits, and any other escaped character stands for itself. For example, `RX
// "A\x41\r"` gives "AA\r".
std::string QuotedBytes(const std::string& line)
{
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    std::string out;
    for (size_t i = open + 1; i < close; ++i)
    {
        if (line[i] != '\\')
        {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x')
        {
            // i is moved past the two hex digits, so the loop's ++i lands on the character after
            // them.
            out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += c;
    }
    return out;
}

std::string TranscriptBytes(const std::string& transcript, const char* direction, const std::string& from)
{
    std::istringstream in(transcript);
    std::string out;
    // With an empty from, collecting runs from the start. Otherwise it starts at the first RX line
    // whose bytes begin with from. Because that test runs before the collecting test, the starting
    // line itself is included when direction is "RX".
    bool on = from.empty();
    // Matching " TX \"" or " RX \"" picks only the lines of that direction.
    const std::string tag = std::string(" ") + direction + " \"";
    for (std::string line; std::getline(in, line);)
    {
        if (!on && line.find(" RX \"") != std::string::npos && QuotedBytes(line).rfind(from, 0) == 0)
            on = true;
        if (on && line.find(tag) != std::string::npos)
            out += QuotedBytes(line);
    }
    return out;
}

std::vector<std::vector<std::string>> RecordsIn(const std::string& sent)
{
    std::vector<std::vector<std::string>> records;
    std::string line;
    // A line is kept only if it starts with "N:", holds " T8=" and ends in 'C'; the "N:" test
    // fails first on an empty line, so back() is never reached on one. The line is cleared whether
    // or not it is kept.
    const auto take = [&] {
        if (line.rfind("N:", 0) == 0 && line.find(" T8=") != std::string::npos && line.back() == 'C')
        {
            std::vector<std::string> fields;
            std::istringstream words(line);
            for (std::string word; words >> word;)
                fields.push_back(word);
            records.push_back(fields);
        }
        line.clear();
    };
    for (char c : sent)
    {
        // CR and LF both end a line, so a CRLF leaves an empty line, which take drops. The take
        // after the loop handles bytes after the last line end.
        if (c == '\r' || c == '\n')
            take();
        else
            line += c;
    }
    take();
    return records;
}

int RecordTailsAfterEscapes(const std::string& transcript)
{
    std::istringstream log(transcript);
    int tails = 0;
    bool afterEscape = false;
    for (std::string line; std::getline(log, line);)
    {
        // Each RX line decides afresh: only an RX of exactly "+++" starts watching, and any other
        // RX stops it. While watching, a TX starting with "OK" ends the watch, one starting with
        // "N:" is a whole record and is not counted, and any other TX counts as a tail.
        if (line.find(" RX ") != std::string::npos)
            afterEscape = QuotedBytes(line) == "+++";
        else if (afterEscape && line.find(" TX ") != std::string::npos)
        {
            const std::string bytes = QuotedBytes(line);
            if (bytes.rfind("OK", 0) == 0)
                afterEscape = false;
            else if (bytes.rfind("N:", 0) != 0)
                ++tails;
        }
    }
    return tails;
}

// ----------------------------------------------------------------------------
// SimulatorProcess
// ----------------------------------------------------------------------------

SimulatorProcess::SimulatorProcess(const std::string& dir, int com, const std::vector<std::string>& options)
{
    const std::string link = PortPath(dir, com);
    m_transcript = dir + "/sim-com" + std::to_string(com) + ".log";
    // --exit-with-parent: a test process that dies must not leave a simulator behind.
    std::vector<std::string> args = {LKT4SIM_PATH, "--link", link, "--transcript", m_transcript, "--exit-with-parent"};
    args.insert(args.end(), options.begin(), options.end());
    // The child turns the strings of its copy of args into an argv, sends stdout to /dev/null and
    // execs the simulator. It exits with status 127 if execv returns. The parent goes on below.
    m_pid = fork();
    if (m_pid == 0)
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Ready once the link exists (seconds on a loaded machine).
    m_link = link;
    // Polls the link up to 1000 times, 10 ms apart, which is about ten seconds. The pty path is
    // kept for the destructor. On timeout a non-fatal failure is recorded and m_target stays
    // empty.
    for (int i = 0; i < 1000; ++i)
    {
        char target[4096];
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0)
        {
            m_target.assign(target, static_cast<std::size_t>(n));
            return;
        }
        usleep(10000);
    }
    ADD_FAILURE() << "simulator did not register " << link;
}

SimulatorProcess::~SimulatorProcess()
{
    // SIGTERM, then waitpid, so the child is reaped before the link is checked.
    if (m_pid > 0)
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    // The simulator removes its link when it ends; one that could not must not leave it
    // pointing at a pty number that the next simulator (of any test) may get.
    char target[4096];
    const ssize_t n = readlink(m_link.c_str(), target, sizeof target - 1);
    // The link is removed only while it still points at the pty remembered at start. A link the
    // simulator removed fails readlink, and one remade to another pty is left alone.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_target)
        unlink(m_link.c_str());
}

std::string SimulatorProcess::Transcript() const
{
    std::ifstream in(m_transcript);
    // In one piece: a character at a time costs minutes for big files under ASan.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SimulatorProcess::TailLines(std::size_t bytes) const
{
    // Opening at the end makes tellg give the file's size.
    std::ifstream in(m_transcript, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return {};
    // For example, a size of 100000 and bytes of 65536 give from = 34464, so the last 65536 bytes
    // are read; a size of 1000 gives from = 0, so the whole file is read.
    const std::streamoff from = size > static_cast<std::streamoff>(bytes) ? size - static_cast<std::streamoff>(bytes) : 0;
    in.seekg(from);
    std::string text(static_cast<std::size_t>(size - from), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    // A line cut at the window's start is not whole.
    if (from > 0 && !lines.empty())
        lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> SimulatorProcess::ReceivedLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(Transcript());
    for (std::string line; std::getline(in, line);)
        if (line.find(" RX ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// ----------------------------------------------------------------------------
// SilentPort
// ----------------------------------------------------------------------------

SilentPort::SilentPort(const std::string& dir, int com, bool answerProbes) : m_com(com), m_answerProbes(answerProbes)
{
    // The master is non-blocking. grantpt and unlockpt make the slave side openable, and ptsname
    // names the slave the symlink points to. mkdir's failure when porty already exists is ignored.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(m_master);
    unlockpt(m_master);
    mkdir((dir + "/porty").c_str(), 0755);
    m_link = PortPath(dir, com);
    if (symlink(ptsname(m_master), m_link.c_str()) != 0)
        ADD_FAILURE() << "cannot register COM" << com;
    // The thread starts only once m_master and the link are set, and Watch uses both.
    m_thread = std::thread(&SilentPort::Watch, this);
}

SilentPort::~SilentPort()
{
    // Watch checks m_stop on every pass, and its waits last at most 20 ms, so the join returns
    // soon after.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // The pty's number goes to the next one made, maybe by a test running beside this
    // one: no link may be left pointing at it.
    unlink(m_link.c_str());
    // HangUp may already have closed the master and set it to -1.
    if (m_master >= 0)
        close(m_master);
}

void SilentPort::HangUp()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    unlink(m_link.c_str());
    // Setting -1 after the close keeps the destructor from closing the descriptor again.
    close(m_master);
    m_master = -1;
}

std::vector<SilentPort::Probe> SilentPort::Probes() const
{
    // Returns a copy taken under the lock, because Watch appends on its own thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_probes;
}

std::string SilentPort::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void SilentPort::Watch()
{
    std::string pending;
    while (!m_stop)
    {
        // While held, nothing is read or polled: the pty fills and the program's writes stall.
        if (m_hold)
        {
            usleep(5000);
            continue;
        }
        if (m_babble)
        {
            // 256 bytes go out on each pass, and the 1 ms poll below keeps the passes rapid.
            static const std::string noise(256, 'x');
            (void)!write(m_master, noise.data(), noise.size());
        }
        pollfd p{m_master, POLLIN, 0};
        const int n = poll(&p, 1, m_babble ? 1 : 20);
        // While nobody has the port open the master reports a hang-up: just wait.
        if (n <= 0 || !(p.revents & POLLIN))
        {
            // A poll result without POLLIN (a hang-up) returns at once, so the 10 ms sleep keeps
            // the loop from spinning.
            if (n > 0)
                usleep(10000);
            continue;
        }
        char buffer[256];
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        // pending holds bytes not yet searched for "+++", while m_received keeps everything.
        pending.append(buffer, static_cast<size_t>(got));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.append(buffer, static_cast<size_t>(got));
        }
        size_t at;
        // Each "+++" gives one probe, carrying the output speed set on the pty at the moment it is
        // seen. Erasing through the "+++" keeps it from being counted twice, and the kept
        // remainder lets a "+++" split across two reads still be found.
        while ((at = pending.find("+++")) != std::string::npos)
        {
            termios tio{};
            tcgetattr(m_master, &tio);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_probes.push_back({m_com, SpeedOf(cfgetospeed(&tio)), std::chrono::steady_clock::now()});
            pending.erase(0, at + 3);
            if (m_answerProbes)
                (void)!write(m_master, "OK\r", 3);
        }
    }
}

void SilentPort::Write(const std::string& bytes)
{
    size_t done = 0;
    // Loops over partial writes. EAGAIN from the full non-blocking master waits 1 ms and tries
    // again; any other failure returns with the rest unsent.
    while (done < bytes.size())
    {
        const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (errno == EAGAIN)
            usleep(1000);
        else
            return;
    }
}

// ----------------------------------------------------------------------------
// PortHolder
// ----------------------------------------------------------------------------

PortHolder::PortHolder(const std::string& path)
{
    // The pipe lets the child report whether it got the lock before the constructor returns. If
    // pipe fails, no process is made and m_pid stays -1.
    int ready[2];
    if (pipe(ready) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0)
    {
        // The child opens the port and takes an exclusive non-blocking flock, then answers '1' or
        // '0'. pause keeps the lock held until the child is killed.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        const char answer = held ? '1' : '0';
        (void)!write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    // The parent blocks until the child answers. answer stays '0' if the read gets nothing.
    char answer = '0';
    (void)!read(ready[0], &answer, 1);
    close(ready[0]);
    close(ready[1]);
    if (answer != '1')
        ADD_FAILURE() << "could not hold " << path;
}

PortHolder::~PortHolder()
{
    if (m_pid > 0)
    {
        // SIGKILL ends the paused child; its descriptor closes and the lock goes with it, and
        // waitpid reaps it.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}
