/////////////////////////////////////////////////////////////////////////////
// Name:        tests/link/CCommTest.cpp
// Purpose:     CComm against pseudo-terminals standing in for COM ports
/////////////////////////////////////////////////////////////////////////////

#include "link/CComm.h"

#include "PtyPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// Two digits on purpose: the map must not stop at COM9.
constexpr unsigned COM = 12;

// Slack for a loaded machine; lower bounds stay tight, upper bounds loose.
constexpr long LATE_MS = 400;

// Fixture: each test gets a pty registered as port COM, a CComm to drive it, and the pty's master
// descriptor, through which the test plays the device at the far end of the line. SetUp registers
// the pty before any test body runs, and TearDown closes whatever port the test left open.
class CCommTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AddPty returns the master descriptor, negative on failure, so the assertion stops the
        // test before any open is tried on a port that was never made.
        master = ports.AddPty(COM);
        ASSERT_GE(master, 0);
    }

    // ClosePort runs here even when the test already closed the port;
    // CloseDiscardsInputAndCanBeRepeated shows that a second close leaves portHandle at -1.
    void TearDown() override { comm.ClosePort(); }

    // Eight data bits with parity 0 and stop bits 0, which ParityAndStopBitsUseWindowsNumbering
    // shows to mean no parity and one stop bit.
    bool Open(uint32_t baudRate = 9600, uint8_t flowControl = FLOW_NONE)
    {
        return comm.OpenPort(COM, baudRate, 8, 0, 0, flowControl);
    }

    // A pty master reads back the termios of its slave, i.e. of the port.
    termios Line() const
    {
        // Zero-initialised, so a failing tcgetattr, reported only as a nonfatal expectation,
        // yields all flags clear instead of stack garbage.
        termios tio{};
        EXPECT_EQ(tcgetattr(master, &tio), 0);
        return tio;
    }

    // Puts the handshake flags the driver will report at the next open.
    void PresetHandshake(bool hardware, bool software)
    {
        // Reads the current settings first, so only the handshake flags change. CRTSCTS in c_cflag
        // is the hardware handshake; IXON and IXOFF in c_iflag are set or cleared as a pair for
        // the software one.
        termios tio = Line();
        tio.c_cflag = hardware ? tio.c_cflag | CRTSCTS : tio.c_cflag & ~CRTSCTS;
        tio.c_iflag = software ? tio.c_iflag | IXON | IXOFF : tio.c_iflag & ~(IXON | IXOFF);
        ASSERT_EQ(tcsetattr(master, TCSANOW, &tio), 0);
    }

    // Whether another program could take the port's lock right now.
    bool OthersCanLock() const
    {
        // A second descriptor on the slave. O_NONBLOCK keeps the open from blocking, and O_NOCTTY
        // keeps the pty from becoming the test's controlling terminal. A failed open counts as
        // "cannot lock".
        const int fd = open(ports.SlavePath(master).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if ( fd < 0 )
            return false;
        // With LOCK_NB, flock fails at once while CComm holds its exclusive lock on the same file.
        // Closing fd drops any lock taken here, so the probe leaves the port as it found it.
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return locked;
    }

    // Declared before comm, so comm is destroyed first and the ports directory after it.
    PortyDir ports;
    CComm comm;
    // Stays -1 until SetUp stores the master of the pty for COM.
    int master = -1;
};

// ----------------------------------------------------------------------------
// opening
// ----------------------------------------------------------------------------

