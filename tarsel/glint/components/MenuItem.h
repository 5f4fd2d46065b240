// The clickable entry of a menu: a button that is also a menu element. Painting, hover and click
// handling belong to its delegate; the item carries the submenu delay that a Menu uses.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/AButton.h"
#include "tarsel/glint/components/IMenuElement.h"

namespace tarsel::glint::components {

class MenuItem : public AButton<DefaultButtonModell>, public IMenuElement {
public:
    static constexpr const char* DELAY_PROPERTY = "menuItemDelay";

    static std::shared_ptr<MenuItem> create();

    /// "[", the parameter text, "]" (for the component and the menu element alike).
    std::string toString() const override;
    /// The delegate registered for exactly MenuItem; empty when none is.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~MenuItem() override;
    /// Whether the item is a menu of a menu bar; no item or menu here is.
    virtual bool isTopLevelMenu() const { return false; }

    /// Milliseconds between the pointer entering a menu and its submenu opening (0: at once).
    int getDelay() const { return delay; }
    /// Announces "menuItemDelay" with (old, new), also for the same value.
    void setDelay(int milliseconds);

    // ---- IMenuElement ------------------------------------------------------------------------
    std::shared_ptr<AComponent> getComponent() override { return AComponent::getPtr(); }
    void getSubElements(Path&) override {}
    void selectionChanged(bool) override {}
    using AComponent::processMouseEvent;
    /// Hands the event to the item's own mouse processing (its listeners, the delegate among them).
    void processMouseEvent(const events::MouseEvent& event, const Path& path, MenuSelectionManager& manager) override;

protected:
    friend class AComponent;
    MenuItem();

private:
    int delay = 0;
};

}  // namespace tarsel::glint::components
