// Name:        device.cpp
// Purpose:     The LKT4 logger's behaviour on its serial line, without any real I/O
// ============================================================================

#include "tools/lkt4sim/device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lkt4sim
{

namespace
{

/// A command line longer than this cannot be valid; the rest is dropped until CR.
constexpr std::size_t kMaxLine = 512;

/// A file conversation that the far end abandons must not silence the stream for ever.
constexpr Micros kFileIdle = 10 * kMicrosPerSecond;

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

/// Exactly `count` decimal digits at `pos`, or -1.
int Digits(const std::string& s, std::size_t pos, std::size_t count)
{
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

/// "HH:MM:SS", the only form the program sends.
bool ParseTime(const std::string& s, int& h, int& m, int& sec)
{
    if (s.size() != 8 || s[2] != ':' || s[5] != ':')
        return false;
    h = Digits(s, 0, 2);
    m = Digits(s, 3, 2);
    sec = Digits(s, 6, 2);
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && sec >= 0 && sec <= 59;
}

/// "YYYY-MM-DD-W"; the clock chip keeps a two-digit year, hence 2000..2099.
bool ParseDate(const std::string& s, int& y, int& mo, int& d, int& w)
{
    if (s.size() != 12 || s[4] != '-' || s[7] != '-' || s[10] != '-')
        return false;
    y = Digits(s, 0, 4);
    mo = Digits(s, 5, 2);
    d = Digits(s, 8, 2);
    w = Digits(s, 11, 1);
    return y >= 2000 && y <= 2099 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo)
        && w >= 1 && w <= 7;
}

long long AtoiLike(const std::string& s)
{
    return std::strtoll(s.c_str(), nullptr, 10);
}

} // namespace

std::int64_t DefaultFilePeriod(Micros livePeriod)
{
    return std::max<std::int64_t>(1, (livePeriod + kMicrosPerSecond / 2) / kMicrosPerSecond);
}

Device::Device(const DeviceConfig& config, Micros now)
    : m_config(config),
      m_byteTime((10 * kMicrosPerSecond + config.rate / 2) / config.rate),
      m_thermometers(config.seed, config.absent, config.liveValues),
      m_card(config.card, config.clock, m_thermometers),
      m_clock(config.clock, now),
      m_lineFree(now),
      m_garbageState(Mix64(config.seed ^ 0x6c6b7434ULL)),
      m_nextRecord(now + config.period),
      m_nextGarbage(now + config.garbageEvery),
      m_status(config.status),
      m_period(config.period),
      m_powerUp(now)
{
    // Until a cycle is started the registers describe the newest file on the card.
    const auto& files = m_card.Files();
    m_cycleNumber = static_cast<int>(files.size());
    m_cycleStart = files.empty() ? config.clock : files.back().start;
    m_cycleStartWeekday = WeekdayOfDays(m_cycleStart / 86400);
    if (m_status[0] == 1)
    {
        ++m_cycleNumber;
        m_cycleStart = config.clock;
        m_cycleStartWeekday = WeekdayOfDays(m_cycleStart / 86400);
    }
}

// ----------------------------------------------------------------------------
// line
// ----------------------------------------------------------------------------

void Device::SetLine(bool open, int rate, Micros now)
{
    Advance(now);
    if (open != m_open)
    {
        // A closed port throws away whatever was in flight, in both directions; after an open
        // the first record is a whole period away, so a probe sent at once meets a quiet line.
        m_tx.clear();
        m_lineFree = now;
        m_input.clear();
        m_inputOverflow = false;
        m_lastWasCR = false;
        m_plusRun = 0;
        if (open && m_mute == Mute::Before && m_muteStart == kNever && m_config.muteAfter >= 0)
        {
            m_muteStart = now + m_config.muteAfter;
            m_muteEnd = m_config.muteFor > 0 ? m_muteStart + m_config.muteFor : kNever;
        }
        if (open)
        {
            m_nextRecord = m_config.freeRun ? NextFreeRunSlot(now)
                                            : now + (m_config.firstRecord >= 0 ? m_config.firstRecord : m_period);
            m_nextGarbage = now + m_config.garbageEvery;
        }
        m_open = open;
    }
    m_lineRate = rate;
}

void Device::Unplug(Micros now)
{
    SetLine(false, 0, now);
    if (m_mode != Mode::Streaming)
        ResumeStreaming(now);
}

void Device::Receive(std::string_view bytes, Micros now)
{
    Advance(now);
    for (char c : bytes)
    {
        // A silenced device answers nothing, not even with noise.
        if (Deaf())
            return;
        TakeByte(c, now);
    }
}

std::string Device::Transmit(Micros now)
{
    Advance(now);
    std::string out;
    while (!m_tx.empty())
    {
        Chunk& chunk = m_tx.front();
        while (chunk.sent < chunk.bytes.size() && chunk.DueOf(chunk.sent) <= now)
            out += chunk.bytes[chunk.sent++];
        if (chunk.sent < chunk.bytes.size())
            break;
        m_tx.pop_front();
    }
    return out;
}

Micros Device::NextWakeup() const
{
    Micros next = std::numeric_limits<Micros>::max();
    if (!m_tx.empty())
        next = m_tx.front().DueOf(m_tx.front().sent);
    if (Streams())
    {
        next = std::min(next, std::max(m_nextRecord, m_lineFree));
        if (m_config.garbageEvery > 0)
            next = std::min(next, std::max(m_nextGarbage, m_lineFree));
    }
    if (m_mode == Mode::FileList || m_mode == Mode::FileRecords)
        next = std::min(next, m_fileDeadline);
    if (m_mode == Mode::Command && m_config.commandTimeout > 0)
        next = std::min(next, m_commandDeadline);
    if (m_hangupAt >= 0 && !m_hungUp)
        next = std::min(next, m_hangupAt);
    if (m_mute == Mute::Before)
        next = std::min(next, m_muteStart);
    if (m_mute == Mute::On)
        next = std::min(next, m_muteEnd);
    return next;
}

void Device::Advance(Micros now)
{
    if (m_hangupAt >= 0 && now >= m_hangupAt)
        m_hungUp = true;
    if ((m_mode == Mode::FileList || m_mode == Mode::FileRecords) && now >= m_fileDeadline)
        ResumeStreaming(m_fileDeadline);
    if (m_mode == Mode::Command && m_config.commandTimeout > 0 && now >= m_commandDeadline)
        ResumeStreaming(m_commandDeadline);

    if (m_mute == Mute::Before && now >= m_muteStart)
    {
        Stream(m_muteStart - 1);
        StartMute();
    }
    if (m_mute == Mute::On && now >= m_muteEnd)
    {
        // A fresh schedule: the records missed meanwhile are not caught up.
        m_mute = Mute::Over;
        ResumeStreaming(m_muteEnd);
    }
    Stream(now);
}

void Device::Stream(Micros until)
{
    // Records and noise bursts in time order; neither starts before the line is free, so a
    // slow rate stretches the schedule instead of piling records up.
    while (Streams())
    {
        const bool noise = m_config.garbageEvery > 0 && m_nextGarbage < m_nextRecord;
        const Micros due = std::max(noise ? m_nextGarbage : m_nextRecord, m_lineFree);
        if (due > until)
            break;
        if (noise)
        {
            QueueGarbage(4, 12, due);
            m_nextGarbage = std::max(m_nextGarbage + m_config.garbageEvery, due);
            continue;
        }
        ++m_counter;
        ++m_sample;
        if (RateMatches())
            Queue(Malformed(FormatRecord(m_counter, m_clock.Seconds(due), m_thermometers, 0, m_sample)) + "\r\n",
                  due, m_byteTime);
        else
            QueueGarbage(3, 6, due);
        m_nextRecord = std::max(m_nextRecord + m_period, due);
    }
}

void Device::StartMute()
{
    // A line already begun ends whole, so the mute alone never cuts one; what was queued
    // behind it is lost, and so is a command half received.
    m_mute = Mute::On;
    const std::size_t queued = m_tx.size();
    while (!m_tx.empty() && m_tx.back().start >= m_muteStart)
        m_tx.pop_back();
    if (m_tx.size() != queued)
        m_lineFree = m_tx.empty() ? m_muteStart : m_tx.back().DueOf(m_tx.back().bytes.size() - 1);
    m_input.clear();
    m_inputOverflow = false;
    m_lastWasCR = false;
    m_plusRun = 0;
}

// ----------------------------------------------------------------------------
// receiver
// ----------------------------------------------------------------------------

void Device::TakeByte(char c, Micros now)
{
    if (c == '\n' && m_lastWasCR)
    {
        m_lastWasCR = false;
        return;
    }
    m_lastWasCR = c == '\r';

    // "+++" needs no terminator and counts wherever it stands.
    if (c == '+')
    {
        if (++m_plusRun == 3)
        {
            m_plusRun = 0;
            m_input.clear();
            m_inputOverflow = false;
            OnEscape(now);
            return;
        }
    }
    else
    {
        m_plusRun = 0;
    }

    if (c == '\r')
    {
        std::string line;
        line.swap(m_input);
        if (m_inputOverflow)
            line = "\x01";  // matches no command
        m_inputOverflow = false;
        OnLine(line, now);
        return;
    }
    if (m_input.size() < kMaxLine)
        m_input += c;
    else
        m_inputOverflow = true;
}

bool Device::CountCommand()
{
    ++m_commands;
    if (m_config.hangupAfter >= 0 && m_commands > m_config.hangupAfter)
    {
        m_hungUp = true;
        m_tx.clear();
        return false;
    }
    if (m_config.silentAfter >= 0 && m_commands > m_config.silentAfter)
    {
        m_silent = true;
        return false;
    }
    return true;
}

void Device::OnEscape(Micros now)
{
    // At a foreign rate the UART sees only framing errors: nothing is understood, and what
    // the device would have answered reaches the far end as noise.
    if (!RateMatches())
    {
        QueueGarbage(3, 6, now);
        return;
    }
    if (!CountCommand())
        return;
    m_mode = Mode::Command;
    m_file = nullptr;
    m_commandDeadline = now + m_config.commandTimeout;
    QueueReply(m_config.lfBeforeOk ? "\nOK" : "OK", now);
}

void Device::OnLine(const std::string& line, Micros now)
{
    const bool fileCommand = line == "PLIK_LIST" || line == "OKF" || StartsWith(line, "PLIK_RETRY");
    if (m_mode != Mode::Command && !fileCommand)
        return;  // while streaming anything else goes unanswered
    if (!RateMatches())
    {
        QueueGarbage(3, 6, now);
        return;
    }
    if (!CountCommand())
        return;

    if (m_mode == Mode::Command)
    {
        m_commandDeadline = now + m_config.commandTimeout;
        QueueReply(Execute(line, now), now);
        if (line == "ATO")
            ResumeStreaming(now);
    }
    else if (line == "PLIK_LIST")
    {
        StartFileList(now);
    }
    else if (line == "OKF")
    {
        NextFileLine(now);
    }
    else
    {
        std::string arguments = line.substr(10);
        if (!arguments.empty() && arguments[0] == ' ')
            arguments.erase(0, 1);
        StartFileRecords(arguments, now);
    }
}

// ----------------------------------------------------------------------------
// command mode
// ----------------------------------------------------------------------------

std::string Device::Execute(const std::string& command, Micros now)
{
    if (command == "ATO")
        return "OK";
    if (command == "AT/N")
        return "AT/N<" + m_config.number;
    if (command == "AT/V")
        return "AT/V<" + m_config.version;
    if (command == "ATS500>")
    {
        std::string reply = "AT$S500<";
        for (int k = 0; k < 7; ++k)
            reply += " " + std::to_string(k + 1) + "=" + std::to_string(m_status[k]);
        return reply;
    }
    if (command == "ATS501>")
        return "AT$S501< " + FormatClockTime(DefaultFilePeriod(m_period));  // a fast test period shows as 1 s
    if (command == "ATS502>")
        return "AT$S502< " + FormatClockDate(m_cycleStart, m_cycleStartWeekday);
    if (command == "ATS503>")
        return "AT$S503< " + FormatClockTime(m_cycleStart);
    if (command == "ATS504>")
        return "AT$S504< " + std::to_string(m_counter);
    if (command == "ATS505>")
        return "AT$S505< " + CardFileName(m_cycleNumber);
    if (command == "ATS230>")
        return "AT$S230< " + FormatClockTime(m_clock.Seconds(now));
    if (command == "ATS231>")
        return "AT$S231< " + FormatClockDate(m_clock.Seconds(now), m_clock.Weekday(now));

    const bool write = StartsWith(command, "ATS500=") || StartsWith(command, "ATS501=") ||
                       StartsWith(command, "AT$S230=") || StartsWith(command, "AT$S231=");
    if (write && m_config.refuseWritesEvery > 0 && ++m_writes % m_config.refuseWritesEvery == 0)
        return "ERROR";
    if (StartsWith(command, "ATS500="))
        return WriteStatus(command.substr(7), now);

    int h = 0, m = 0, s = 0;
    if (StartsWith(command, "ATS501="))
    {
        if (!ParseTime(command.substr(7), h, m, s) || h + m + s == 0)
            return "ERROR";
        m_period = (h * 3600 + m * 60 + s) * kMicrosPerSecond;
        return "OK";
    }
    if (StartsWith(command, "AT$S230="))
    {
        if (!ParseTime(command.substr(8), h, m, s))
            return "ERROR";
        m_clock.SetTime(h, m, s, now);
        return "OK";
    }
    int y = 0, mo = 0, d = 0, w = 0;
    if (StartsWith(command, "AT$S231="))
    {
        if (!ParseDate(command.substr(8), y, mo, d, w))
            return "ERROR";
        m_clock.SetDate(y, mo, d, w, now);
        return "OK";
    }
    return "ERROR";
}

std::string Device::WriteStatus(const std::string& items, Micros now)
{
    // " 1=v 2=v ... 7=v": all seven, in order, each 0 or 1.
    std::array<int, 7> next{};
    if (items.size() != 28)
        return "ERROR";
    for (int k = 0; k < 7; ++k)
    {
        const std::size_t at = static_cast<std::size_t>(k) * 4;
        if (items[at] != ' ' || items[at + 1] != '1' + k || items[at + 2] != '='
            || (items[at + 3] != '0' && items[at + 3] != '1'))
            return "ERROR";
        next[k] = items[at + 3] - '0';
    }
    if (m_status[0] == 0 && next[0] == 1)
    {
        // A new cycle: new file, counting from zero, started now.
        ++m_cycleNumber;
        m_cycleStart = m_clock.Seconds(now);
        m_cycleStartWeekday = m_clock.Weekday(now);
        m_counter = 0;
    }
    m_status = next;
    return "OK";
}

void Device::ResumeStreaming(Micros from)
{
    m_mode = Mode::Streaming;
    m_file = nullptr;
    const Micros base = std::max(from, m_lineFree);
    m_nextRecord = m_config.freeRun ? NextFreeRunSlot(base) : base + m_period;
    m_nextGarbage = base + m_config.garbageEvery;
}

// ----------------------------------------------------------------------------
// file conversation
// ----------------------------------------------------------------------------

long Device::TakeStreamAheadOfReply()
{
    const long ahead = m_streamAhead;
    m_streamAhead = -1;
    return ahead;
}

void Device::StartFileList(Micros now)
{
    m_streamAhead = 0;
    for (const Chunk& chunk : m_tx)
        m_streamAhead += static_cast<long>(chunk.bytes.size() - chunk.sent);
    m_mode = Mode::FileList;
    m_fileIndex = 0;
    NextFileLine(now);
}

void Device::StartFileRecords(const std::string& arguments, Micros now)
{
    if (m_config.recordAtRetry && m_mode == Mode::Streaming)
    {
        // The measurement falls due as the command comes in: its record leaves first.
        ++m_counter;
        ++m_sample;
        Queue(FormatRecord(m_counter, m_clock.Seconds(now), m_thermometers, 0, m_sample) + "\r\n",
              std::max(now, m_lineFree), m_byteTime);
    }
    // "name;first;last"
    m_streamAhead = 0;
    for (const Chunk& chunk : m_tx)
        m_streamAhead += static_cast<long>(chunk.bytes.size() - chunk.sent);
    m_mode = Mode::FileRecords;
    m_file = nullptr;
    m_recordsSent = 0;
    const std::size_t first = arguments.find(';');
    const std::size_t second = first == std::string::npos ? first : arguments.find(';', first + 1);
    if (second != std::string::npos)
    {
        m_file = m_card.Find(arguments.substr(0, first));
        const long long from = AtoiLike(arguments.substr(first + 1, second - first - 1));
        const long long to = AtoiLike(arguments.substr(second + 1));
        if (m_file)
        {
            const long long lo = std::max<long long>(from, 1);
            const long long hi = std::min<long long>(to, m_file->count);
            m_recordNext = static_cast<std::uint32_t>(lo <= hi ? lo : 1);
            m_recordLast = static_cast<std::uint32_t>(lo <= hi ? hi : 0);
        }
    }
    NextFileLine(now);
}

void Device::NextFileLine(Micros now)
{
    const auto& files = m_card.Files();
    if (m_mode == Mode::FileList && m_fileIndex < files.size())
    {
        QueueReply(m_card.EntryLine(files[m_fileIndex++]), now);
        m_fileDeadline = now + kFileIdle;
        return;
    }
    if (m_mode == Mode::FileRecords && m_file && m_recordNext <= m_recordLast)
    {
        const std::string line = m_card.RecordLine(*m_file, m_recordNext++);
        ++m_recordsSent;
        if (!SendFaultyRecord(line, now))
            QueueReply(line, now);
        m_fileDeadline = now + kFileIdle;
        return;
    }
    // The end of a list or a transfer, an empty range, an unknown file, or a stray "OKF".
    QueueReply("OK", now);
    ResumeStreaming(now);
}

bool Device::SendFaultyRecord(const std::string& line, Micros now)
{
    const std::string half = line.substr(0, line.size() / 2);
    if (m_recordsSent == m_config.dropInRecord)
    {
        // The cable is pulled mid-line: no CR, and nothing more, not even records.
        Queue(half, std::max(now + m_config.replyDelay, m_lineFree), std::max(m_byteTime, m_config.trickle));
        m_silent = true;
        return true;
    }
    if (m_recordsSent == m_config.cutRecord)
    {
        QueueReply(half, now);
        return true;
    }
    return false;
}

// ----------------------------------------------------------------------------
// transmitter
// ----------------------------------------------------------------------------

void Device::QueueReply(const std::string& text, Micros now)
{
    const Micros byteTime = std::max(m_byteTime, m_config.trickle);
    const Micros start = std::max(now + m_config.replyDelay, m_lineFree);
    const std::string end = m_config.crlf ? "\r\n" : "\r";
    Micros replyStart = start;
    if (m_config.extraLineAfter >= 0 && m_commands == m_config.extraLineAfter + 1 && !m_extraLineSent)
    {
        m_extraLineSent = true;
        Micros at = start;
        for (long i = 0; i < m_config.extraLines; ++i)
        {
            Queue(m_config.extraLine + end, std::max(at, m_lineFree), byteTime);
            at = m_lineFree + m_config.extraLineGap;
        }
        replyStart = at;
    }
    if (m_config.hangupMidReply >= 0 && m_commands == m_config.hangupMidReply + 1 && m_hangupAt < 0)
    {
        // Half the reply, no terminator; the line goes a little after its last byte.
        const std::string half = (text + end).substr(0, (text.size() + end.size()) / 2);
        Queue(half, std::max(start, m_lineFree), byteTime);
        m_hangupAt = m_lineFree + 50 * kMicrosPerSecond / 1000;
        return;
    }
    Queue(text + end, std::max(replyStart, m_lineFree), byteTime);
    if (m_config.garbageBurst > 0 && m_commands == m_config.garbageBurstAfter && !m_burstSent)
    {
        m_burstSent = true;
        QueueBurst(m_lineFree);
    }
}

Micros Device::NextFreeRunSlot(Micros from) const
{
    // The logger measures on its own clock from power-up; the port's opening does not move it.
    const Micros origin = m_powerUp + (m_config.firstRecord >= 0 ? m_config.firstRecord : m_period);
    if (from <= origin)
        return origin;
    const Micros periods = (from - origin + m_period - 1) / m_period;
    return origin + periods * m_period;
}

std::string Device::Malformed(std::string record) const
{
    if (m_config.malformedEvery <= 0 || m_counter % m_config.malformedEvery != 0)
        return record;
    if ((m_counter / m_config.malformedEvery) % 2 == 1)
    {
        // A key missing: " T4=" and its value dropped.
        const std::size_t at = record.find(" T4=");
        const std::size_t next = at == std::string::npos ? at : record.find(' ', at + 1);
        if (at != std::string::npos)
            record.erase(at, next == std::string::npos ? std::string::npos : next - at);
        return record;
    }
    if (!record.empty() && record.back() == 'C')
        record.pop_back();  // "T8=" without its "C"
    return record;
}

void Device::QueueGarbage(std::size_t minLength, std::size_t maxLength, Micros at)
{
    // Framing errors come out with the high bit set: never a letter, CR or NUL, so noise
    // can neither fake "OK" nor a record key.
    m_garbageState = Mix64(m_garbageState);
    const std::size_t length = minLength + m_garbageState % (maxLength - minLength + 1);
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
    {
        m_garbageState = Mix64(m_garbageState);
        bytes += static_cast<char>(0x80 | (m_garbageState & 0x7f));
    }
    Queue(std::move(bytes), std::max(at, m_lineFree), m_byteTime);
}

void Device::QueueBurst(Micros at)
{
    // Any byte value, CR, LF, NUL and letters included, all due at once: the line sends
    // them as fast as the far end takes them. A stream of its own, so the seed's records
    // and noise stay as they are.
    std::uint64_t state = Mix64(m_config.seed ^ 0x6275727374ULL);
    std::string bytes(static_cast<std::size_t>(m_config.garbageBurst), '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 8)
    {
        state = Mix64(state);
        for (std::size_t k = 0; k < 8 && i + k < bytes.size(); ++k)
            bytes[i + k] = static_cast<char>((state >> (8 * k)) & 0xff);
    }
    Queue(std::move(bytes), std::max(at, m_lineFree), 0);
}

void Device::Queue(std::string bytes, Micros start, Micros byteTime)
{
    if (bytes.empty())
        return;
    m_lineFree = start + static_cast<Micros>(bytes.size()) * byteTime;
    m_tx.push_back(Chunk{ std::move(bytes), start, byteTime });
}

} // namespace lkt4sim
