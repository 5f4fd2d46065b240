// The popup menu of the system: context menus, menus of scripts and the submenu of every Menu.
#pragma once

#include <memory>

#include "tarsel/glint/components/APopupMenu.h"
#include "tarsel/glint/components/DefaultSingleSelectionModell.h"

namespace tarsel::glint::components {

extern template class APopupMenu<DefaultSingleSelectionModell>;

class PopupMenu : public APopupMenu<DefaultSingleSelectionModell> {
public:
    /// A popup belonging to `invoker` (may be empty), held weakly; no window yet, at (0, 0).
    static std::shared_ptr<PopupMenu> create(const std::shared_ptr<AComponent>& invoker);

    /// The delegate registered for exactly PopupMenu; empty when none is.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~PopupMenu() override;

protected:
    friend class AComponent;
    explicit PopupMenu(const std::shared_ptr<AComponent>& invoker);
};

}  // namespace tarsel::glint::components
