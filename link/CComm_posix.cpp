/////////////////////////////////////////////////////////////////////////////
// Name:        link/CComm_posix.cpp
// Purpose:     CComm on POSIX terminals (termios), tuned for Linux
/////////////////////////////////////////////////////////////////////////////

#include "link/CComm.h"
#include "link/PortMap.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

int portHandle = -1;
void (*portOpenHook)(uint8_t port) = nullptr;

namespace
{

// A write gives up when the driver has taken no byte for this long: output
// held by flow control or a peer that never reads must not hang the caller.
constexpr uint32_t WRITE_STALL_MS = 3000;

// Largest window SendAndWait looks at before it gives up.
constexpr size_t REPLY_WINDOW = 256;

constexpr short LINE_GONE = POLLHUP | POLLERR | POLLNVAL;

// ----------------------------------------------------------------------------
// clock and sleeping
// ----------------------------------------------------------------------------

// Millisecond clock that no clock change moves. Only differences are used,
// taken in unsigned 32-bit arithmetic, so its wrap does no harm.
uint32_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

int ToPollTimeout(uint32_t ms)
{
    return ms > uint32_t(INT_MAX) ? INT_MAX : int(ms);
}

void SleepUntil(uint32_t start, uint32_t durationMs)
{
    for ( ;; )
    {
        const uint32_t elapsed = NowMs() - start;
        if ( elapsed >= durationMs )
            return;
        poll(nullptr, 0, ToPollTimeout(durationMs - elapsed));
    }
}

// poll() on the port for one wait; 0 when the time ran out or a signal came
// (callers look at their clock again), else the reported events.
short PollPort(short events, uint32_t waitMs)
{
    pollfd pfd = { portHandle, events, 0 };
    if ( poll(&pfd, 1, ToPollTimeout(waitMs)) <= 0 )
        return 0;
    return pfd.revents;
}

// Non-blocking read: > 0 bytes read, 0 nothing waiting, -1 the line failed
// (closed port, device gone, pty peer gone).
ssize_t ReadSome(uint8_t* buffer, size_t len)
{
    const ssize_t n = read(portHandle, buffer, len);
    if ( n >= 0 )
        return n;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

// Deadline shared by the reads that last a set time. It sleeps on the
// descriptor between reads; when the line can deliver nothing more it sleeps
// out the rest, so callers keep their duration and never spin.
class InputDeadline
{
public:
    explicit InputDeadline(uint32_t timeoutMs)
        : m_start(NowMs()), m_timeout(timeoutMs)
    {
    }

    // Called with the result of the last read (ReadSome, 0 before the
    // first); true when another read should be tried before the deadline.
    bool Next(ssize_t lastRead)
    {
        // A hung-up tty keeps reporting itself readable and reads return 0.
        if ( lastRead < 0 || (lastRead == 0 && m_lineGone) )
        {
            SleepUntil(m_start, m_timeout);
            return false;
        }

        for ( ;; )
        {
            const uint32_t elapsed = NowMs() - m_start;
            if ( elapsed >= m_timeout )
                return false;

            const short revents = PollPort(POLLIN, m_timeout - elapsed);
            m_lineGone = (revents & LINE_GONE) != 0;
            if ( revents & (POLLIN | LINE_GONE) )
                return true;
        }
    }

private:
    const uint32_t m_start;
    const uint32_t m_timeout;
    bool m_lineGone = false;
};

// Takes a pending wake-up off an eventfd.
void ClearWakeFd(int wakeFd)
{
    uint64_t count;
    while ( read(wakeFd, &count, sizeof count) > 0 )
        ;
}

// With a wake-up descriptor the wait for room also ends on a cancel.
bool WriteAll(const uint8_t* data, size_t len, int wakeFd = -1,
              const std::atomic<bool>* cancel = nullptr)
{
    if ( portHandle < 0 )
        return false;

    size_t done = 0;
    uint32_t lastProgress = NowMs();
    while ( done < len )
    {
        const ssize_t n = write(portHandle, data + done, len - done);
        if ( n > 0 )
        {
            done += size_t(n);
            lastProgress = NowMs();
            continue;
        }
        if ( n < 0 && errno == EINTR )
            continue;
        if ( n < 0 && errno != EAGAIN && errno != EWOULDBLOCK )
            return false;

        // The driver's buffer is full: sleep until it has room again.
        const uint32_t stalled = NowMs() - lastProgress;
        if ( stalled >= WRITE_STALL_MS )
            return false;
        if ( cancel && cancel->load() )
            return false;
        pollfd fds[2] = { { portHandle, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
        if ( poll(fds, wakeFd >= 0 ? 2 : 1, ToPollTimeout(WRITE_STALL_MS - stalled)) <= 0 )
            continue;
        if ( fds[0].revents & LINE_GONE )
            return false;
        if ( wakeFd >= 0 && (fds[1].revents & POLLIN) )
        {
            if ( cancel && cancel->load() )
                return false;
            ClearWakeFd(wakeFd);
        }
    }
    return true;
}

// ----------------------------------------------------------------------------
// line settings
// ----------------------------------------------------------------------------

struct RateSetting
{
    uint32_t baudRate;
    speed_t speed;
};

const RateSetting rateSettings[] = {
    { 50, B50 },           { 75, B75 },           { 110, B110 },
    { 134, B134 },         { 150, B150 },         { 200, B200 },
    { 300, B300 },         { 600, B600 },         { 1200, B1200 },
    { 1800, B1800 },       { 2400, B2400 },       { 4800, B4800 },
    { 9600, B9600 },       { 19200, B19200 },     { 38400, B38400 },
    { 57600, B57600 },     { 115200, B115200 },   { 230400, B230400 },
#ifdef __linux__
    { 460800, B460800 },   { 500000, B500000 },   { 576000, B576000 },
    { 921600, B921600 },   { 1000000, B1000000 }, { 1152000, B1152000 },
    { 1500000, B1500000 }, { 2000000, B2000000 }, { 2500000, B2500000 },
    { 3000000, B3000000 }, { 3500000, B3500000 }, { 4000000, B4000000 },
#endif
};

bool FindSpeed(uint32_t baudRate, speed_t& speed)
{
    for ( const RateSetting& setting : rateSettings )
    {
        if ( setting.baudRate == baudRate )
        {
            speed = setting.speed;
            return true;
        }
    }
    return false;
}

// Changes the fields of a raw line that the arguments decide; false for a
// value the line cannot take. Arguments use the Windows numbering.
bool ComposeLine(termios& tio, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                 uint8_t stopBits, uint8_t flowControl)
{
    speed_t speed;
    if ( !FindSpeed(baudRate, speed) )
        return false;

    // cfmakeraw clears IXON; an unknown selector must keep the driver's handshake.
    const tcflag_t driverSoftFlow = tio.c_iflag & (IXON | IXOFF);
    const tcflag_t driverHardFlow = tio.c_cflag & CRTSCTS;

    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    tio.c_cflag &= ~CSIZE;
    switch ( dataBits )
    {
        case 5: tio.c_cflag |= CS5; break;
        case 6: tio.c_cflag |= CS6; break;
        case 7: tio.c_cflag |= CS7; break;
        case 8: tio.c_cflag |= CS8; break;
        default: return false;
    }

#ifdef CMSPAR
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
#else
    tio.c_cflag &= ~(PARENB | PARODD);
#endif
    switch ( parity )
    {
        case 0: break;
        case 1: tio.c_cflag |= PARENB | PARODD; break;
        case 2: tio.c_cflag |= PARENB; break;
#ifdef CMSPAR
        // Stick parity: PARODD chooses mark.
        case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 4: tio.c_cflag |= PARENB | CMSPAR; break;
#endif
        default: return false;
    }
    if ( parity != 0 )
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~INPCK;

    switch ( stopBits )
    {
        case 0: tio.c_cflag &= ~CSTOPB; break;
        // termios has no one and a half stop bits; two is the nearest.
        case 1:
        case 2: tio.c_cflag |= CSTOPB; break;
        default: return false;
    }

    tio.c_iflag &= ~(IXON | IXOFF);
    tio.c_cflag &= ~CRTSCTS;
    switch ( flowControl )
    {
        case FLOW_NONE: break;
        case FLOW_HARDWARE: tio.c_cflag |= CRTSCTS; break;
        case FLOW_XONXOFF: tio.c_iflag |= IXON | IXOFF; break;
        default:
            tio.c_iflag |= driverSoftFlow;
            tio.c_cflag |= driverHardFlow;
            break;
    }

    return cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0;
}

// Pseudo-terminals and some adapters have no modem lines and refuse their
// ioctls with ENOTTY or EINVAL; that is no reason to refuse the port.
bool ModemLineRefusal(int err)
{
    return err == ENOTTY || err == EINVAL;
}

// Makes the port ours alone; false when someone else has it.
bool ClaimPort(int fd)
{
    // Another program or a second copy of this one may hold the port. The
    // advisory lock is what cooperating tools (picocom, libserialport) take,
    // and unlike TIOCEXCL it also holds against root.
    if ( flock(fd, LOCK_EX | LOCK_NB) != 0 )
        return false;

    // Root gets through TIOCEXCL, so look whether a tool that doesn't lock
    // holds the port exclusively; older kernels can't tell (EINVAL/ENOTTY).
    int exclusive = 0;
    if ( ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive )
        return false;

    // Keep out non-root programs that don't lock. Kernels that lack it say
    // EINVAL or ENOTTY, and the lock above still stands.
    return ioctl(fd, TIOCEXCL) == 0 || errno == EINVAL || errno == ENOTTY;
}

// Gives back what ClaimPort took. The exclusive flag belongs to the tty, not
// to our descriptor: it outlives the close while anyone else holds the tty
// (a pty's master, a non-exclusive opener) and would keep every later open out.
void ReleaseAndClose(int fd)
{
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    close(fd);
}

bool SetLine(int fd, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
             uint8_t stopBits, uint8_t flowControl)
{
    termios tio;
    if ( tcgetattr(fd, &tio) != 0 )
        return false;
    if ( !ComposeLine(tio, baudRate, dataBits, parity, stopBits, flowControl) )
        return false;
    if ( tcsetattr(fd, TCSANOW, &tio) != 0 )
        return false;

    // The logger expects DTR off. The driver raised it at open; nothing can
    // prevent that, only take it down again now.
    const int dtr = TIOCM_DTR;
    return ioctl(fd, TIOCMBIC, &dtr) == 0 || ModemLineRefusal(errno);
}

} // anonymous namespace

// ----------------------------------------------------------------------------
// CComm
// ----------------------------------------------------------------------------

bool CComm::OpenPort(uint8_t port, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                     uint8_t stopBits, uint8_t flowControl, int* osError)
{
    if ( portOpenHook )
        portOpenHook(port);
    int scratch;
    int& error = osError ? *osError : scratch;
    error = ENODEV;
    if ( port == 0 )
        return false;

    // One port at a time; dropping the old descriptor would leak it and its lock.
    ClosePort();

    const std::string path = PortDevicePath(port);
    if ( path.empty() )
        return false;

    // O_NONBLOCK: the open must not wait for carrier detect, and reads must
    // return at once. O_NOCTTY: the port must never become our controlling
    // terminal, or a hang-up on it would signal the program.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if ( fd < 0 )
    {
        error = errno;
        return false;
    }

    // Leave a port that someone else holds exactly as we found it.
    if ( !ClaimPort(fd) )
    {
        error = EWOULDBLOCK;
        close(fd);
        return false;
    }
    errno = 0;
    if ( !SetLine(fd, baudRate, dataBits, parity, stopBits, flowControl) )
    {
        error = errno ? errno : EINVAL;
        ReleaseAndClose(fd);
        return false;
    }

    portHandle = fd;
    error = 0;
    return true;
}

uint8_t CComm::ReadByte(uint32_t& count)
{
    uint8_t b = 0;
    count = ReadSome(&b, 1) == 1 ? 1 : 0;
    return count ? b : 0;
}

uint32_t CComm::ReadAvailable(uint8_t* buffer, uint32_t maxLen)
{
    if ( maxLen == 0 )
        return 0;
    // A raw tty with VMIN = VTIME = 0 hands over what is waiting, up to maxLen.
    const ssize_t n = ReadSome(buffer, maxLen);
    return n > 0 ? uint32_t(n) : 0;
}

int32_t CComm::ReadInput(uint8_t* buffer, uint32_t maxLen)
{
    if ( maxLen == 0 )
        return 0;
    const ssize_t n = ReadSome(buffer, maxLen);
    return n > 0 ? int32_t(n) : int32_t(n < 0 ? -1 : 0);
}

uint16_t CComm::ReadWithTimeout(uint8_t* buffer, uint16_t maxLen, uint32_t timeoutMs)
{
    if ( maxLen == 0 )
        return 0;
    std::memset(buffer, 0, maxLen);

    uint16_t count = 0;
    InputDeadline deadline(timeoutMs);
    ssize_t lastRead = 0;
    while ( deadline.Next(lastRead) )
    {
        // Never more than asked for: what is left stays for the next reader.
        lastRead = ReadSome(buffer + count, size_t(maxLen - count));
        if ( lastRead > 0 )
        {
            count = uint16_t(count + lastRead);
            if ( count == maxLen )
                break;
        }
    }
    return count;
}

bool CComm::WriteBuffer(const uint8_t* data, uint16_t len)
{
    return WriteAll(data, len);
}

void CComm::WriteString(const char* text, bool appendCR, bool omitLF)
{
    std::string line = text ? text : "";
    if ( appendCR )
    {
        line += '\r';
        if ( !omitLF )
            line += '\n';
    }
    WriteAll(reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

bool CComm::WriteBuffer(const uint8_t* data, uint16_t len, int wakeFd, const std::atomic<bool>& cancel)
{
    return WriteAll(data, len, wakeFd, &cancel);
}

unsigned CComm::WaitEvents(int wakeFd, bool watchPort, int timeoutMs)
{
    pollfd fds[2] = { { wakeFd, POLLIN, 0 }, { watchPort ? portHandle : -1, POLLIN, 0 } };
    if ( poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs) <= 0 )
        return 0;
    unsigned seen = 0;
    if ( fds[0].revents & POLLIN )
        seen |= WAKE_SIGNALLED;
    if ( fds[1].revents & POLLIN )
        seen |= PORT_INPUT;
    if ( fds[1].revents & LINE_GONE )
        seen |= PORT_LINE_GONE;
    return seen;
}

bool CComm::WriteByte(uint8_t b)
{
    return WriteAll(&b, 1);
}

void CComm::DrainInput()
{
    uint8_t scrap[256];
    while ( ReadSome(scrap, sizeof(scrap)) > 0 )
        ;
}

void CComm::ClosePort()
{
    if ( portHandle < 0 )
        return;

    // Throw away what is unsent as well as what is unread; a close with
    // output pending would otherwise wait for it to drain (up to the
    // driver's closing_wait, 30 s on a UART held by flow control).
    tcflush(portHandle, TCIOFLUSH);
    ReleaseAndClose(portHandle);
    portHandle = -1;
}

bool CComm::SendAndWait(const char* text, const char* pattern, uint32_t timeoutMs)
{
    const std::string_view wanted = pattern ? pattern : "";
    uint8_t window[REPLY_WINDOW];
    size_t received = 0;

    DrainInput();
    WriteString(text, true, true);

    InputDeadline deadline(timeoutMs);
    ssize_t lastRead = 0;
    while ( deadline.Next(lastRead) )
    {
        // One byte at a time: what follows the pattern stays for the caller.
        while ( (lastRead = ReadSome(window + received, 1)) > 0 )
        {
            ++received;
            const std::string_view seen(reinterpret_cast<const char*>(window), received);
            if ( seen.find(wanted) != std::string_view::npos )
                return true;
            if ( received == REPLY_WINDOW )
                return false;
        }
    }
    return false;
}

bool CComm::WaitReadable(int timeoutMs)
{
    const uint32_t start = NowMs();
    const uint32_t timeout = timeoutMs > 0 ? uint32_t(timeoutMs) : 0;

    if ( portHandle < 0 )
    {
        SleepUntil(start, timeout);
        return false;
    }

    for ( ;; )
    {
        // Polls at least once, so that a zero timeout still sees waiting input.
        const uint32_t elapsed = NowMs() - start;
        const uint32_t left = elapsed < timeout ? timeout - elapsed : 0;
        const short revents = PollPort(POLLIN, left);
        if ( revents & LINE_GONE )
        {
            // poll() reports a hang-up at once on every call; returning at
            // once would make the caller's loop spin until it closes the port.
            SleepUntil(start, timeout);
            return true;
        }
        if ( revents & POLLIN )
            return true;
        if ( left == 0 )
            return false;
    }
}