TEST_F(CCommTest, RefusedOpensLeaveNoPortOpen)
{
    // Taken once, before the table, so the lambdas below can capture the path by reference.
    const std::string slave = ports.SlavePath(master);
    int locker = -1;
    int exclusiveUser = -1;
    // Each case sets up one cause of refusal in prepare and undoes it in cleanUp. That way the
    // next case, and the final successful open, meet an unobstructed port.
    const struct
    {
        const char* what;
        uint8_t port;
        // locker and exclusiveUser are captured by reference, so the descriptor that prepare opens
        // is the one that cleanUp closes.
        std::function<void()> prepare;
        std::function<void()> cleanUp;
    } cases[] = {
        { "port 0", 0, [] {}, [] {} },
        { "number without entry", COM + 1, [] {}, [] {} },
        { "entry that is not a terminal", 20,
          [&] {
              // A regular file in the ports directory. Linking number 20 to it makes the lookup
              // succeed while the target is not a terminal.
              const std::string file = ports.Path() + "/plain";
              // open creates the empty file and close releases it at once; only the file's
              // existence matters.
              close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
              ports.Link(20, file);
          },
          [] {} },
        // Root gets through TIOCEXCL; the lock keeps it out all the same.
        { "port locked by another program", COM,
          [&] {
              // Stands in for another program: an exclusive flock on its own descriptor to the
              // slave, taken without blocking.
              locker = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
              ASSERT_EQ(flock(locker, LOCK_EX | LOCK_NB), 0);
          },
          [&] { close(locker); } },
        { "port held exclusively by a program that does not lock", COM,
          [&] {
              exclusiveUser = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
              // TIOCEXCL puts the tty in exclusive mode without taking any flock, so only the
              // exclusive mode can make CComm's open fail.
              ASSERT_EQ(ioctl(exclusiveUser, TIOCEXCL), 0);
          },
          [&] {
              // After the refused open, TIOCGEXCL must still report exclusive mode, so the failed
              // attempt did not clear the other program's claim.
              int exclusive = 0;
              EXPECT_EQ(ioctl(exclusiveUser, TIOCGEXCL, &exclusive), 0);
              EXPECT_EQ(exclusive, 1) << "the other program's claim was dropped";
              // TIOCNXCL ends exclusive mode before the descriptor closes, so the final Open meets
              // a normal tty.
              ioctl(exclusiveUser, TIOCNXCL);
              close(exclusiveUser);
          } },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Each refusal must return false and leave portHandle at -1, which the next check
        // confirms.
        EXPECT_FALSE(comm.OpenPort(c.port, 9600, 8, 0, 0, FLOW_NONE));
        EXPECT_EQ(portHandle, -1);
        c.cleanUp();
    }

    // Nothing is left holding the port: it opens once the others are gone.
    EXPECT_TRUE(Open());
}

// Every pass starts from a cooked line: canonical mode, echo, signals, CR translation, output
// processing, two stop bits, VMIN 1, and both handshakes. Each flag checked after the open
// therefore proves that the open changed it and did not merely inherit it.
TEST_F(CCommTest, OpenSetsRawLineAtRequestedRate)
{
    const struct
    {
        uint32_t baudRate;
        speed_t speed;
    } cases[] = { { 1200, B1200 }, { 9600, B9600 }, { 115200, B115200 } };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.baudRate);
        // Start from a cooked line with the wrong framing.
        termios cooked = Line();
        cooked.c_lflag |= ICANON | ECHO | ISIG;
        cooked.c_iflag |= ICRNL;
        cooked.c_oflag |= OPOST;
        cooked.c_cflag |= CSTOPB;
        cooked.c_cc[VMIN] = 1;
        ASSERT_EQ(tcsetattr(master, TCSANOW, &cooked), 0);
        PresetHandshake(true, true);

        ASSERT_TRUE(Open(c.baudRate));
        EXPECT_GE(portHandle, 0);

        const termios tio = Line();
        // cfgetispeed and cfgetospeed return the B constants, so each requested number must map to
        // its constant, for example 115200 to B115200, in both directions.
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
        EXPECT_FALSE(tio.c_iflag & (INPCK | IXON | IXOFF | ICRNL));
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(tio.c_oflag & OPOST);
        // VMIN and VTIME both 0 is the termios setting in which read returns at once with whatever
        // is waiting, even nothing.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);

        // Closed at the end of each pass, so the next pass's cooked settings are overwritten by a
        // fresh open.
        comm.ClosePort();
    }
}

