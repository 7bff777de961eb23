/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartStats.h
// Purpose:     Statistics of each thermometer's readings: count, extremes, means
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <array>
#include <optional>
#include <string>

/// ΔH/R of the mean kinetic temperature, in kelvin.
constexpr double MKT_ACTIVATION_K = 10000.0;
/// 0 °C in kelvin.
constexpr double ZERO_CELSIUS_K = 273.15;

/// Running statistics of one thermometer; readings are added one at a time, so that new
/// records add to them without a pass over the old ones.
class SensorStatistics
{
public:
    /// A reading v (°C) of chart row `row`.
    void Add(float v, int row);
    /// Adds the readings `other` holds, which come after these ones; its rows are moved
    /// by rowShift (a part counted on its own rows, such as a block of the table).
    void Merge(const SensorStatistics& other, int rowShift = 0);

    int Count() const { return m_count; }
    /// The lowest and highest reading, and the chart row of the first of each.
    float Min() const { return m_min; }
    float Max() const { return m_max; }
    int MinRow() const { return m_minRow; }
    int MaxRow() const { return m_maxRow; }
    /// Arithmetic mean; none without readings.
    std::optional<double> Mean() const;
    /// Mean kinetic temperature in °C: ΔH/R / -ln(mean of e^(-ΔH/RT)) with T in kelvin;
    /// none without readings or when one lies at or below absolute zero.
    std::optional<double> MeanKinetic() const;

private:
    int m_count = 0;
    float m_min = 0, m_max = 0;
    int m_minRow = -1, m_maxRow = -1;
    double m_sum = 0;
    // Sum of e^(x - m_top) over x = -ΔH/RT, m_top the largest x: the plain sum would
    // vanish below a double's range for cold readings.
    double m_top = 0;
    double m_scaled = 0;
    int m_belowZero = 0;
};

/// Titles of the statistics' columns (UTF-8).
extern const char* const STATISTICS_TITLES[6];

/// The cells of thermometer s's row (UTF-8): its name, the count, the lowest and the
/// highest reading each with its time, the mean and the mean kinetic temperature.
std::array<std::string, 6> StatisticsCells(int s, const SensorStatistics& stats, const std::string& minTime,
                                           const std::string& maxTime);
