// What the toolkit benchmarks share: ten repetitions reported as aggregates, with the 99th
// percentile beside the mean and the median.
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

}  // namespace benchkit