TEST_F(CCommTest, LineArgumentsTheDriverCannotTakeFailAndReleaseThePort)
{
    const struct
    {
        uint32_t baudRate;
        uint8_t dataBits, parity, stopBits;
    } cases[] = {
        { 1234, 8, 0, 0 }, // no such rate
        { 0, 8, 0, 0 },    // rate 0 would hang the line up
        { 9600, 9, 0, 0 },
        { 9600, 8, 5, 0 },
        { 9600, 8, 0, 3 },
    };

    // Each case must fail and leave no handle and no lock behind.
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(testing::Message() << c.baudRate << " " << int(c.dataBits) << " "
                                        << int(c.parity) << " " << int(c.stopBits));
        EXPECT_FALSE(comm.OpenPort(COM, c.baudRate, c.dataBits, c.parity, c.stopBits, FLOW_NONE));
        EXPECT_EQ(portHandle, -1);
        // A failure found after the lock was taken must still release it; otherwise another
        // program could not lock the port.
        EXPECT_TRUE(OthersCanLock());
    }
}

// Parity numbering: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop bits: 0 one, 1 one and a half, 2
// two. Termios has no one and a half, so both 1 and 2 expect CSTOPB.
TEST_F(CCommTest, ParityAndStopBitsUseWindowsNumbering)
{
    // A pty forces CS8 and clears PARENB whatever is asked, but keeps the
    // other parity and stop-bit flags, which is enough to tell the settings apart.
    const struct
    {
        uint8_t parity, stopBits;
        // Even parity is PARENB without PARODD or CMSPAR, so its mask is 0, the same as no parity;
        // only INPCK tells the two apart on a pty.
        tcflag_t cflags; // of PARODD, CMSPAR, CSTOPB
        bool checked;    // INPCK
    } cases[] = {
        { 0, 0, 0, false },
        { 1, 0, PARODD, true },         // odd
        { 2, 0, 0, true },              // even
        { 3, 0, PARODD | CMSPAR, true }, // mark
        { 4, 0, CMSPAR, true },         // space
        { 0, 1, CSTOPB, false },        // one and a half: two
        { 0, 2, CSTOPB, false },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(testing::Message() << "parity " << int(c.parity) << " stop " << int(c.stopBits));
        ASSERT_TRUE(comm.OpenPort(COM, 9600, 8, c.parity, c.stopBits, FLOW_NONE));
        const termios tio = Line();
        // Masking to PARODD, CMSPAR and CSTOPB ignores the CS8 and PARENB that the pty forces.
        // Mark, for example, must show PARODD | CMSPAR.
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CSTOPB), c.cflags);
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.checked);
        comm.ClosePort();
    }
}

// FLOW_NONE clears both handshakes, FLOW_HARDWARE sets only CRTSCTS, and FLOW_XONXOFF sets only
// IXON with IXOFF; each preset is the opposite, so a flag left alone fails. For selector 7 the
// result equals the preset in both rows, and selector 3 likewise keeps its preset.
TEST_F(CCommTest, FlowControlSelector)
{
    const struct
    {
        uint8_t selector;
        bool presetHardware, presetSoftware; // as the driver reports them
        bool hardware, software;             // after the open
    } cases[] = {
        { FLOW_NONE, true, true, false, false },
        { FLOW_HARDWARE, false, true, true, false },
        { FLOW_XONXOFF, true, false, false, true },
        { 7, true, true, true, true },  // unknown selector: the driver's
        { 7, false, false, false, false },
        { 3, false, true, false, true },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(testing::Message() << "selector " << int(c.selector) << " preset "
                                        << c.presetHardware << c.presetSoftware);
        PresetHandshake(c.presetHardware, c.presetSoftware);
        ASSERT_TRUE(Open(9600, c.selector));
        const termios tio = Line();
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hardware);
        // IXON and IXOFF are checked together: both set or both clear.
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), c.software ? tcflag_t(IXON | IXOFF) : 0);
        comm.ClosePort();
    }
}

