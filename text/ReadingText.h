/////////////////////////////////////////////////////////////////////////////
// Name:        text/ReadingText.h
// Purpose:     Reading thermometer values from cell texts
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/LoggerText.h"

/// Thermometers of the logger, keys "T1=".."T8=".
constexpr int SENSOR_COUNT = 8;

/// The key of thermometer s+1: "T1=" for s = 0.
std::string SensorKey(int s);

/// The number written after key in text: the text after the first key, white space
/// skipped; a sign moved up to the first digit after it (none: no value); the longest
/// decimal number at the start (a fraction and an exponent included, "." as the point;
/// none: 0). A 0 counts only when the text (after the sign step) begins with the digit 0.
/// Numbers that a 32-bit float cannot hold are no value. No key: no value.
std::optional<float> ParseReading(std::string_view text, std::string_view key);

/// ParseReadingAfterKey for any text; the inline part only reads the logger's own shape.
std::optional<float> ParseReadingGeneral(std::string_view rest);
/// The same reading as the double nearest its decimal text, as strtod gives it, so that it
/// compares with a limit typed to any precision as the two texts do. No value where
/// ParseReadingAfterKey has none.
std::optional<double> ParseReadingExact(std::string_view rest);

/// Positions of the first "T1=".."T8=" in text; returns a bit per key found (bit s for
/// thermometer s+1). Positions of keys not found are left alone.
[[gnu::always_inline]] inline unsigned FindSensorKeys(std::string_view text, std::array<std::size_t, SENSOR_COUNT>& positions)
{
    // Inline and byte by byte: it runs for every cell of every drawing, on short texts.
    unsigned found = 0;
    const char* const p = text.data();
    for (std::size_t i = 2; i < text.size(); ++i)
    {
        if (p[i] != '=' || p[i - 2] != 'T')
            continue;
        const unsigned s = static_cast<unsigned char>(p[i - 1]) - '1';
        if (s < SENSOR_COUNT && !(found & (1u << s)))
        {
            found |= 1u << s;
            positions[s] = i - 2;
        }
    }
    return found;
}

/// ParseReading for the text just after a key.
[[gnu::always_inline]] inline std::optional<float> ParseReadingAfterKey(std::string_view rest)
{
    // The logger's own shape, "21.50C" or "-3.1C", is read here at once. Anything else
    // (blanks, a sign away from its digit, zeros, exponents, long numbers) takes the
    // general road.
    const char* p = rest.data();
    const char* const end = p + rest.size();
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    const char* const digits = p;
    uint64_t mantissa = 0;
    while (p < end && IsDigit(*p) && p - digits < 15)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    int fraction = 0;
    if (p > digits && p < end && *p == '.')
    {
        ++p;
        while (p < end && IsDigit(*p) && fraction < 8)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0'), ++fraction;
    }
    const bool clean = p > digits && (p == end || (!IsDigit(*p) && *p != 'e' && *p != 'E' && *p != '.'));
    if (!clean || mantissa == 0)
        return ParseReadingGeneral(rest);
    // Up to 6 decimals below 65536: times the double nearest 10^-fraction, which is off by
    // too little to change the float that strtod's double rounds to (such a number is
    // never near the midpoint of two floats). Otherwise the exact quotient.
    static constexpr double POWERS[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static constexpr double INVERSES[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6};
    const double value = fraction <= 6 && mantissa < static_cast<uint64_t>(65536) * static_cast<uint64_t>(POWERS[fraction])
                             ? static_cast<double>(mantissa) * INVERSES[fraction]
                             : static_cast<double>(mantissa) / POWERS[fraction];
    return static_cast<float>(negative ? -value : value);
}
