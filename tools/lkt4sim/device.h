// Name:        device.h
// Purpose:     The LKT4 logger's behaviour on its serial line, without any real I/O
// ============================================================================

#pragma once

#include "tools/lkt4sim/calendar.h"
#include "tools/lkt4sim/card.h"
#include "tools/lkt4sim/readings.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace lkt4sim
{

struct DeviceConfig
{
    int rate = 115200;                  ///< the one rate the logger's UART works at
    Micros period = kMicrosPerSecond;   ///< time between two live records
    Micros firstRecord = -1;            ///< port open to first record; < 0: one period
    std::int64_t clock = 0;             ///< civil seconds the clock starts from
    std::uint64_t seed = 1;
    std::array<bool, kSensorCount> absent = {};
    std::array<std::vector<double>, kSensorCount> liveValues; ///< non-empty: the live readings in turn, cycling
    std::array<int, 7> status = { 0, 0, 0, 1, 0, 0, 0 }; ///< register 500 items 1..7
    std::string number = "LKT4-0042";
    std::string version = "2.06";
    CardConfig card;

    bool crlf = false;                  ///< end replies with CR LF instead of CR
    Micros commandTimeout = 0;          ///< > 0: command mode ends after this long without a command
    bool lfBeforeOk = false;            ///< answer "+++" with "\nOK\r"
    long silentAfter = -1;              ///< < 0: never
    long hangupAfter = -1;              ///< < 0: never
    Micros trickle = 0;                 ///< > 0: one reply byte per interval
    Micros replyDelay = 0;
    Micros garbageEvery = 0;            ///< > 0: a noise burst per interval while streaming

    // conversation faults of a real logger
    bool freeRun = false;               ///< records on a schedule from the device's own start, not the port's opening
    long malformedEvery = 0;            ///< > 0: every N-th record is malformed (a key missing, or "T8=" without "C")
    long extraLineAfter = -1;           ///< >= 0: the reply to command K+1 comes after an unsolicited line
    std::string extraLine = "RTC ALARM";
    long extraLines = 1;                ///< that many unsolicited lines...
    Micros extraLineGap = 0;            ///< ...this far apart, before the reply
    long refuseWritesEvery = 0;         ///< > 0: every N-th write (status, period, clock) answered "ERROR"
    long hangupMidReply = -1;           ///< >= 0: half the reply to command K+1, then the line is hung up
    long cutRecord = -1;                ///< > 0: record line k of each transfer stops halfway, CR follows
    long dropInRecord = -1;             ///< > 0: record line k of each transfer stops halfway, then silence
    bool recordAtRetry = false;         ///< a live record falls due as each "PLIK_RETRY" comes: it goes first
    long garbageBurst = 0;              ///< > 0: this many random bytes (any value) in one burst...
    long garbageBurstAfter = -1;        ///< ...right after the reply to command K (>= 0)
    Micros muteAfter = -1;              ///< >= 0: this long after the port's first opening, silence...
    Micros muteFor = 0;                 ///< ...for this long; 0: for ever
};

/// The logger as its serial line sees it. It is fed with received bytes and the state of the
/// line, each stamped with the driver's time, and hands back the bytes whose moment on the wire
/// has come: it models the UART too, so pacing, delays and the record schedule are all decided
/// here and can be tested with a simulated clock.
class Device
{
public:
    Device(const DeviceConfig& config, Micros now);

    /// The far end's state: whether its port is open, and at which rate it set the line.
    void SetLine(bool open, int rate, Micros now);
    /// The USB adapter was pulled: the line closes, and the logger, running on its own
    /// power, drops any conversation, so the next opening finds it streaming.
    void Unplug(Micros now);
    void Receive(std::string_view bytes, Micros now);
    /// Bytes whose last bit has left the UART by `now`.
    std::string Transmit(Micros now);
    /// The earliest time at which Transmit() may have something new; INT64_MAX when idle.
    Micros NextWakeup() const;

    /// At the start of a list or a transfer, how many bytes of the stream were still to go
    /// out ahead of its reply ("-1" otherwise); taken once, for the transcript.
    long TakeStreamAheadOfReply();

    /// The line was hung up on purpose (fault option): the driver closes it and ends.
    bool HungUp() const { return m_hungUp; }

    /// Register 504: the number of the latest measurement.
    std::uint32_t Counter() const { return m_counter; }
    bool InCommandMode() const { return m_mode == Mode::Command; }
    const Card& GetCard() const { return m_card; }
    /// The line waits for room instead of losing bytes (a burst must arrive whole).
    bool FlowControlled() const { return m_config.garbageBurst > 0; }
    Micros ByteTime() const { return m_byteTime; }

private:
    static constexpr Micros kNever = INT64_MAX;

    enum class Mode { Streaming, Command, FileList, FileRecords };
    enum class Mute { Before, On, Over };

    struct Chunk
    {
        std::string bytes;
        Micros start;       ///< the first bit of bytes[0]
        Micros byteTime;
        std::size_t sent = 0;

        Micros DueOf(std::size_t i) const { return start + static_cast<Micros>(i + 1) * byteTime; }
    };

    bool RateMatches() const { return m_lineRate == m_config.rate; }
    bool Streams() const
    {
        return m_open && m_mode == Mode::Streaming && !m_silent && !m_hungUp && m_mute != Mute::On;
    }
    bool Deaf() const { return !m_open || m_silent || m_hungUp || m_mute == Mute::On; }

    void Advance(Micros now);
    /// Records and noise bursts due by `until`.
    void Stream(Micros until);
    void StartMute();
    void TakeByte(char c, Micros now);
    void OnEscape(Micros now);
    void OnLine(const std::string& line, Micros now);
    bool CountCommand();

    std::string Execute(const std::string& command, Micros now);
    std::string WriteStatus(const std::string& items, Micros now);
    void StartFileList(Micros now);
    void StartFileRecords(const std::string& arguments, Micros now);
    void NextFileLine(Micros now);
    /// The fault options on a record line of a transfer: true when they sent it.
    bool SendFaultyRecord(const std::string& line, Micros now);
    void ResumeStreaming(Micros from);

    void QueueReply(const std::string& text, Micros now);
    Micros NextFreeRunSlot(Micros from) const;
    std::string Malformed(std::string record) const;
    void QueueGarbage(std::size_t minLength, std::size_t maxLength, Micros now);
    void QueueBurst(Micros now);
    void Queue(std::string bytes, Micros start, Micros byteTime);

    DeviceConfig m_config;
    Micros m_byteTime;                  ///< 10 bits per byte at the configured rate

    Thermometers m_thermometers;
    Card m_card;
    DeviceClock m_clock;

    // line
    bool m_open = false;
    int m_lineRate = 0;
    std::deque<Chunk> m_tx;
    Micros m_lineFree = 0;              ///< when the last queued byte has left

    // receiver
    std::string m_input;
    bool m_inputOverflow = false;
    bool m_lastWasCR = false;
    int m_plusRun = 0;

    // protocol
    Mode m_mode = Mode::Streaming;
    long m_commands = 0;
    bool m_silent = false;
    bool m_hungUp = false;
    std::uint64_t m_garbageState;

    // measurement
    Micros m_nextRecord;
    Micros m_nextGarbage;
    std::uint32_t m_counter = 0;
    long m_writes = 0; ///< write commands received, for refuseWritesEvery
    std::uint64_t m_sample = 0;         ///< live samples since power-up; drives the values
    std::array<int, 7> m_status;
    Micros m_period;
    std::int64_t m_cycleStart = 0;
    int m_cycleStartWeekday = 1;
    int m_cycleNumber = 0;

    // file conversation
    const CardFile* m_file = nullptr;   ///< FileRecords: the file being sent
    std::size_t m_fileIndex = 0;        ///< FileList: next entry
    std::uint32_t m_recordNext = 0;     ///< FileRecords: next record number
    std::uint32_t m_recordLast = 0;
    long m_recordsSent = 0;             ///< FileRecords: lines of this transfer so far
    Micros m_fileDeadline = 0;
    Micros m_commandDeadline = 0;       ///< Command mode with a timeout: when it ends
    long m_streamAhead = -1;            ///< see TakeStreamAheadOfReply

    // conversation faults
    Micros m_powerUp = 0;               ///< free-running schedule: its origin
    bool m_extraLineSent = false;
    bool m_burstSent = false;
    Micros m_hangupAt = -1;             ///< >= 0: the half reply has left; hang up then
    Mute m_mute = Mute::Before;
    Micros m_muteStart = kNever;        ///< set at the port's first opening
    Micros m_muteEnd = kNever;
};

/// The live period in whole seconds, at least one: what register 501 shows, and the card
/// files' period when none is given.
std::int64_t DefaultFilePeriod(Micros livePeriod);

} // namespace lkt4sim
