// The base of the delegates that hold two delegates for one node, the skinned one and its drawn
// fallback, and use one of them at a time. A node reaches the drawn delegate's core radius
// through `getCurrentUI`.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/AComponentUI.h"

namespace gwl::gui::components::ui {

struct AGwlDualUI : public tarsel::glint::components::ui::AComponentUI {
    /// The delegate in use now; the same object until the dual switches.
    virtual std::shared_ptr<tarsel::glint::components::ui::AComponentUI> getCurrentUI() = 0;
    /// The same delegate without a reference of its own: it lives while the dual keeps it, that is
    /// until the dual switches.
    virtual const tarsel::glint::components::ui::AComponentUI* peekCurrentUI() { return getCurrentUI().get(); }
    ~AGwlDualUI() override = default;
};

}  // namespace gwl::gui::components::ui
