// The forward FFT that Lua plug-in scripts call: radix 2, decimation in frequency, single
// precision, no scaling, X[m] = sum over k of x[k] e^(-2 pi i k m / n).
#pragma once

#include <cstddef>

namespace gwl::processing {

/// Transforms the n elements of `re` and `im` in place; n must be a power of two of at least 2.
void luaFft(float* re, float* im, std::size_t n);

}  // namespace gwl::processing
