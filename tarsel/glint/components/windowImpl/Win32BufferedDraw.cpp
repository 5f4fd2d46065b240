#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"

namespace tarsel::glint::components {

namespace {

/// The back buffer: a cairo image whose size is the one it was made with.
class Win32ImageBuffer : public CairoImageSurface {
public:
    Win32ImageBuffer(int width, int height)
        : CairoImageSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), size(0, 0, width, height) {}
    Rectangle getSize() override { return size; }

private:
    Rectangle size{0, 0, 0, 0};
};

/// Lets the redraw manager paint its dirty regions, once it gathers them (a manager without that
/// step has nothing to paint); the areas it painted are added to `painted`.
template <class Manager>
void paintDirtyRegionsOf(Manager& manager, std::vector<Rectangle>& painted) {
    if constexpr (requires { manager.paintDirtyRegions(); }) {
        if constexpr (requires { painted = manager.paintDirtyRegions(); }) {
            std::vector<Rectangle> areas = manager.paintDirtyRegions();
            painted.insert(painted.end(), areas.begin(), areas.end());
        } else {
            manager.paintDirtyRegions();
        }
    }
}

bool holds(const Rectangle& outer, const Rectangle& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

/// The part of r inside (0, 0, width, height); empty (zero size) when none.
Rectangle inside(const Rectangle& r, const Rectangle& size) {
    const double left = std::max(r.x, 0.0), top = std::max(r.y, 0.0);
    const double right = std::min(r.x + r.width, size.width), bottom = std::min(r.y + r.height, size.height);
    if (!(right > left) || !(bottom > top)) return Rectangle(0, 0, 0, 0);
    return Rectangle(left, top, right - left, bottom - top);
}

}  // namespace

std::shared_ptr<IImageSurface> Win32BufferedDraw::createBackBuffer(int width, int height) {
    return std::make_shared<Win32ImageBuffer>(width, height);
}

void Win32BufferedDraw::setRoot(const std::shared_ptr<RootPane>& newRoot) {
    const Rectangle bounds = newRoot->getBounds();
    backBuffer = createBackBuffer(static_cast<int>(bounds.width), static_cast<int>(bounds.height));
    newRoot->setSurface(backBuffer);
    root = newRoot;
    needsFullRedraw = true;
}

void Win32BufferedDraw::updateBuffer() {
    std::shared_ptr<RootPane> pane = root;
    if (!pane) return;
    TARSEL_TIMED_LOCK(guard, pane->getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(pane);
    if (needsFullRedraw) {
        needsFullRedraw = false;
        try {
            pane->draw(pane->getDrawContext());
        } catch (...) {
            needsFullRedraw = true;  // the buffer is half drawn: the next paint starts over
            throw;
        }
        const Rectangle whole = pane->getBounds();
        painted.push_back(Rectangle(0, 0, whole.width, whole.height));
        if (manager) manager->markCompletelyClean(pane);
    }
    if (manager) paintDirtyRegionsOf(*manager, painted);
}

void Win32BufferedDraw::draw(const std::shared_ptr<ISurface>& windowSurface) {
    painted.clear();
    lastCopied.clear();
    updateBuffer();
    if (!backBuffer || !windowSurface) return;
    if (!dynamic_cast<CairoSurface*>(backBuffer.get()) || !dynamic_cast<CairoSurface*>(windowSurface.get())) return;
    // The window gets the region it asked for and whatever was painted into the buffer for it
    // (what changed since the last paint), and nothing else: every pixel copied travels to the
    // display.
    const Rectangle size = backBuffer->getSize();
    std::vector<Rectangle> areas{windowSurface->getClipRect()};
    areas.insert(areas.end(), painted.begin(), painted.end());
    for (const Rectangle& area : areas) {
        const Rectangle r = inside(area, size);
        if (!(r.width > 0) || !(r.height > 0)) continue;
        if (std::any_of(lastCopied.begin(), lastCopied.end(), [&](const Rectangle& done) { return holds(done, r); }))
            continue;
        std::erase_if(lastCopied, [&](const Rectangle& done) { return holds(r, done); });
        lastCopied.push_back(r);
    }
    if (lastCopied.empty()) return;
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    std::shared_ptr<IDrawContext> window = factory.createContext(windowSurface);
    std::shared_ptr<IDrawContext> buffer = factory.createContext(backBuffer);
    for (const Rectangle& r : lastCopied) buffer->copyAreaTo(window, r, Point2D(r.x, r.y));
}

}  // namespace tarsel::glint::components
