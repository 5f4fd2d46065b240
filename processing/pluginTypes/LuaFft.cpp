/*
 * Runs log2(n) butterfly stages in place, halving the span each time, then swaps the bit-reversed
 * result into natural order. For n = 8 the spans are 4, 2 and 1 in 1, 2 and 4 groups, four
 * butterflies a stage.
 */
#include "processing/pluginTypes/LuaFft.h"

#include <cmath>
#include <utility>

namespace gwl::processing {

void luaFft(float* re, float* im, std::size_t n) {
    const std::size_t half = n / 2;
    for (std::size_t span = half; span > 0; span /= 2) {
        const float step = 3.1415927f / static_cast<float>(span);
        for (std::size_t g = 0; g < half / span; ++g) {
            const std::size_t base = 2 * span * g;
            for (std::size_t i = 0; i < span; ++i) {
                const std::size_t j = base + i;
                const std::size_t k = j + span;
                const float dr = re[j] - re[k];
                re[j] = re[j] + re[k];
                re[k] = dr;
                const float di = im[j] - im[k];
                im[j] = im[j] + im[k];
                im[k] = di;
                // At i = 0 the factor is 1, so the difference stored above stands.
                if (i > 0 && span > 1) {
                    // (dr + i di)(c - i s) with three multiplications.
                    const float theta = static_cast<float>(i) * step;
                    const float c = std::cos(theta);
                    const float s = std::sin(theta);
                    const float t = (dr - di) * (-s);
                    re[k] = (c + s) * dr + t;
                    im[k] = (c - s) * di + t;
                }
            }
        }
    }
    // Bit reversal.
    std::size_t j = 0;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        // Swaps each pair once; a second swap would undo the first.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Steps `j` to the next bit-reversed index by carrying from the top bit down: for n = 8, 6
        // (110) becomes 1 (001).
        std::size_t m = half;
        while (m >= 1 && m <= j) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

}  // namespace gwl::processing
