#include "tarsel/glint/components/RedrawManager.h"

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {

namespace {
using tarsel::com::LockFailure;
using tarsel::com::lockTimeouts::thirtySeconds;

/// The union of two rectangles of positive extent.
Rectangle unite(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width);
    const double bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}
}  // namespace

std::shared_ptr<RedrawManager> RedrawManager::currentManager(const std::shared_ptr<AComponent>&) {
    return nullptr;  // windows do not repaint through a manager yet
}

void RedrawManager::addDirtyRegion(const std::shared_ptr<AComponent>& component, const Rectangle& r) {
    if (!component || r.width <= 0 || r.height <= 0) return;
    if (component->getWidth() <= 0 || component->getHeight() <= 0) return;
    if (!component->isShowing()) return;
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, LockFailure::InHouse);
    auto found = dirtyRegions.find(component);
    if (found != dirtyRegions.end())
        found->second = unite(found->second, r);
    else
        dirtyRegions.emplace(component, r);
}

void RedrawManager::addInvalidComponent(const std::shared_ptr<AComponent>& component) {
    if (!component) return;
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, LockFailure::InHouse);
    for (const auto& known : invalidComponents)
        if (known == component) return;
    invalidComponents.push_back(component);
}

Rectangle RedrawManager::getDirtyRegion(const std::shared_ptr<AComponent>& component) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, LockFailure::InHouse);
    auto found = dirtyRegions.find(component);
    return found == dirtyRegions.end() ? Rectangle() : found->second;
}

void RedrawManager::markCompletelyClean(const std::shared_ptr<AComponent>& component) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, LockFailure::InHouse);
    dirtyRegions.erase(component);
}

void RedrawManager::paint(const std::shared_ptr<AComponent>& paintingComponent, const std::shared_ptr<AComponent>&,
                          const std::shared_ptr<IDrawContext>& context, const Rectangle& r) {
    if (!paintingComponent || !context) return;
    clipRect(context, r);
    paintingComponent->paintToOffscreen(context, r, Point2D(r.x + r.width, r.y + r.height));
}

}  // namespace tarsel::glint::components
