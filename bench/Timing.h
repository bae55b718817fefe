// Median timing of repeated runs, for the benchmark.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Runs Prepare (untimed) and then Work (timed) Runs times; returns the median
// of the Work times in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline double MedianMs(int runs, const std::function<void()>& work)
{
    return MedianMs(runs, [] {}, work);
}
