// Events of a window's native side.
#pragma once

namespace tarsel::glint::components {

/// The native window has been destroyed (or the window was closed).
struct OnCloseEvent {};

}  // namespace tarsel::glint::components
