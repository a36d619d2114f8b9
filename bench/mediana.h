#pragma once
// The median the benchmarks report: on a shared machine a burst of load
// moves it far less than it moves a mean.
#include <algorithm>
#include <vector>

namespace bench {

inline double Mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