// While COM is open its lock keeps others out; opening COM+1 on the same CComm must give that lock
// up.
TEST_F(CCommTest, OpeningAnotherPortReleasesTheFirst)
{
    // Only the slave entry for COM+1 is needed, so the returned master is not kept.
    ports.AddPty(COM + 1);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(OthersCanLock());

    ASSERT_TRUE(comm.OpenPort(COM + 1, 9600, 8, 0, 0, FLOW_NONE));
    EXPECT_TRUE(OthersCanLock());
}

// ----------------------------------------------------------------------------
// closing
// ----------------------------------------------------------------------------

TEST_F(CCommTest, CloseDiscardsInputAndCanBeRepeated)
{
    // Five bytes sit in the port's input when it closes. A 100 ms read after reopening must return
    // 0, so none of "stale" is delivered.
    ASSERT_TRUE(Open());
    PeerWrite(master, "stale");
    ASSERT_TRUE(WaitPortHolds(5));

    comm.ClosePort();
    EXPECT_EQ(portHandle, -1);
    EXPECT_TRUE(OthersCanLock());
    // A second close on an already closed port leaves portHandle at -1.
    comm.ClosePort();
    EXPECT_EQ(portHandle, -1);

    ASSERT_TRUE(Open());
    uint8_t buffer[16];
    EXPECT_EQ(comm.ReadWithTimeout(buffer, sizeof(buffer), 100), 0);
}

// ----------------------------------------------------------------------------
// reading
// ----------------------------------------------------------------------------

TEST_F(CCommTest, ReadsReturnAtOnceWithWhatIsWaiting)
{
    ASSERT_TRUE(Open());
    uint8_t buffer[300];

    // Both empty reads are timed, but the time is only printed, not asserted.
    const Stopwatch watch;
    // Starts at 99, so a ReadByte that did not store a count fails the next check.
    uint32_t count = 99;
    // ReadByte returns the byte and stores the number read in count: 0 and 0 on an empty port, and
    // 'Z' and 1 below.
    EXPECT_EQ(comm.ReadByte(count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(comm.ReadAvailable(buffer, 255), 0u);
    // How soon they return is a figure (scripts/measure-latency), not a check.
    std::cout << "[ figures  ] empty_reads_ms: " << watch.ElapsedMs() << "\n";

    PeerWrite(master, "Z");
    ASSERT_TRUE(WaitPortHolds(1));
    EXPECT_EQ(comm.ReadByte(count), 'Z');
    EXPECT_EQ(count, 1u);

    std::string sent;
    // 300 bytes covering every byte value, control characters and 0 included; a raw line must pass
    // each one unchanged.
    for ( int i = 0; i < 300; ++i )
        sent += char(i);
    PeerWrite(master, sent);
    ASSERT_TRUE(WaitPortHolds(300));

    // ReadAvailable takes no more than its count: with 300 bytes waiting it gives 255, then the
    // remaining 45 in order.
    ASSERT_EQ(comm.ReadAvailable(buffer, 255), 255u);
    EXPECT_EQ(std::string(buffer, buffer + 255), sent.substr(0, 255));
    ASSERT_EQ(comm.ReadAvailable(buffer, 255), 45u);
    EXPECT_EQ(std::string(buffer, buffer + 45), sent.substr(255));
}

TEST_F(CCommTest, ReadWithTimeoutLastsTheWholeTimeUnlessTheBufferFills)
{
    ASSERT_TRUE(Open());
    uint8_t buffer[32];
    // Filled with 0xEE to mark bytes the call must not touch.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);

    // The peer sends "OK" 100 ms into a 1010 ms read. Since only 2 of the 20 bytes arrive, the
    // read must keep waiting to its full time instead of returning on first input.
    std::thread peer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PeerWrite(master, "OK");
    });
    Stopwatch watch;
    const uint16_t got = comm.ReadWithTimeout(buffer, 20, 1010);
    const long lasted = watch.ElapsedMs();
    peer.join();

    EXPECT_EQ(got, 2);
    // The lower bound is 5 ms under the timeout to allow for timer rounding.
    EXPECT_GE(lasted, 1005);
    EXPECT_LT(lasted, 1010 + LATE_MS);
    // The 18 bytes after "OK" up to maxLen come back zeroed, while byte 20 stays 0xEE: exactly
    // maxLen bytes are cleared.
    EXPECT_EQ(std::string(buffer, buffer + 20), std::string("OK") + std::string(18, '\0'));
    EXPECT_EQ(buffer[20], 0xEE) << "zeroed beyond maxLen";

    // With 30 bytes waiting, the read fills its 20 at once and returns well before the timeout,
    // leaving 10.
    PeerWrite(master, std::string(30, 'x'));
    watch = Stopwatch();
    EXPECT_EQ(comm.ReadWithTimeout(buffer, 20, 1010), 20);
    EXPECT_LT(watch.ElapsedMs(), LATE_MS);
    EXPECT_EQ(buffer[20], 0xEE);

    ASSERT_TRUE(WaitPortHolds(10));
    EXPECT_EQ(comm.ReadAvailable(buffer, 32), 10u) << "the rest stays for the next read";
}

