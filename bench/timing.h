#pragma once

// The summary every benchmark prints: the first run of its process ("cold"), then the median,
// minimum and maximum of the timed runs.

#include <algorithm>
#include <cstddef>
#include <vector>

struct Timing {
    double cold = 0; // the first run in this process
    double median = 0;
    double min = 0;
    double max = 0;
};

// All zero for no runs.
inline Timing summarise(double cold, std::vector<double> runs) {
    if (runs.empty())
        return Timing{cold, 0, 0, 0};
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    const double median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    return Timing{cold, median, runs.front(), runs.back()};
}
