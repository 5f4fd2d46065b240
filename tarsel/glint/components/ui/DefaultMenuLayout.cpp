#include "tarsel/glint/components/ui/DefaultMenuLayout.h"

namespace tarsel::glint::components::ui {

DefaultMenuLayout::DefaultMenuLayout(const std::shared_ptr<AContainer>& target, int axis) : BoxLayout(target, axis) {}

DefaultMenuLayout::~DefaultMenuLayout() = default;

Dimension DefaultMenuLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    BoxLayout::invalidateLayout(container);
    return BoxLayout::preferredLayoutSize(std::move(container));
}

}  // namespace tarsel::glint::components::ui
