// Name:        readings.cpp
// Purpose:     Thermometer values and the measurement record text
// ============================================================================

#include "tools/lkt4sim/readings.h"

#include "tools/lkt4sim/calendar.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace lkt4sim
{

// Sent in place of the number for a thermometer marked absent, followed by the same 'C' as a real
// value.
const char* const kAbsentValue = "---.--";

// The splitmix64 finalizer. It is deterministic, so the same seed, sensor, series and sample
// always give the same value and the curves repeat run to run.
std::uint64_t Mix64(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

namespace
{

/// Uniform in [lo, hi) from a hash.
double Spread(std::uint64_t h, double lo, double hi)
{
    // Keeps the top 53 bits and divides by 2^53, giving a fraction in [0, 1). That fraction is
    // then scaled into [lo, hi).
    return lo + (hi - lo) * static_cast<double>(h >> 11) / 9007199254740992.0;
}

} // namespace

Thermometers::Thermometers(std::uint64_t seed, std::array<bool, kSensorCount> absent,
                           std::array<std::vector<double>, kSensorCount> live)
    : m_seed(seed), m_absent(absent), m_live(std::move(live))
{
}

double Thermometers::Celsius(int series, int sensor, std::uint64_t sample) const
{
    const std::vector<double>& live = m_live[sensor - 1];
    // Live values apply only to series 0 and cycle with the sample: with 3 values, samples 1, 2, 3
    // and 4 read indexes 0, 1, 2 and 0. Other series always use the curve.
    if (series == 0 && !live.empty())
        return live[(sample - 1) % live.size()];

    constexpr double kTwoPi = 6.283185307179586;
    // The sensor's place decides its level and how fast it swings; the series only shifts the phase.
    const std::uint64_t place = Mix64(m_seed * 31 + static_cast<std::uint64_t>(sensor));
    const std::uint64_t phase = Mix64(place ^ Mix64(static_cast<std::uint64_t>(series) + 1));

    const double level = Spread(place, 17.0, 26.0);
    const double fastPeriod = Spread(Mix64(place + 1), 300.0, 900.0);
    const double slowPeriod = Spread(Mix64(place + 2), 2000.0, 6000.0);
    const double fastAmp = Spread(Mix64(place + 3), 0.3, 1.5);
    const double slowAmp = Spread(Mix64(place + 4), 0.5, 2.0);
    const double n = static_cast<double>(sample);

    // Per-sample noise within ±0.03 °C, drawn from both the phase and the sample number, so it
    // differs between series.
    const double jitter = Spread(Mix64(phase ^ Mix64(sample)), -0.03, 0.03);
    return level
        + fastAmp * std::sin(kTwoPi * n / fastPeriod + Spread(phase, 0.0, kTwoPi))
        + slowAmp * std::sin(kTwoPi * n / slowPeriod + Spread(Mix64(phase), 0.0, kTwoPi))
        + jitter;
}

std::string Thermometers::ValueText(int series, int sensor, std::uint64_t sample) const
{
    if (Absent(sensor))
        return kAbsentValue;
    char buf[16];
    // Two decimals are used for both live values and curve values, for example 21.34.
    std::snprintf(buf, sizeof buf, "%.2f", Celsius(series, sensor, sample));
    return buf;
}

std::string FormatRecord(std::uint32_t number, std::int64_t clockSeconds,
                         const Thermometers& thermometers, int series, std::uint64_t sample)
{
    // Builds one line: the number, the time from FormatClockTime, then T1= to T8= each followed by
    // a value and 'C'.
    std::string record = "N:" + std::to_string(number) + " Time:" + FormatClockTime(clockSeconds);
    for (int sensor = 1; sensor <= kSensorCount; ++sensor)
    {
        record += " T" + std::to_string(sensor) + "=";
        record += thermometers.ValueText(series, sensor, sample);
        record += 'C';
    }
    return record;
}

} // namespace lkt4sim
