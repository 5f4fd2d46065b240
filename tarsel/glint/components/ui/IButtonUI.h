// The common base of the button-like delegates (buttons, check boxes, menu items, menus).
#pragma once

#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui {

class IButtonUI : public AComponentUI {};

}  // namespace tarsel::glint::components::ui
