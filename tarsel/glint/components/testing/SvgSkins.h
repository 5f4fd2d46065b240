// The SVG skins and documents of the SVG component tests, and small helpers to draw a component into
// an image and read its pixels.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace tarsel::glint::components::testing {

/// A skin file of tests/skins/.
inline std::string skinPath(const std::string& name) {
    return std::string(GRIDWELL_SOURCE_DIR) + "/tarsel/glint/components/tests/skins/" + name;
}

inline std::string readSkin(const std::string& name) { return tarsel::com::testing::fileText(skinPath(name)); }

/// An SVG document of the given size around `body`.
inline std::string document(double width, double height, const std::string& body) {
    std::ostringstream text;
    text << "<svg width='" << width << "' height='" << height << "' xmlns='http://www.w3.org/2000/svg'>" << body
         << "</svg>";
    return text.str();
}

/// The message of what `f` throws, or "(nothing thrown)".
template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

/// A component holding `text`, laid out at (0, 0) with the given size.
inline std::shared_ptr<tarsel::glint::components::SvgComponent> laidOut(const std::string& text, double width,
                                                                        double height) {
    auto svg = tarsel::glint::components::SvgComponent::create();
    svg->setSvgString(text);
    svg->setBounds(0, 0, width, height);
    svg->doLayout();
    return svg;
}

/// The component's own drawing (its paintComponent) in an image of its size.
inline tarsel::glint::testing::Canvas paint(tarsel::glint::components::SvgComponent& svg) {
    tarsel::glint::testing::Canvas canvas(static_cast<int>(svg.getWidth()), static_cast<int>(svg.getHeight()));
    svg.paintComponent(canvas.ctx);
    return canvas;
}

}  // namespace tarsel::glint::components::testing
