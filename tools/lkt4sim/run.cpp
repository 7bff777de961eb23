// Name:        run.cpp
// Purpose:     The simulator's main loop: line, pacing, signals
// ============================================================================

#include "tools/lkt4sim/run.h"

#include "tools/lkt4sim/device.h"
#include "tools/lkt4sim/readings.h"
#include "tools/lkt4sim/serial_line.h"
#include "tools/lkt4sim/transcript.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>

namespace lkt4sim
{

namespace
{

/// How often a closed port is looked at when its opens cannot be watched: POLLHUP stays
/// raised while it is closed, so poll() on the master cannot wait for the open.
constexpr Micros kClosedCheck = 15000;
/// Wake-ups closer together than this are merged: pacing stays within a millisecond while a
/// 115200 bit/s line does not cost one wake-up per byte.
constexpr Micros kMinWait = 1000;
constexpr Micros kMaxWait = kMicrosPerSecond;

volatile sig_atomic_t gs_stop = 0;
int gs_wakePipe[2] = { -1, -1 };

void OnSignal(int)
{
    gs_stop = 1;
    const int saved = errno;
    const char b = 0;
    (void)!write(gs_wakePipe[1], &b, 1);
    errno = saved;
}

bool InstallSignals(std::string& error)
{
    if (pipe2(gs_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return true;
}

Micros Now()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<microseconds>(steady_clock::now() - start).count();
}

std::int64_t LocalCivilNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    CivilTime c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = std::min(tm.tm_sec, 59);
    return ToSeconds(c);
}

void MakeParents(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
}

/// A symlink left by an earlier run is replaced; anything else at PATH is an error.
bool MakeLink(const std::string& link, const std::string& target, std::string& error)
{
    MakeParents(link);
    struct stat st{};
    if (lstat(link.c_str(), &st) == 0)
    {
        if (!S_ISLNK(st.st_mode))
        {
            error = link + " exists and is not a symlink";
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0)
    {
        error = "cannot create link " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RemoveLink(const std::string& link, const std::string& target)
{
    if (link.empty())
        return;
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == target)
        unlink(link.c_str());
}

/// Sleeps until `timeout`, a signal, or `fd` / `eventFd` (when >= 0) become readable.
void Wait(int fd, int eventFd, Micros timeout)
{
    pollfd fds[3] = { { gs_wakePipe[0], POLLIN, 0 } };
    nfds_t n = 1;
    if (fd >= 0)
        fds[n++] = { fd, POLLIN, 0 };
    if (eventFd >= 0)
        fds[n++] = { eventFd, POLLIN, 0 };
    const timespec ts{ static_cast<time_t>(timeout / kMicrosPerSecond),
                       static_cast<long>(timeout % kMicrosPerSecond) * 1000 };
    ppoll(fds, n, &ts, nullptr);
}

} // namespace

int Run(const Options& options)
{
    std::string error;
    if (!InstallSignals(error))
    {
        std::cerr << "lkt4sim: " << error << "\n";
        return 1;
    }

    if (options.exitWithParent)
    {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)  // it was gone before the request took effect
            gs_stop = 1;
    }

    std::unique_ptr<SerialLine> line = options.devicePath.empty()
        ? OpenPtyLine(options.device.rate, error)
        : OpenDeviceLine(options.devicePath, options.device.rate, error);
    if (!line)
    {
        std::cerr << "lkt4sim: " << error << "\n";
        return 1;
    }
    Transcript transcript;
    if (!options.transcript.empty() && !transcript.Open(options.transcript, error))
    {
        std::cerr << "lkt4sim: " << error << "\n";
        return 1;
    }
    if (!options.link.empty() && !MakeLink(options.link, line->Path(), error))
    {
        std::cerr << "lkt4sim: " << error << "\n";
        return 1;
    }

    DeviceConfig config = options.device;
    if (!options.clockGiven)
        config.clock = LocalCivilNow();
    Device device(config, Now());

    // The first line is the contract with whoever started us: the port to open.
    std::cout << line->Path() << std::endl;

    int fd = line->Fd();
    int eventFd = line->EventFd();
    bool open = false;
    Micros firstOpen = -1;    // the first opening since the last plug-in
    bool replugged = options.replugAfter < 0;
    Micros replugDelay = options.replugAfter;
    std::uint64_t replugDraws = Mix64(options.device.seed ^ 0x72706c67ULL);
    char buf[4096];
    std::string backlog;  // output waiting for room on a flow-controlled line

    auto deliver = [&](std::string_view bytes, Micros now) {
        const int rate = line->PeerRate();
        transcript.Bytes(now, rate, "RX", bytes);
        device.SetLine(true, rate, now);
        device.Receive(bytes, now);
        // Whoever reads the transcript can tell the stream's last bytes from the reply's.
        const long ahead = device.TakeStreamAheadOfReply();
        if (ahead >= 0)
            transcript.Note(now, rate, "stream bytes ahead of the reply: " + std::to_string(ahead));
    };
    auto portOpened = [&](Micros now) {
        transcript.Note(now, line->PeerRate(), "port opened");
        open = true;
        if (firstOpen < 0)
            firstOpen = now;
    };
    auto replugDue = [&] {
        return firstOpen >= 0 && !replugged ? firstOpen + replugDelay : std::numeric_limits<Micros>::max();
    };
    // The USB adapter pulled and put back: the program's port hangs up, and a new one
    // appears at the link. False when the new one cannot be made.
    auto replug = [&](Micros now) {
        replugged = options.replugEvery < 0;
        firstOpen = -1;
        if (!replugged)
        {
            replugDraws = Mix64(replugDraws + 1);
            const Micros spread = options.replugEveryMax - options.replugEvery;
            replugDelay = options.replugEvery +
                          (spread > 0 ? static_cast<Micros>(replugDraws % static_cast<std::uint64_t>(spread + 1)) : 0);
        }
        device.Unplug(now);
        backlog.clear();
        open = false;
        transcript.Note(now, 0, "unplugged");
        const std::string path = line->Path();
        line.reset();
        RemoveLink(options.link, path);
        const Micros back = now + options.away;
        while (!gs_stop && (now = Now()) < back)
        {
            transcript.Idle(now);
            Wait(-1, -1, std::min(back - now, kMaxWait));
        }
        if (gs_stop)
            return true;
        line = OpenPtyLine(options.device.rate, error);
        if (!line || (!options.link.empty() && !MakeLink(options.link, line->Path(), error)))
            return false;
        fd = line->Fd();
        eventFd = line->EventFd();
        transcript.Note(Now(), 0, "plugged in: " + line->Path());
        return true;
    };
    auto portClosed = [&](Micros now) {
        device.SetLine(false, 0, now);
        backlog.clear();
        line->DiscardPeerInput();
        transcript.Note(now, 0, "port closed");
        open = false;
    };
    // Whatever the far end wrote is still readable after it closed, and was received.
    auto drainClosed = [&](Micros now) {
        ssize_t n;
        while (!device.HungUp() && (n = read(fd, buf, sizeof buf)) > 0)
            deliver(std::string_view(buf, static_cast<std::size_t>(n)), now);
        portClosed(now);
    };
    // The rate is looked up after the read: the program sets it before it writes, and may
    // have done so a moment after it opened the port. The port is looked at again after
    // each read, since the program may have closed and reopened it since the last look:
    // bytes read then belong to the new session (a reply to the old one would be thrown
    // away with it), unless the port stays closed.
    auto receive = [&](Micros now) {
        ssize_t n;
        while (open && !device.HungUp() && (n = read(fd, buf, sizeof buf)) > 0)
        {
            const std::string_view bytes(buf, static_cast<std::size_t>(n));
            const PeerState peer = line->Peer();
            if (!peer.open)
            {
                deliver(bytes, now);
                drainClosed(now);
                return;
            }
            if (peer.closedSince)
            {
                portClosed(now);
                portOpened(now);
            }
            deliver(bytes, now);
        }
    };

    while (!gs_stop)
    {
        Micros now = Now();
        if (now >= replugDue())
        {
            if (!replug(now))
            {
                std::cerr << "lkt4sim: " << error << "\n";
                return 1;
            }
            continue;
        }
        const PeerState peer = line->Peer();
        if (open && !peer.open)
            drainClosed(now);
        else if (open && peer.closedSince)
            portClosed(now);  // and already reopened: unread input goes to the new session,
                              // as a real logger's late answer would reach a quickly reopened port
        if (!open && peer.open)
            portOpened(now);
        int rate = line->PeerRate();
        if (open)
        {
            device.SetLine(true, rate, now);
            receive(now);
            rate = line->PeerRate();
        }
        if (device.HungUp())
        {
            transcript.Note(now, rate, "hang-up fault: closing the line");
            std::cerr << "lkt4sim: hang-up fault, exiting\n";
            break;
        }
        if (!open)
        {
            // POLLHUP stays raised on a closed port, so the master is no use to wait on.
            transcript.Idle(now);
            const Micros timeout = eventFd >= 0 ? kMaxWait : kClosedCheck;
            Wait(-1, eventFd, std::clamp(replugDue() - now, Micros{ 0 }, timeout));
            continue;
        }

        std::string out = device.Transmit(now);
        if (!backlog.empty())
        {
            backlog += out;
            out.swap(backlog);
            backlog.clear();
        }
        if (!out.empty())
        {
            transcript.Turn("TX");
            const ssize_t written = write(fd, out.data(), out.size());
            const std::size_t done = written > 0 ? static_cast<std::size_t>(written) : 0;
            transcript.Bytes(now, rate, "TX", std::string_view(out.data(), done));
            // Nobody reads and the pty queue is full: a receiver without flow control
            // would overrun the same way.
            if (done < out.size() && device.FlowControlled())
                backlog = out.substr(done);
            else if (done < out.size())
                transcript.Note(now, rate, "overrun: " + std::to_string(out.size() - done) + " bytes lost");
        }

        now = Now();
        transcript.Idle(now);
        Micros wake = device.NextWakeup();
        if (transcript.Pending())
            wake = std::min(wake, now + kMinWait * 25);
        if (!backlog.empty())
            wake = std::min(wake, now + kMinWait);
        wake = std::min(wake, replugDue());
        const Micros timeout = wake <= now ? 0 : std::clamp(wake - now, kMinWait, kMaxWait);
        Wait(fd, eventFd, timeout);
    }

    if (line)  // else stopped while unplugged, the link already gone
    {
        const std::string path = line->Path();
        line.reset();
        RemoveLink(options.link, path);
    }
    return 0;
}

} // namespace lkt4sim
