// What the editor tests on a private Xvfb ask the X server directly, over the test's own
// connection: a window of another program (the host's, which the editor nests in), the windows
// under it, and what the screen shows. Keeps Xlib out of the tests' own files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IImageSurface;
}

namespace tarsel::glint::components::testing {
class XvfbServer;
}

namespace gwl::gui::testkit::xvfb {

using tarsel::glint::components::testing::XvfbServer;

/// A plain mapped X window on the root window at `bounds`, as a host makes for an editor; its X
/// id as a handle.
void* createHostWindow(XvfbServer& server, const tarsel::glint::Rectangle& bounds);
/// Destroys a window made by `createHostWindow` (its program closing it); the server has done so
/// when this returns.
void destroyHostWindow(XvfbServer& server, void* window);
/// How many X windows the server has directly under `window`.
unsigned int childWindowCount(XvfbServer& server, void* window);
/// The X windows the server has directly under `window`, bottom first.
std::vector<void*> childWindows(XvfbServer& server, void* window);
/// The top-level window (one directly under the root window) named `title`; null when there is
/// none.
void* topLevelWindowCalled(XvfbServer& server, const std::string& title);
/// Where a window lies on the screen and its size, as the server has it; all zero when the
/// server has no such window or does not show it (not mapped, or under an unmapped parent).
tarsel::glint::Rectangle shownBounds(XvfbServer& server, void* window);
/// The colour (0xRRGGBB) the screen shows at a point.
std::uint32_t screenPixel(XvfbServer& server, const tarsel::glint::Point2D& at);
/// What the server shows of a window's area, as an opaque image; empty when it gives none.
std::shared_ptr<tarsel::glint::IImageSurface> windowImage(XvfbServer& server, void* window);

}  // namespace gwl::gui::testkit::xvfb
