// The event of a change in the component tree: a component's visibility (change flags 256) or its
// parent (128, sent by containers).
#pragma once

#include <cstdint>
#include <memory>

namespace tarsel::glint::components {
class AComponent;
class AContainer;
}  // namespace tarsel::glint::components

namespace tarsel::glint::components::events {

struct HierarchyEvent {
    enum Id : int { ANCESTOR_MOVED = 1, ANCESTOR_RESIZED = 4, HIERARCHY_CHANGED = 16 };
    enum Flags : std::int64_t { PARENT_CHANGED = 128, SHOWING_CHANGED = 256 };

    std::shared_ptr<AComponent> source;
    int id = 0;
    std::shared_ptr<AComponent> changed;
    std::shared_ptr<AContainer> changedParent;
    std::int64_t changeFlags = 0;
};

}  // namespace tarsel::glint::components::events
