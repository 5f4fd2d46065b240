// The colour value of the GUI: red, green, blue and alpha as doubles, usually from 0 to 1
// (nothing clamps them), with the SVG colour keywords by name and the palette of node colours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tarsel/math/VectorN.h"

namespace tarsel::glint {

class ColorRGBA : public tarsel::math::VectorN<double, 4> {
public:
    /// Transparent black (all four components 0).
    ColorRGBA() = default;
    ColorRGBA(double red, double green, double blue, double alpha);
    /// A colour keyword in any letter case ("CornflowerBlue", "none"); UNSET_COLOR for an
    /// unknown name.
    explicit ColorRGBA(const std::string& name);
    explicit ColorRGBA(const char* name) : ColorRGBA(std::string(name)) {}
    /// A packed 0xRRGGBBAA value, each byte divided by 255.
    explicit ColorRGBA(std::uint32_t rgba);
    ~ColorRGBA() override = default;
    ColorRGBA(const ColorRGBA&) = default;
    ColorRGBA& operator=(const ColorRGBA&) = default;

    double& red() { return (*this)[0]; }
    double& green() { return (*this)[1]; }
    double& blue() { return (*this)[2]; }
    double& alpha() { return (*this)[3]; }
    double red() const { return (*this)[0]; }
    double green() const { return (*this)[1]; }
    double blue() const { return (*this)[2]; }
    double alpha() const { return (*this)[3]; }

    /// Component by component, exactly.
    friend bool operator==(const ColorRGBA& a, const ColorRGBA& b);
};

/// The colour of the name "none": all four components -1. It means "no paint" to the style
/// layer; the drawing context gives it no special meaning.
extern const ColorRGBA NULL_COLOR;
/// All four components +infinity: a colour that was not given (unknown names, patterns that
/// have no single colour).
extern const ColorRGBA UNSET_COLOR;

/// The next colour of the node palette (15 entries, round robin), with alpha 0.4. The component
/// that will wear it does not take part in the choice. Used on the GUI thread.
ColorRGBA getNextPaletteColor(const std::shared_ptr<const void>& wearer = nullptr);

/// A hash over the four components in order; both signs of zero hash alike.
std::uint64_t hash_value(const ColorRGBA& color);

}  // namespace tarsel::glint

template <>
struct std::hash<tarsel::glint::ColorRGBA> {
    std::size_t operator()(const tarsel::glint::ColorRGBA& c) const noexcept {
        return static_cast<std::size_t>(tarsel::glint::hash_value(c));
    }
};
