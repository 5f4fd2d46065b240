#include "tarsel/glint/components/Panel.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

Panel::Panel() {
    setOpaque(true);
    setName("Panel");
}

std::shared_ptr<ui::AComponentUI> Panel::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<Panel>() : nullptr;
}

}  // namespace tarsel::glint::components
