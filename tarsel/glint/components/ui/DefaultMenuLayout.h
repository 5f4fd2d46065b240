// The layout of popup menus: a box layout that never answers a preferred size from its cached
// requirements, so a menu follows changes of its items' texts, fonts and visibility even when
// nobody invalidated the layout. The requirements measured by a preferred-size query stay cached
// for the following layout and the minimum and maximum queries.
#pragma once

#include <memory>

#include "tarsel/glint/components/BoxLayout.h"

namespace tarsel::glint::components::ui {

class DefaultMenuLayout : public BoxLayout {
public:
    /// Throws IllegalArgumentException "invalid axes" for a code outside 0 to 3.
    DefaultMenuLayout(const std::shared_ptr<AContainer>& target, int axis);
    ~DefaultMenuLayout() override;
    /// Forgets the cached requirements, then measures. Throws "BoxLayout can't be shared" for a
    /// container other than the target, before anything is forgotten.
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
};

}  // namespace tarsel::glint::components::ui
