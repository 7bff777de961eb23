// Name:        readings.h
// Purpose:     Thermometer values and the measurement record text
// ============================================================================

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lkt4sim
{

constexpr int kSensorCount = 8;

/// Text of an absent thermometer's value.
extern const char* const kAbsentValue;

/// Plausible room temperatures that drift slowly, one smooth curve per sensor. A value is a pure
/// function of (seed, series, sensor, sample), so the live stream and every card file repeat
/// exactly for the same seed, whatever the wall clock says.
class Thermometers
{
public:
    /// `live[k]`, when not empty, replaces sensor k+1's curve in the live stream (series 0): its
    /// values in turn from sample 1 on, cycling.
    explicit Thermometers(std::uint64_t seed, std::array<bool, kSensorCount> absent = {},
                          std::array<std::vector<double>, kSensorCount> live = {});

    bool Absent(int sensor) const { return m_absent[sensor - 1]; }

    /// Degrees Celsius of sensor 1..8 at sample n of a series (0 = live stream, i = card file i).
    double Celsius(int series, int sensor, std::uint64_t sample) const;

    /// "21.37", or kAbsentValue for an absent sensor.
    std::string ValueText(int series, int sensor, std::uint64_t sample) const;

private:
    std::uint64_t m_seed;
    std::array<bool, kSensorCount> m_absent;
    std::array<std::vector<double>, kSensorCount> m_live;
};

/// "N:<n> Time:HH:MM:SS T1=<v>C ... T8=<v>C" without line end.
std::string FormatRecord(std::uint32_t number, std::int64_t clockSeconds,
                         const Thermometers& thermometers, int series, std::uint64_t sample);

/// splitmix64: small, fast and identical on every platform, unlike the std distributions.
std::uint64_t Mix64(std::uint64_t x);

} // namespace lkt4sim