TEST_F(CCommTest, WaitReadableReturnsWhenInputArrives)
{
    ASSERT_TRUE(Open());
    std::thread peer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PeerWrite(master, "N:");
    });
    const Stopwatch watch;
    EXPECT_TRUE(comm.WaitReadable(3000));
    const long waited = watch.ElapsedMs();
    peer.join();

    // 90 rather than 100, because the stopwatch starts only after the peer thread has begun its
    // sleep.
    EXPECT_GE(waited, 90);
    EXPECT_LT(waited, 100 + LATE_MS);

    // A zero time still looks: for input that is waiting, and for none.
    ASSERT_TRUE(WaitPortHolds(2));
    // A zero wait only polls: true with the two bytes waiting, false once DrainInput has emptied
    // the input.
    EXPECT_TRUE(comm.WaitReadable(0));
    comm.DrainInput();
    EXPECT_FALSE(comm.WaitReadable(0));
}

// Everything that waits a set time must last that time and sleep through it,
// whatever state the line is in.
TEST_F(CCommTest, TimedWaitsLastTheirTimeWithoutSpinning)
{
    constexpr int WAIT_MS = 600;
    uint8_t buffer[20];

    // IDLE: port open, peer silent. CLOSED: no port open. PEER_GONE: port open but its pty hung
    // up.
    enum LineState { IDLE, CLOSED, PEER_GONE };
    const struct
    {
        const char* what;
        LineState line;
        std::function<void()> wait;
    } cases[] = {
        { "ReadWithTimeout, nothing arrives", IDLE,
          [&] { EXPECT_EQ(comm.ReadWithTimeout(buffer, 20, WAIT_MS), 0); } },
        { "ReadWithTimeout, port closed", CLOSED,
          [&] { EXPECT_EQ(comm.ReadWithTimeout(buffer, 20, WAIT_MS), 0); } },
        { "ReadWithTimeout, peer hung up", PEER_GONE,
          [&] { EXPECT_EQ(comm.ReadWithTimeout(buffer, 20, WAIT_MS), 0); } },
        { "SendAndWait, no answer", IDLE,
          [&] { EXPECT_FALSE(comm.SendAndWait("AT", "OK", WAIT_MS)); } },
        { "SendAndWait, peer hung up", PEER_GONE,
          [&] { EXPECT_FALSE(comm.SendAndWait("AT", "OK", WAIT_MS)); } },
        { "WaitReadable, nothing arrives", IDLE,
          [&] { EXPECT_FALSE(comm.WaitReadable(WAIT_MS)); } },
        { "WaitReadable, port closed", CLOSED,
          [&] { EXPECT_FALSE(comm.WaitReadable(WAIT_MS)); } },
        { "WaitReadable, peer hung up", PEER_GONE,
          [&] { EXPECT_TRUE(comm.WaitReadable(WAIT_MS)); } },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        // Each case makes its own PortyDir with a pty for COM, so the hang-up in PEER_GONE is done
        // on a pty made for that case alone.
        PortyDir own;
        const int peer = own.AddPty(COM);
        if ( c.line != CLOSED )
        {
            ASSERT_TRUE(Open());
        }
        if ( c.line == PEER_GONE )
            own.HangUp(peer);

        // CPU time of this thread alone. More than 0.1 s of it during a 600 ms wait means the call
        // polled instead of blocking.
        const double cpuBefore = ThreadCpuSeconds();
        const Stopwatch watch;
        c.wait();
        const long lasted = watch.ElapsedMs();
        const double cpu = ThreadCpuSeconds() - cpuBefore;

        // Even with the port closed or the peer gone, none of these calls may return early.
        EXPECT_GE(lasted, WAIT_MS - 5);
        EXPECT_LT(lasted, WAIT_MS + LATE_MS);
        EXPECT_LT(cpu, 0.1) << "spins instead of sleeping";
        // Closed before own, and its pty, is destroyed at the end of this pass.
        comm.ClosePort();
    }
}

