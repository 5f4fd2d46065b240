// What the benchmarks share: ten repetitions reported as aggregates, with the 99th percentile
// beside the mean and the median; and the percentile of a benchmark's own samples.
#pragma once

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchkit {

/// The 99th percentile of the repetitions beside the mean and the median.
inline void addP99(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("p99", [](const std::vector<double>& v) {
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(0.99 * (sorted.size() - 1))];
    });
}

inline void percentiles(benchmark::internal::Benchmark* b) {
    b->Repetitions(10)->ReportAggregatesOnly(true);
    addP99(b);
}

/// The sample of rank p·(n−1) (p in [0, 1]) of `values`; 0 when there is none.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace benchkit
