// Bounds on what an element hands to the drawing context. Cairo keeps device coordinates in 24.8
// fixed point (about ±8.4 million pixels): an ellipse far larger than that wraps around inside
// the rasteriser and is flattened into millions of segments, so one attribute of a skin could
// hold the GUI thread for minutes. Radii are therefore bounded in device pixels, at a size no
// image comes near: an arc of that radius bends by less than 1/8 pixel over 1000 pixels, so it
// draws as the larger one would.
#pragma once

#include <memory>

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::svg::graphicElements {

/// The largest radius, in device pixels, that an arc or ellipse is drawn with (2^20).
inline constexpr double maxDeviceRadius = 1048576.0;

/// An upper bound of the device length of a user length, in any direction, under the context's
/// matrix; +infinity when it overflows.
double deviceLength(const IDrawContext& context, double length);

/// Brings each radius (user units) down to at most maxDeviceRadius on the device; a smaller
/// radius stays as it is. False when a radius or the matrix is not finite: nothing can be drawn.
bool boundRadii(const IDrawContext& context, double& rx, double& ry);

}  // namespace tarsel::glint::svg::graphicElements