// ----------------------------------------------------------------------------
// writing
// ----------------------------------------------------------------------------

TEST_F(CCommTest, WriteStringEndings)
{
    ASSERT_TRUE(Open());
    // appendCR adds "\r", and omitLF drops the "\n" that otherwise follows it. Without appendCR,
    // omitLF changes nothing: "AT" either way.
    const struct
    {
        bool appendCR, omitLF;
        const char* sent;
    } cases[] = {
        { true, false, "AT\r\n" },
        { true, true, "AT\r" },
        { false, false, "AT" },
        { false, true, "AT" },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(testing::Message() << "appendCR " << c.appendCR << " omitLF " << c.omitLF);
        comm.WriteString("AT", c.appendCR, c.omitLF);
        // The '#' after each string marks its end on the peer's side, so PeerReadUntil returns
        // exactly this case's output.
        ASSERT_TRUE(comm.WriteByte('#'));
        EXPECT_EQ(PeerReadUntil(master, '#'), std::string(c.sent) + "#");
    }
}

TEST_F(CCommTest, WriteWaitsForStoppedOutputButNotForever)
{
    const std::string block(1000, 'w');
    const auto* data = reinterpret_cast<const uint8_t*>(block.data());

    // Both writes fail before any port is open.
    EXPECT_FALSE(comm.WriteBuffer(data, 10)) << "no port open";
    EXPECT_FALSE(comm.WriteByte('x')) << "no port open";

    ASSERT_TRUE(Open());

    // Output held (as by XOFF) and released after a while: the write waits
    // for the driver and then delivers every byte.
    ASSERT_EQ(tcflow(portHandle, TCOOFF), 0);
    // TCOOFF suspends the port's output as a received XOFF would; this thread resumes it after 300
    // ms. The lambda captures nothing, so portHandle has static storage.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tcflow(portHandle, TCOON);
    });
    Stopwatch watch;
    // 999 bytes are queued while output is stopped. The call must wait for the resume, at least
    // about 250 ms, and still report success.
    EXPECT_TRUE(comm.WriteBuffer(data, uint16_t(block.size() - 1)));
    EXPECT_GE(watch.ElapsedMs(), 250);
    release.join();
    comm.WriteByte('.');
    // Every byte of the block is 'w', so block.substr(1) is exactly the 999 bytes written,
    // followed by the '.' marker.
    EXPECT_EQ(PeerReadUntil(master, '.'), block.substr(1) + ".");

    // Held for good: the write gives up instead of hanging its caller.
    ASSERT_EQ(tcflow(portHandle, TCOOFF), 0);
    watch = Stopwatch();
    // This time output is never resumed during the call; the write must fail after between 2 and
    // 10 seconds.
    EXPECT_FALSE(comm.WriteBuffer(data, 10));
    EXPECT_GE(watch.ElapsedMs(), 2000);
    EXPECT_LT(watch.ElapsedMs(), 10000);
    // Output is resumed before the test ends, so the port is not left stopped.
    tcflow(portHandle, TCOON);
}

