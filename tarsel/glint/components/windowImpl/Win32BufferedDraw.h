// Double-buffered painting of a window. The component tree draws into a back buffer, an image of
// the root pane's size; when the native window asks for a repaint, what changed is brought up to
// date in the buffer under the root pane's lock, and only the region asked for is copied onto the
// window. The whole tree is drawn only after a new buffer was made (a new or resized window).
//
// On Linux (the name is kept from the Windows build) the buffer is a cairo image in the X server's
// 24-bit pixel layout, copied to the X window (or the headless window's image) by cairo.
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IImageSurface;
class ISurface;
}  // namespace tarsel::glint

namespace tarsel::glint::components {

class RootPane;

class Win32BufferedDraw {
public:
    /// A new back buffer of 24-bit colour without alpha; its size is (0, 0, width, height).
    static std::shared_ptr<IImageSurface> createBackBuffer(int width, int height);

    /// Makes a back buffer of the root pane's size (truncated to whole pixels), gives it to the
    /// root pane as its drawing surface, and asks for a full redraw on the next paint.
    void setRoot(const std::shared_ptr<RootPane>& root);
    /// Forgets the root pane (the native window is gone); the buffer stays until the next one.
    void forgetRoot() { root.reset(); }
    /// Brings the buffer up to date and copies the surface's clip rectangle from the buffer onto
    /// it, and with it every area that was painted into the buffer now (each on its own: two
    /// small changes far apart do not send what lies between them). Throws DeadLockException when the root pane's lock is not had within 30 s, and what
    /// the drawing throws (the window procedure logs it and skips the paint).
    void draw(const std::shared_ptr<ISurface>& windowSurface);

    std::shared_ptr<IImageSurface> getBackBuffer() const { return backBuffer; }
    /// Whether the next paint draws the whole tree.
    bool isFullRedrawPending() const { return needsFullRedraw; }
    /// The areas of the buffer the last paint copied onto the window, in whole pixels.
    const std::vector<Rectangle>& getLastCopiedAreas() const { return lastCopied; }

private:
    void updateBuffer();

    std::shared_ptr<RootPane> root;
    bool needsFullRedraw = true;
    std::shared_ptr<IImageSurface> backBuffer;
    std::vector<Rectangle> painted;     // by the paint that runs: the areas brought up to date
    std::vector<Rectangle> lastCopied;  // by the last paint: the areas sent to the window
};

}  // namespace tarsel::glint::components
