// The event of a container whose child list changed.
#pragma once

#include <memory>

namespace tarsel::glint::components {
class AComponent;
class AContainer;
}  // namespace tarsel::glint::components

namespace tarsel::glint::components::events {

struct ContainerEvent {
    enum Type : int { ChildAdded = 0, ChildRemoved = 1 };

    std::shared_ptr<AContainer> source;  // the container
    int type = ChildAdded;
    std::shared_ptr<AComponent> child;  // the component added or removed
};

}  // namespace tarsel::glint::components::events
