/////////////////////////////////////////////////////////////////////////////
// Name:        link/CComm.h
// Purpose:     The program's only access to the serial line
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <atomic>
#include <cstdint>

/// Descriptor of the one open serial port, -1 while no port is open.
/// Every CComm operation works on it; only OpenPort and ClosePort change it.
extern int portHandle;

/// Test seam: when set, runs at the start of every CComm::OpenPort, on the thread that
/// opens. The program never sets it.
extern void (*portOpenHook)(uint8_t port);

/// Bits of CComm::WaitEvents' result.
constexpr unsigned PORT_INPUT = 1;     ///< input waits on the port
constexpr unsigned PORT_LINE_GONE = 2; ///< the line reports a hang-up or an error
constexpr unsigned WAKE_SIGNALLED = 4; ///< the wake-up descriptor became readable

/// Flow-control selectors, the last argument of CComm::OpenPort. Any other
/// value leaves the handshake settings as the driver reported them.
constexpr uint8_t FLOW_NONE = 0;
constexpr uint8_t FLOW_HARDWARE = 1;
constexpr uint8_t FLOW_XONXOFF = 2;

/**
    Operations on the serial port. The group has no data of its own: make a
    local instance, call operations, let it go. Not for two threads at once.

    Reads never block. Operations that last a set time (ReadWithTimeout,
    SendAndWait, WaitReadable) sleep on the descriptor instead of spinning.
    Nothing throws and nothing shows a message; failures are results.
*/
class CComm
{
public:
    virtual ~CComm() = default;

    /**
        Opens COM @a port exclusively and sets its line.

        @param[in] port        COM number, 1..255; 0 fails without a system call.
                               The device comes from PortDevicePath().
        @param[in] baudRate    bit/s; a rate the driver has no setting for fails.
        @param[in] dataBits    5..8.
        @param[in] parity      0 none, 1 odd, 2 even, 3 mark, 4 space.
        @param[in] stopBits    0 one, 1 one and a half (gives two), 2 two.
        @param[in] flowControl FLOW_NONE, FLOW_HARDWARE (RTS/CTS), FLOW_XONXOFF.
        @param[out] osError    when not null: 0 on success, else the system's
                               error number of the step that failed (EACCES: the
                               user may not open the device; EWOULDBLOCK: another
                               program holds it).
        @return true when the port is open and configured. A port that is open
                already is closed first. On false no port is open.

        The line is raw (no echo, no character translation), DTR is held off.
    */
    bool OpenPort(uint8_t port, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                  uint8_t stopBits, uint8_t flowControl, int* osError = nullptr);

    /// Reads one byte if one is waiting. @a count becomes 1 or 0; the result
    /// is the byte, or 0 when none was waiting.
    uint8_t ReadByte(uint32_t& count);

    /// Reads what is waiting, at most @a maxLen bytes, without waiting.
    /// @return the number of bytes placed in @a buffer, 0 on a closed port.
    uint32_t ReadAvailable(uint8_t* buffer, uint32_t maxLen);

    /// As ReadAvailable, and tells a failed line apart: the number of bytes read,
    /// 0 when nothing waits, -1 when the read failed (closed port, or the device
    /// gone: EIO, ENXIO, ENODEV of an unplugged adapter).
    int32_t ReadInput(uint8_t* buffer, uint32_t maxLen);

    /**
        Collects bytes for @a timeoutMs milliseconds.

        Zeroes the first @a maxLen bytes of @a buffer, then stores what arrives.
        Returns as soon as @a maxLen bytes are stored; otherwise it always lasts
        the full time (no terminator ends it), also on a closed or hung-up port.
        @return the number of bytes stored.
    */
    uint16_t ReadWithTimeout(uint8_t* buffer, uint16_t maxLen, uint32_t timeoutMs);

    /// Writes @a len bytes and returns when the driver has taken all of them.
    /// @return false on a closed port, a failed line, or when the driver took
    ///         nothing for a few seconds (output stopped, a peer that never reads).
    bool WriteBuffer(const uint8_t* data, uint16_t len);

    /// Writes @a text without its terminating zero; with @a appendCR a carriage
    /// return follows, and then a line feed unless @a omitLF.
    void WriteString(const char* text, bool appendCR, bool omitLF);

    /**
        WriteBuffer for the receive thread: while the driver has no room it also
        watches @a wakeFd (an eventfd), so that a stop ends a stalled write at once.
        A wake-up with @a cancel false is taken off the descriptor and the write goes
        on; the caller looks at its state again after the write.
        @return false as WriteBuffer, and when @a cancel was raised.
    */
    bool WriteBuffer(const uint8_t* data, uint16_t len, int wakeFd, const std::atomic<bool>& cancel);

    /**
        Sleeps until input waits on the port (only when @a watchPort), the line
        reports a hang-up or error (likewise), @a wakeFd becomes readable, or
        @a timeoutMs milliseconds have passed (negative: no limit).
        @return the PORT_INPUT, PORT_LINE_GONE and WAKE_SIGNALLED bits seen; 0 when
                the time ran out. The wake-up descriptor is not read.
    */
    unsigned WaitEvents(int wakeFd, bool watchPort, int timeoutMs);

    /// Writes one byte, as WriteBuffer.
    bool WriteByte(uint8_t b);

    /// Reads and throws away whatever is waiting.
    void DrainInput();

    /// Discards both driver buffers and closes the port. Harmless when closed.
    void ClosePort();

    /**
        Sends @a text and a carriage return (no line feed) after draining the
        input, then watches what arrives for @a pattern (an exact substring).

        @return true as soon as the pattern has arrived; false after 256 bytes
                without it, or when @a timeoutMs milliseconds have passed.
    */
    bool SendAndWait(const char* text, const char* pattern, uint32_t timeoutMs);

    /**
        Waits until input is waiting or @a timeoutMs milliseconds have passed
        (a negative time counts as 0), sleeping instead of polling.

        @return true when a read should be tried: input is waiting, or the line
                reports a hang-up or error (reported only after the full time,
                so that a loop around a dead line does not spin). false when the
                time ran out, and on a closed port (after sleeping the time).
    */
    bool WaitReadable(int timeoutMs);
};
