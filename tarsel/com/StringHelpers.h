// Small text helpers of the in-house library.
#pragma once

#include <sstream>
#include <string>

namespace tarsel::com {

/// `text` n times in a row; empty for n ≤ 0.
std::string repeat(const std::string& text, int n);

/// What a default output string stream writes for `value`.
template <class T>
std::string toString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string toString(const std::string& value) { return value; }

}  // namespace tarsel::com
