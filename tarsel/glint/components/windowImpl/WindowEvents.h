// Events of a window's native side, each sent with the window implementation as the sender.
#pragma once

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {

/// The native window has been created.
struct OnOpenEvent {};

/// The native window has been destroyed (or the window was closed).
struct OnCloseEvent {};

/// The native window's size: always located at (0, 0), whatever the window's position.
struct OnBoundsChanged {
    Rectangle bounds;
};

}  // namespace tarsel::glint::components
