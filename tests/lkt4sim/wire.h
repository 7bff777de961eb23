// Name:        wire.h
// Purpose:     Drives a simulated logger on a simulated clock, the way the pty driver does
// ============================================================================

#pragma once

#include "tools/lkt4sim/device.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace lkt4sim::test
{

constexpr Micros kMs = 1000;
constexpr Micros kSec = kMicrosPerSecond;

/// 2026-12-14 14:05:09, a Monday.
inline std::int64_t TestClock()
{
    return ToSeconds(CivilTime{ 2026, 12, 14, 14, 5, 9 });
}

inline DeviceConfig TestConfig()
{
    DeviceConfig config;
    config.clock = TestClock();
    config.seed = 7;
    config.card.periodSeconds = 60;
    return config;
}

/// The far end of the line: it jumps from one wake-up of the device to the next, so every byte
/// is seen at the exact moment the device releases it.
class Wire
{
public:
    struct Byte
    {
        Micros time;
        char value;
    };

    explicit Wire(const DeviceConfig& config) : m_device(config, 0) {}

    Device& GetDevice() { return m_device; }
    Micros Now() const { return m_now; }

    void Open(int rate = 115200) { m_device.SetLine(true, rate, m_now); }
    void Close() { m_device.SetLine(false, 0, m_now); }
    void Send(std::string_view bytes) { m_device.Receive(bytes, m_now); }

    /// Everything the device sends within `duration`.
    std::string RunFor(Micros duration)
    {
        const Micros end = m_now + duration;
        while (Step(end))
        {
        }
        return Take(m_pending.size());
    }

    /// The next bytes up to and including `terminator`, or "" when none comes within `timeout`.
    std::string ReadUntil(char terminator, Micros timeout = 5 * kSec)
    {
        const Micros end = m_now + timeout;
        std::size_t at;
        while ((at = m_pending.find(terminator)) == std::string::npos)
            if (!Step(end))
                return "";
        return Take(at + 1);
    }

    std::string Ask(std::string_view command)
    {
        Send(command);
        return ReadUntil('\r');
    }

    /// Time at which each byte ever received arrived.
    const std::vector<Byte>& Log() const { return m_log; }

private:
    /// Moves to the device's next wake-up, never past `end`; false once `end` is reached.
    bool Step(Micros end)
    {
        if (m_now >= end)
            return false;
        m_now = std::max(m_now, std::min(m_device.NextWakeup(), end));
        for (char c : m_device.Transmit(m_now))
        {
            m_pending += c;
            m_log.push_back({ m_now, c });
        }
        return true;
    }

    std::string Take(std::size_t n)
    {
        std::string out = m_pending.substr(0, n);
        m_pending.erase(0, n);
        return out;
    }

    Device m_device;
    Micros m_now = 0;
    std::string m_pending;
    std::vector<Byte> m_log;
};

/// A record or file line split at its blanks.
inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= line.size())
    {
        const std::size_t blank = std::min(line.find(' ', pos), line.size());
        out.push_back(line.substr(pos, blank - pos));
        pos = blank + 1;
    }
    return out;
}

} // namespace lkt4sim::test
