#include "tarsel/glint/components/RedrawManager.h"

#include <boost/geometry/algorithms/expand.hpp>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {

namespace {
using tarsel::com::lockTimeouts::thirtySeconds;

}  // namespace

std::shared_ptr<RedrawManager> RedrawManager::currentManager(const std::shared_ptr<AComponent>&) {
    return nullptr;  // windows do not repaint through a manager yet
}

void RedrawManager::addDirtyRegion(const std::shared_ptr<AComponent>& component, const Rectangle& r) {
    if (!component || r.width <= 0 || r.height <= 0) return;
    if (component->getWidth() <= 0 || component->getHeight() <= 0) return;
    if (!component->isShowing()) return;
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    auto found = dirtyRegions.find(component);
    if (found != dirtyRegions.end())
        boost::geometry::expand(found->second, r);  // the union of both
    else
        dirtyRegions.emplace(component, r);
}

void RedrawManager::addInvalidComponent(const std::shared_ptr<AComponent>& component) {
    if (!component) return;
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    for (const auto& known : invalidComponents)
        if (known == component) return;
    invalidComponents.push_back(component);
}

Rectangle RedrawManager::getDirtyRegion(const std::shared_ptr<AComponent>& component) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    auto found = dirtyRegions.find(component);
    return found == dirtyRegions.end() ? Rectangle() : found->second;
}

void RedrawManager::markCompletelyClean(const std::shared_ptr<AComponent>& component) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    dirtyRegions.erase(component);
}

void RedrawManager::paint(const std::shared_ptr<AComponent>& paintingComponent, const std::shared_ptr<AComponent>&,
                          const std::shared_ptr<IDrawContext>& context, const Rectangle& r) {
    if (!paintingComponent || !context) return;
    clipRect(context, r);
    paintingComponent->paintToOffscreen(context, r, Point2D(r.x + r.width, r.y + r.height));
}

}  // namespace tarsel::glint::components