// The receive thread's write: a stop ends a stall at once, any other wake-up does not.
TEST_F(CCommTest, ThreadWriteEndsOnCancelOnly)
{
    const std::string block(200, 'c');
    const auto* data = reinterpret_cast<const uint8_t*>(block.data());
    // Non-blocking, so reading the eventfd with its counter at 0 fails instead of blocking; the
    // check after the first write relies on this.
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    std::atomic<bool> cancel{false};
    // Adds 1 to the eventfd counter, making it readable; the write's result is deliberately
    // discarded.
    const auto signal = [wake] {
        const uint64_t one = 1;
        (void)!write(wake, &one, sizeof one);
    };
    ASSERT_TRUE(Open());

    // A wake-up without cancel is taken off the descriptor; the write still delivers.
    ASSERT_EQ(tcflow(portHandle, TCOOFF), 0);
    // Wakes the writer after 100 ms without cancel, then resumes output 200 ms later. The write
    // must absorb the wake-up and finish delivering.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        tcflow(portHandle, TCOON);
    });
    EXPECT_TRUE(comm.WriteBuffer(data, uint16_t(block.size()), wake, cancel));
    other.join();
    comm.WriteByte('.');
    EXPECT_EQ(PeerReadUntil(master, '.'), block + ".");
    uint64_t count = 0;
    // The read fails only if the counter is zero, meaning WriteBuffer read the wake-up off the
    // descriptor.
    EXPECT_LT(read(wake, &count, sizeof count), 0) << "the wake-up was left on the descriptor";

    // A stop ends the stalled write well before the write's own limit of seconds.
    ASSERT_EQ(tcflow(portHandle, TCOOFF), 0);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // cancel is set before the signal, so the writer already sees it when the eventfd wakes
        // it.
        cancel = true;
        signal();
    });
    const Stopwatch watch;
    EXPECT_FALSE(comm.WriteBuffer(data, uint16_t(block.size()), wake, cancel));
    // Must end soon after the 100 ms stop, well short of the seconds a held write otherwise waits,
    // as shown above.
    EXPECT_LT(watch.ElapsedMs(), 100 + LATE_MS);
    stopper.join();
    tcflow(portHandle, TCOON);
    close(wake);
}

TEST_F(CCommTest, WaitEventsSeesInputWakeUpsAndTime)
{
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    ASSERT_TRUE(Open());

    Stopwatch watch;
    // Nothing pending: 0 after the full 150 ms.
    EXPECT_EQ(comm.WaitEvents(wake, true, 150), 0u);
    EXPECT_GE(watch.ElapsedMs(), 140);

    const uint64_t one = 1;
    ASSERT_EQ(write(wake, &one, sizeof one), ssize_t(sizeof one));
    EXPECT_EQ(comm.WaitEvents(wake, true, -1), WAKE_SIGNALLED);
    uint64_t count = 0;
    // Reads the counter back to zero, so this wake-up does not end the next wait.
    ASSERT_EQ(read(wake, &count, sizeof count), ssize_t(sizeof count));

    PeerWrite(master, "OK\r");
    ASSERT_TRUE(WaitPortHolds(3));
    // With the wake-up cleared and three bytes waiting, the result is PORT_INPUT alone.
    EXPECT_EQ(comm.WaitEvents(wake, true, -1), PORT_INPUT);
    // Left out of the wait, the port's input does not end it.
    watch = Stopwatch();
    // The three bytes are still unread, but with port input left out the wait runs its full 100 ms
    // and returns 0.
    EXPECT_EQ(comm.WaitEvents(wake, false, 100), 0u);
    EXPECT_GE(watch.ElapsedMs(), 90);
    close(wake);
}

