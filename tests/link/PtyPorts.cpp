/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/PtyPorts.cpp
// Purpose:     Pseudo-terminal "serial ports" in a private porty folder
/////////////////////////////////////////////////////////////////////////////

#include "PtyPorts.h"

#include "link/CComm.h"
#include "link/PortMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// This uses monotonic nanoseconds, so Stopwatch intervals don't jump if the wall clock is set.
int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // anonymous namespace

// ----------------------------------------------------------------------------
// PortyDir
// ----------------------------------------------------------------------------

PortyDir::PortyDir(bool withPortyFolder)
    : m_savedPortMapDir(portMapDir)
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and non-empty. mkdtemp rewrites the XXXXXX in place
    // through pattern.data().
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/termowid-serial-XXXXXX";
    if ( !mkdtemp(pattern.data()) )
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    m_path = pattern;
    if ( withPortyFolder )
        std::filesystem::create_directory(m_path + "/porty");
    // PortDevicePath now resolves COM numbers under this directory until the destructor puts the
    // saved value back.
    portMapDir = m_path;
}

PortyDir::~PortyDir()
{
    // Closing each remaining master hangs up its line before the folder is removed.
    for ( int master : m_masters )
        close(master);
    portMapDir = m_savedPortMapDir;
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string PortyDir::EntryPath(unsigned com) const
{
    return m_path + "/porty/com" + std::to_string(com);
}

void PortyDir::Link(unsigned com, const std::string& target)
{
    std::filesystem::create_symlink(target, EntryPath(com));
}

int PortyDir::AddPty(unsigned com)
{
    // grantpt and unlockpt must succeed before the slave side can be opened. O_NOCTTY keeps the
    // terminal from becoming the process's controlling terminal, and O_CLOEXEC keeps the master
    // out of child processes.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if ( master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 )
    {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return -1;
    }
    m_masters.push_back(master);
    Link(com, ptsname(master));
    return master;
}

std::string PortyDir::SlavePath(int master) const
{
    // ptsname returns a static buffer that the next call overwrites, so it is copied into the
    // returned string at once.
    return ptsname(master);
}

void PortyDir::HangUp(int master)
{
    // The master is dropped from m_masters first so the destructor does not close the descriptor a
    // second time, when its number may already be reused.
    m_masters.erase(std::remove(m_masters.begin(), m_masters.end(), master), m_masters.end());
    close(master);
}

// ----------------------------------------------------------------------------
// timing and the peer's end
// ----------------------------------------------------------------------------

Stopwatch::Stopwatch()
    : m_startNs(MonotonicNs())
{
}

long Stopwatch::ElapsedMs() const
{
    return long((MonotonicNs() - m_startNs) / 1000000);
}

double ThreadCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void PeerWrite(int master, const std::string& bytes)
{
    size_t done = 0;
    while ( done < bytes.size() )
    {
        // write may take only part of the bytes, so the loop resumes from where it stopped. An
        // EINTR failure counts as zero bytes written and is retried.
        const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
        if ( n < 0 && errno != EINTR )
        {
            ADD_FAILURE() << "peer write: " << std::strerror(errno);
            return;
        }
        done += n > 0 ? size_t(n) : 0;
    }
}

std::string PeerReadUntil(int master, char last, int timeoutMs)
{
    std::string got;
    const Stopwatch watch;
    while ( got.empty() || got.back() != last )
    {
        const long left = timeoutMs - watch.ElapsedMs();
        if ( left <= 0 )
            break;
        pollfd pfd = { master, POLLIN, 0 };
        // A poll that times out or is interrupted goes back to the top of the loop, where the
        // deadline is checked again.
        if ( poll(&pfd, 1, int(left)) <= 0 )
            continue;
        char c;
        // Reading one byte at a time means nothing after the awaited character is taken from the
        // line.
        if ( read(master, &c, 1) == 1 )
            got += c;
    }
    return got;
}

bool WaitPortHolds(unsigned count, int timeoutMs)
{
    const Stopwatch watch;
    for ( ;; )
    {
        int waiting = 0;
        // FIONREAD counts the bytes queued unread on the program's open port. If the ioctl fails,
        // the wait simply runs to its timeout, checking every 2 ms.
        if ( ioctl(portHandle, FIONREAD, &waiting) == 0 && unsigned(waiting) >= count )
            return true;
        if ( watch.ElapsedMs() > timeoutMs )
            return false;
        usleep(2000);
    }
}
