// Turns a window's native mouse callbacks into mouse events. So far only the toolkit's prototype
// slot holds one; windows will clone the prototype when they set up their root pane.
#pragma once

namespace tarsel::glint::components {

class MouseEventCreator {
public:
    virtual ~MouseEventCreator() = default;
};

}  // namespace tarsel::glint::components