TEST_F(CCommTest, FailedOpenTellsWhy)
{
    int error = -1;
    // The optional last argument receives an error number: 0 after a successful open.
    EXPECT_TRUE(comm.OpenPort(COM, 9600, 8, 0, 0, FLOW_NONE, &error));
    EXPECT_EQ(error, 0);
    comm.ClosePort();

    // Read-only even for root: the refusal a user outside the group dialout meets.
    ports.Link(21, "/proc/sys/kernel/version");
    // /proc/sys/kernel/version cannot be opened read-write, so the open fails with EACCES.
    EXPECT_FALSE(comm.OpenPort(21, 9600, 8, 0, 0, FLOW_NONE, &error));
    EXPECT_EQ(error, EACCES);

    // Port COM+1 has no entry here: a nonzero error different from EACCES.
    EXPECT_FALSE(comm.OpenPort(COM + 1, 9600, 8, 0, 0, FLOW_NONE, &error));
    EXPECT_NE(error, 0);
    EXPECT_NE(error, EACCES);

    const int locker = open(ports.SlavePath(master).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(flock(locker, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(comm.OpenPort(COM, 9600, 8, 0, 0, FLOW_NONE, &error));
    // EWOULDBLOCK is what flock with LOCK_NB reports while another descriptor holds the lock.
    EXPECT_EQ(error, EWOULDBLOCK);
    close(locker);
}

// ----------------------------------------------------------------------------
// SendAndWait
// ----------------------------------------------------------------------------

TEST_F(CCommTest, SendAndWait)
{
    constexpr int TIMEOUT_MS = 700;
    // waitingBefore is put into the port's input before the call. The reply is sent only after the
    // peer has read the command through its '\r'.
    const struct
    {
        const char* what;
        std::string waitingBefore; // already received when the call starts
        std::string reply;
        bool found;
        bool lastsTimeout;
    } cases[] = {
        { "reply holds the pattern", "", "\r\nOK\r\n", true, false },
        { "pattern ends at byte 256", "", std::string(254, 'x') + "OK", true, false },
        { "pattern would end at byte 257", "", std::string(255, 'x') + "OK", false, false },
        { "old input is drained first", "OK", "ERROR\r", false, true },
        { "no reply", "", "", false, true },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open());
        // A stale "OK" here must be drained before sending; otherwise the "old input" case would
        // find it.
        if ( !c.waitingBefore.empty() )
        {
            PeerWrite(master, c.waitingBefore);
            ASSERT_TRUE(WaitPortHolds(unsigned(c.waitingBefore.size())));
        }

        std::string command;
        // Plays the device: reads the command through '\r', then answers with the case's reply.
        std::thread logger([&] {
            command = PeerReadUntil(master, '\r');
            PeerWrite(master, c.reply);
        });
        const Stopwatch watch;
        const bool found = comm.SendAndWait("ATS500>", "OK", TIMEOUT_MS);
        const long lasted = watch.ElapsedMs();
        logger.join();

        EXPECT_EQ(found, c.found);
        // SendAndWait appends a CR to the command it is given.
        EXPECT_EQ(command, "ATS500>\r");
        // Found or cut-off cases must return at least 200 ms before the timeout, and timeout cases
        // must last the full 700 ms.
        if ( c.lastsTimeout )
            EXPECT_GE(lasted, TIMEOUT_MS - 5);
        else
            EXPECT_LT(lasted, TIMEOUT_MS - 200);
        EXPECT_LT(lasted, TIMEOUT_MS + LATE_MS);
        // Closed each pass, so the next case reopens with empty input.
        comm.ClosePort();
    }
}

} // anonymous namespace
