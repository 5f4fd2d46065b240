#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

#include <cairo.h>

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
/// step has nothing to paint).
template <class Manager>
void paintDirtyRegionsOf(Manager& manager) {
    if constexpr (requires { manager.paintDirtyRegions(); }) manager.paintDirtyRegions();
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
        if (manager) manager->markCompletelyClean(pane);
    }
    if (manager) paintDirtyRegionsOf(*manager);
}

void Win32BufferedDraw::draw(const std::shared_ptr<ISurface>& windowSurface) {
    updateBuffer();
    if (!backBuffer || !windowSurface) return;
    if (!dynamic_cast<CairoSurface*>(backBuffer.get()) || !dynamic_cast<CairoSurface*>(windowSurface.get())) return;
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    std::shared_ptr<IDrawContext> window = factory.createContext(windowSurface);
    std::shared_ptr<IDrawContext> buffer = factory.createContext(backBuffer);
    const Rectangle clip = windowSurface->getClipRect();
    buffer->copyAreaTo(window, clip, Point2D(clip.x, clip.y));
}

}  // namespace tarsel::glint::components
