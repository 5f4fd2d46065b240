// The number format of the toolkit's text forms (components, containers, layouts).
#pragma once

#include <string>

namespace tarsel::glint::components {

/// A string stream's default format: general notation, six significant digits ("1.5", "100",
/// "0.123457").
std::string toString(double value);

}  // namespace tarsel::glint::components
