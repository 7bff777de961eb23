/////////////////////////////////////////////////////////////////////////////
// Name:        bench/BenchTiming.h
// Purpose:     Medians of timed runs, for the benches
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Median of `runs` runs of f, in milliseconds.
template <typename F>
double MedianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(times);
}
