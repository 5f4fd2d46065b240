// The event of a completed click on a button, check box, menu item or menu: it names the clicked
// component. The button's delegate sends it through the button's own model.
#pragma once

#include <memory>

#include "tarsel/glint/components/events/GlintEvent.h"

namespace tarsel::glint::components {
class AComponent;
}

namespace tarsel::glint::components::events {

class ActionEvent final : public GlintEvent {
public:
    explicit ActionEvent(std::shared_ptr<AComponent> source) : source(std::move(source)) {}

    std::shared_ptr<AComponent> getSource() const { return source; }

private:
    std::shared_ptr<AComponent> source;
};

}  // namespace tarsel::glint::components::events
