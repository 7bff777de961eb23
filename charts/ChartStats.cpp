/////////////////////////////////////////////////////////////////////////////
// Name:        charts/ChartStats.cpp
// Purpose:     Statistics of each thermometer's readings: count, extremes, means
/////////////////////////////////////////////////////////////////////////////

#include "charts/ChartStats.h"

#include <cmath>
#include <cstdio>

void SensorStatistics::Add(float v, int row)
{
    // The strict comparisons keep the first row of a tie, as Merge does.
    if (m_count == 0 || v < m_min)
    {
        m_min = v;
        m_minRow = row;
    }
    if (m_count == 0 || v > m_max)
    {
        m_max = v;
        m_maxRow = row;
    }
    m_sum += v;
    const double kelvin = static_cast<double>(v) + ZERO_CELSIUS_K;
    // Readings at or below absolute zero are counted but kept out of the kinetic sum. Any such
    // reading makes MeanKinetic empty.
    if (kelvin <= 0)
        ++m_belowZero;
    else
    {
        // m_scaled holds the sum of e^(x - m_top), with m_top the largest x so far. Every term is
        // then at most 1, so the sum cannot overflow.
        const double x = -MKT_ACTIVATION_K / kelvin;
        if (m_scaled == 0)
        {
            m_top = x;
            m_scaled = 1;
        }
        else if (x <= m_top)
            m_scaled += std::exp(static_cast<float>(x - m_top)); // float: twice as fast, ample for 0.01 °C
        else
        {
            // A new largest x rescales the old sum by e^(m_top - x) and adds 1 for the new term
            // itself.
            m_scaled = m_scaled * std::exp(m_top - x) + 1;
            m_top = x;
        }
    }
    ++m_count;
}

void SensorStatistics::Merge(const SensorStatistics& other, int rowShift)
{
    if (other.m_count == 0)
        return;
    // Ties keep the first row, as Add in row order would.
    if (m_count == 0 || other.m_min < m_min)
    {
        m_min = other.m_min;
        // rowShift moves other's row indices, counted from its own start, onto this object's rows.
        m_minRow = other.m_minRow + rowShift;
    }
    if (m_count == 0 || other.m_max > m_max)
    {
        m_max = other.m_max;
        m_maxRow = other.m_maxRow + rowShift;
    }
    m_sum += other.m_sum;
    m_belowZero += other.m_belowZero;
    // Joins the two scaled sums as Add joins one term: the sum with the smaller top is rescaled
    // onto the larger one.
    if (other.m_scaled != 0)
    {
        if (m_scaled == 0)
        {
            m_top = other.m_top;
            m_scaled = other.m_scaled;
        }
        else if (other.m_top <= m_top)
            m_scaled += other.m_scaled * std::exp(other.m_top - m_top);
        else
        {
            m_scaled = m_scaled * std::exp(m_top - other.m_top) + other.m_scaled;
            m_top = other.m_top;
        }
    }
    m_count += other.m_count;
}

std::optional<double> SensorStatistics::Mean() const
{
    if (m_count == 0)
        return std::nullopt;
    return m_sum / m_count;
}

std::optional<double> SensorStatistics::MeanKinetic() const
{
    if (m_count == 0 || m_belowZero > 0)
        return std::nullopt;
    // ln(mean of e^x) = m_top + ln(m_scaled / count)
    const double logMean = m_top + std::log(m_scaled / m_count);
    return -MKT_ACTIVATION_K / logMean - ZERO_CELSIUS_K;
}

const char* const STATISTICS_TITLES[6] = {"czujnik", "liczba pomiarów", "minimum", "maksimum", "średnia", "MKT"};

namespace
{

std::string Degrees(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f °C", v);
    return text;
}

// Shown in cells that have no value.
const char NONE[] = "—";

} // namespace

std::array<std::string, 6> StatisticsCells(int s, const SensorStatistics& stats, const std::string& minTime,
                                           const std::string& maxTime)
{
    std::array<std::string, 6> cells;
    cells[0] = "czujnik " + std::to_string(s + 1);
    cells[1] = std::to_string(stats.Count());
    // With no readings, all four value cells show the dash.
    if (stats.Count() == 0)
    {
        cells[2] = cells[3] = cells[4] = cells[5] = NONE;
        return cells;
    }
    cells[2] = Degrees(stats.Min()) + "  " + minTime;
    cells[3] = Degrees(stats.Max()) + "  " + maxTime;
    cells[4] = Degrees(*stats.Mean());
    const std::optional<double> kinetic = stats.MeanKinetic();
    // The MKT cell shows the dash when any reading was at or below absolute zero.
    cells[5] = kinetic ? Degrees(*kinetic) : NONE;
    return cells;
}
