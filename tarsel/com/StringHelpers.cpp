/*
 * Builds repeated text in a single buffer.
 */
#include "tarsel/com/StringHelpers.h"

namespace tarsel::com {

std::string repeat(const std::string& text, int n) {
    // Also keeps a negative n out of the size_t cast below.
    if (n <= 0) return {};
    std::string result;
    result.reserve(text.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) result += text;
    return result;
}

}  // namespace tarsel::com
