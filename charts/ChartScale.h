/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartScale.h
// Purpose:     Reading thermometer values from cell texts, and the chart's scale
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/LoggerText.h"

/// Marker for "no reading" in tMin and tMax.
constexpr float NO_VALUE = -300.0f;

/// x of the vertical axis and y of its upper end.
constexpr int AXIS_LEFT = 50;
constexpr int AXIS_TOP = 30;
/// Pixels between grid lines, in both directions.
constexpr int GRID_STEP = 50;
/// axisRight = width - AXIS_RIGHT_GAP, axisBottom = height - AXIS_BOTTOM_GAP.
constexpr int AXIS_RIGHT_GAP = 40;
constexpr int AXIS_BOTTOM_GAP = 40;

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

/// Running lowest and highest reading, then rounded out to whole degrees.
struct TemperatureRange
{
    float low = NO_VALUE;
    float high = NO_VALUE;

    void Add(float v)
    {
        if (high == NO_VALUE)
            low = high = v;
        else
        {
            if (v > high)
                high = v;
            if (v < low)
                low = v;
        }
    }
    bool Empty() const { return low == NO_VALUE || high == NO_VALUE; }
    /// floor(low), ceil(high); NO_VALUE stays.
    TemperatureRange Rounded() const;
};

/// Axes and grid of a panel of the given size.
struct ChartGrid
{
    int width = 0;
    int height = 0;
    int axisRight = 0;
    int axisBottom = 0;
    int rowLines = 0; ///< horizontal grid lines
    int colLines = 0; ///< vertical grid lines

    /// Room for the scale: two horizontal lines and one vertical one at least.
    bool HasRoomForScale() const { return rowLines >= 2 && colLines >= 1; }
};
ChartGrid ComputeChartGrid(int width, int height);

/// A label of an axis: the grid line k it stands at, and its text.
struct AxisLabel
{
    int k;
    std::string text;
};

/// Rows between two vertical grid lines, and the row axis's labels.
struct RowAxis
{
    int stepN = 1;
    std::vector<AxisLabel> labels;
};
/// A short table (fewer rows than horizontal lines, and no more rows than vertical lines)
/// gets one row per vertical line with even labels; otherwise stepN = ceil(rows / colLines)
/// with odd labels. Needs colLines >= 1.
RowAxis ComputeRowAxis(int rowLines, int colLines, int rowCount);

/// Degrees between two horizontal grid lines: ceil((tMax - tMin) / (rowLines - 1)).
/// Needs rowLines >= 2.
float ComputeStepT(float tMin, float tMax, int rowLines);

/// Labels of the temperature axis: tMin + k*stepT as "%1.1f" (at most 9 characters) for
/// k = 0, 2, 4, .. below rowLines; only k = 0 when tMin == tMax.
std::vector<AxisLabel> TemperatureLabels(float tMin, float tMax, float stepT, int rowLines);

/// Pixel column of chart row i: AXIS_LEFT + trunc(i / stepN * GRID_STEP).
inline int ChartPointX(int i, int stepN)
{
    const double q = static_cast<double>(i) / (stepN > 1 ? stepN : 1) * GRID_STEP;
    return AXIS_LEFT + static_cast<int>(q); // q >= 0: the cast truncates
}

/// Pixel line of reading v: (axisBottom - GRID_STEP) - trunc((v - tMin) / stepT * GRID_STEP);
/// on the lowest grid line when stepT is 0. Kept within +-1e6 for absurd readings.
inline int ChartPointY(float v, float tMin, float stepT, int axisBottom)
{
    int offset = 0;
    if (stepT != 0)
    {
        const float difference = v - tMin;
        const double q = static_cast<double>(difference) / static_cast<double>(stepT) * GRID_STEP;
        // Readings far off the scale would overflow a pixel coordinate; NaN counts as 0.
        if (q > 1e6)
            offset = 1000000;
        else if (q < -1e6)
            offset = -1000000;
        else if (q == q)
            offset = static_cast<int>(q); // truncates towards zero
    }
    return (axisBottom - GRID_STEP) - offset;
}

/// ChartPointY of values[0..count) on one scale, into ys: the same pixel lines, worked
/// out in one plain loop that the compiler turns into a few readings at a time.
void ChartPointYsOf(const float* values, int count, float tMin, float stepT, int axisBottom, int* ys);

/// The chart row drawn nearest to pixel column x, within 0..rowCount-1.
int ChartRowAtX(int x, int stepN, int rowCount);
