// Name:        serial_line.cpp
// Purpose:     The simulator's end of the line: a pty master or a real serial device
// ============================================================================

#include "tools/lkt4sim/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lkt4sim
{

namespace
{

struct RateCode
{
    int rate;
    speed_t code;
};

const RateCode kRateCodes[] = {
    { 1200, B1200 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 },
    { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 },
};

speed_t CodeOf(int rate)
{
    for (const RateCode& rc : kRateCodes)
        if (rc.rate == rate)
            return rc.code;
    return B0;
}

int RateOf(speed_t code)
{
    for (const RateCode& rc : kRateCodes)
        if (rc.code == code)
            return rc.rate;
    return 0;
}

void MakeRaw(termios& tio, int rate)
{
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, CodeOf(rate));
    cfsetospeed(&tio, CodeOf(rate));
}

std::string Failure(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// ----------------------------------------------------------------------------
// PtyLine
// ----------------------------------------------------------------------------

class PtyLine : public SerialLine
{
public:
    explicit PtyLine(int master) : m_master(master) {}
    ~PtyLine() override
    {
        if (m_watch >= 0)
            close(m_watch);
        close(m_master);
    }

    bool Init(int rate, std::string& error)
    {
        if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        {
            error = Failure("cannot unlock", "pty");
            return false;
        }
        char name[128];
        if (ptsname_r(m_master, name, sizeof name) != 0)
        {
            error = Failure("no name for", "pty");
            return false;
        }
        m_path = name;

        // Termios ioctls on a master act on the slave's settings. A fresh slave echoes and
        // runs at 38400; start it raw at our own rate, so that a tool which opens the port
        // without setting it talks to us at once and never feeds our replies back to us.
        termios tio{};
        if (tcgetattr(m_master, &tio) == 0)
        {
            MakeRaw(tio, rate);
            tcsetattr(m_master, TCSANOW, &tio);
        }

        // A slave that was never opened does not report POLLHUP on the master; one open and
        // close puts it into the "nobody holds the port" state that Peer() relies on.
        const int slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0)
        {
            error = Failure("cannot open", m_path);
            return false;
        }
        close(slave);

        // POLLHUP tells whether the port is open now, but a close followed at once by an
        // open slips between two looks. Every open and close of the slave's inode is queued
        // here, whichever path (a link too) was used.
        m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watch >= 0
            && inotify_add_watch(m_watch, m_path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        {
            close(m_watch);
            m_watch = -1;
        }
        return true;
    }

    const std::string& Path() const override { return m_path; }
    int Fd() const override { return m_master; }

    PeerState Peer() override
    {
        PeerState state;
        TakeCloseEvents();
        state.open = SlaveHeld();
        // inotify merges an event into an identical one still unread, so two opens (or two
        // closes) close together count as one. The count is only a hint between looks;
        // what the master reports now puts it right.
        if (state.open && m_openCount == 0)
            m_openCount = 1;
        else if (!state.open && m_openCount > 0)
        {
            m_openCount = 0;
            m_closedPending = true;
        }
        state.closedSince = m_closedPending;
        m_closedPending = false;
        return state;
    }

    int EventFd() const override { return m_watch; }

    int PeerRate() override
    {
        // tcgetattr on the master returns the slave's termios: the rate the program chose.
        termios tio{};
        if (tcgetattr(m_master, &tio) != 0)
            return 0;
        return RateOf(cfgetospeed(&tio));
    }

    void DiscardPeerInput() override
    {
        // Bytes written to the master stay queued at the slave across a close and reopen,
        // and tcflush on the master does not reach them. A UART's receiver forgets them, so
        // flush them from the slave's side; the slave is held only for these two calls.
        // Our own open and close are counted like anyone's; reading the queue first keeps
        // our open from merging into the program's unread one.
        TakeCloseEvents();
        const int slave = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0)
            return;  // e.g. EBUSY: the program left TIOCEXCL set and we are not root
        tcflush(slave, TCIFLUSH);
        close(slave);
    }

private:
    /// While no descriptor of the slave is open the master reports POLLHUP, whatever events
    /// were asked for; the flag goes away as soon as someone opens the slave.
    bool SlaveHeld() const
    {
        pollfd p{ m_master, POLLIN, 0 };
        return poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
    }

    /// Follows the opens and closes of the slave; a close that leaves no descriptor open is
    /// a close of the port, however soon an open follows it.
    void TakeCloseEvents()
    {
        if (m_watch < 0)
            return;
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = read(m_watch, buf, sizeof buf)) > 0)
        {
            for (char* p = buf; p < buf + n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->mask & IN_OPEN)
                    ++m_openCount;
                if ((e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && m_openCount > 0 && --m_openCount == 0)
                    m_closedPending = true;
                if (e->mask & IN_Q_OVERFLOW)
                {
                    // Lost track: assume the worst, and start counting afresh.
                    m_openCount = SlaveHeld() ? 1 : 0;
                    m_closedPending = true;
                }
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

    int m_master;
    int m_watch = -1;
    int m_openCount = 0;        ///< descriptors of the slave open, by the watch
    bool m_closedPending = false;
    std::string m_path;
};

// ----------------------------------------------------------------------------
// DeviceLine
// ----------------------------------------------------------------------------

class DeviceLine : public SerialLine
{
public:
    DeviceLine(int fd, std::string path, int rate) : m_fd(fd), m_path(std::move(path)), m_rate(rate) {}
    ~DeviceLine() override { close(m_fd); }

    const std::string& Path() const override { return m_path; }
    int Fd() const override { return m_fd; }
    PeerState Peer() override { return PeerState{}; }
    int PeerRate() override { return m_rate; }

private:
    int m_fd;
    std::string m_path;
    int m_rate;
};

} // namespace

std::unique_ptr<SerialLine> OpenPtyLine(int rate, std::string& error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
    {
        error = Failure("cannot open", "/dev/ptmx");
        return nullptr;
    }
    auto line = std::make_unique<PtyLine>(master);
    if (!line->Init(rate, error))
        return nullptr;
    return line;
}

std::unique_ptr<SerialLine> OpenDeviceLine(const std::string& path, int rate, std::string& error)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = Failure("cannot open", path);
        return nullptr;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
    {
        error = Failure("not a serial port:", path);
        close(fd);
        return nullptr;
    }
    MakeRaw(tio, rate);
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
    {
        error = Failure("cannot configure", path);
        close(fd);
        return nullptr;
    }
    tcflush(fd, TCIOFLUSH);
    return std::make_unique<DeviceLine>(fd, path, rate);
}

} // namespace lkt4sim
