// Style declarations such as "stroke-width: 2; fill: red;": the fifteen presentation properties
// that a declaration can set, and the reader that applies a declaration text to a Style.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::svg {

/// Writes one property's value text into a style.
using StyleSetter = std::function<void(graphicElements::Style&, const std::string&)>;

/// The setter of a property name in any letter case; empty for a name without one.
StyleSetter getStyleSetter(const std::string& name);

/// Applies each declaration found in the text, in order; properties not named keep their values.
void parseStyleDeclarations(const std::string& text, graphicElements::Style& style);

/// Reads the rest of the stream as a declaration text into the style.
std::istream& parseStyle(std::istream& in, graphicElements::Style& style);

}  // namespace tarsel::glint::svg

namespace tarsel::glint::svg::graphicElements {
std::istream& operator>>(std::istream& in, Style& style);
}  // namespace tarsel::glint::svg::graphicElements
