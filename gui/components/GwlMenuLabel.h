// The title at the top of a circuit component's context menu: a label with the component's name,
// drawn in the style "GwlComponent.menu.label.style" (the toolkit's default style without it),
// transparent, and 10 units taller than its text needs.
#pragma once

#include <memory>

#include "tarsel/glint/components/Label.h"

namespace gwl::gui::components {

class GwlMenuLabel : public tarsel::glint::components::Label {
public:
    /// A new label, styled.
    static std::shared_ptr<GwlMenuLabel> create();
    ~GwlMenuLabel() override;

    /// Not opaque; foreground, background and font from the menu label style, read once here: a
    /// later change of the default does not restyle existing labels.
    void postConstructor() override;
    /// The minimum size with 10 added to the height.
    tarsel::glint::Dimension getPreferredSize() override;

protected:
    friend class tarsel::glint::components::AComponent;
    GwlMenuLabel();
};

}  // namespace gwl::gui::components
