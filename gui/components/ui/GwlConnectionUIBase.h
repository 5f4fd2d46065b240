// The base of the connection delegates. A connection computes the bounding box of its two end
// centres and, when its delegate is one of these, lets the delegate widen the box (by the line's
// width, so the whole stroke lies inside the bounds) before it takes it as its bounds.
#pragma once

#include <memory>

#include "gui/components/ui/GwlComponentUI.h"
#include "tarsel/glint/Geometry.h"

namespace gwl::gui::components::ui {

class GwlConnectionUIBase : public GwlComponentUI {
public:
    ~GwlConnectionUIBase() override = default;

    /// May change `bounds` in place; `component` is the connection.
    virtual void adjustBounds(tarsel::glint::Rectangle& bounds, std::shared_ptr<AComponent> component) = 0;
};

}  // namespace gwl::gui::components::ui
