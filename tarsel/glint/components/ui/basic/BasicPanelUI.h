// The delegate of plain panels and viewports: sizes come from the component, and the base
// update fills the background of an opaque component.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui::basic {

class BasicPanelUI : public AComponentUI {
public:
    /// A new delegate each time.
    static std::shared_ptr<BasicPanelUI> create() { return std::make_shared<BasicPanelUI>(); }
};

}  // namespace tarsel::glint::components::ui::basic
