// The delegate of popup menus: it leaves every size to the popup's menu layout and draws nothing of
// its own (an opaque popup still gets its background filled).
#pragma once

#include <memory>

#include "tarsel/glint/components/DefaultSingleSelectionModell.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui::basic {

template <class Model>
class BasicPopupMenuUI : public AComponentUI {
public:
    static std::shared_ptr<BasicPopupMenuUI> create() { return std::make_shared<BasicPopupMenuUI>(); }

    /// The preferred size, through the virtual operation.
    Dimension getMaximumSize(std::shared_ptr<AComponent> component) override { return getPreferredSize(component); }
    Dimension getMinimumSize(std::shared_ptr<AComponent> component) override { return getPreferredSize(component); }
    /// Unset: the layout answers.
    Dimension getPreferredSize(std::shared_ptr<AComponent>) override { return Dimension::unset(); }
    /// Nothing ("global.style" is not read for popups).
    void installUI(std::shared_ptr<AComponent>) override {}
    void paint(std::shared_ptr<IDrawContext>, std::shared_ptr<AComponent>) override {}
};

}  // namespace tarsel::glint::components::ui::basic
