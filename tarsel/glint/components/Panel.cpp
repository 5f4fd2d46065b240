/*
 * Gives a new panel its defaults, which callers may replace later, and fetches its delegate on
 * request.
 */
#include "tarsel/glint/components/Panel.h"

#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

Panel::Panel() {
    setLayout(FlowLayout::create(FlowLayout::CENTER, 5, 5));
    setOpaque(true);
    setName("Panel");
}

std::shared_ptr<ui::AComponentUI> Panel::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    // Without a look and feel the result is empty, as nothing is dereferenced.
    return lookAndFeel ? lookAndFeel->getUI<Panel>() : nullptr;
}

}  // namespace tarsel::glint::components
