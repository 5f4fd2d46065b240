// The redraw manager of a top-level window: it gathers the dirty rectangles of the window's
// components and the containers to validate, and paints each dirty region once.
//
// Until windows repaint through it, no component has a manager: `currentManager` answers empty,
// so `AComponent::draw` paints nothing and `AComponent::redraw` is dropped, as for a component
// outside any window.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::components {

class AComponent;
class AContainer;

class RedrawManager {
public:
    /// The manager of the component's top-level window; empty when the component is empty or in
    /// no window.
    static std::shared_ptr<RedrawManager> currentManager(const std::shared_ptr<AComponent>& component);

    /// Records `r` (in the component's coordinates) as dirty, joined with what the component
    /// already has. Ignores an empty component, an empty rectangle, a component of no area and a
    /// component that is not showing.
    void addDirtyRegion(const std::shared_ptr<AComponent>& component, const Rectangle& r);
    /// Remembers the component for the next validation of its validate root, once.
    void addInvalidComponent(const std::shared_ptr<AComponent>& component);
    /// The component's dirty rectangle; all zero when it has none.
    Rectangle getDirtyRegion(const std::shared_ptr<AComponent>& component);
    void markCompletelyClean(const std::shared_ptr<AComponent>& component);
    /// Always false: components paint straight into the window's back buffer.
    bool isDoubleBufferingEnabled() const { return false; }
    /// Clips the context to `r` and lets the painting component paint the area.
    void paint(const std::shared_ptr<AComponent>& paintingComponent, const std::shared_ptr<AComponent>& bufferComponent,
               const std::shared_ptr<IDrawContext>& context, const Rectangle& r);

private:
    RedrawManager() = default;

    std::recursive_timed_mutex mutex;
    std::unordered_map<std::shared_ptr<AComponent>, Rectangle> dirtyRegions;  // guarded by mutex
    std::vector<std::shared_ptr<AComponent>> invalidComponents;               // guarded by mutex
};

}  // namespace tarsel::glint::components
