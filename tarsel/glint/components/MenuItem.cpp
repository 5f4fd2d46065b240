/*
 * Gives a menu entry its white and black default colours, its name and its delegate, and adapts
 * the menu element's mouse call to the component's own event processing.
 */
#include "tarsel/glint/components/MenuItem.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

std::shared_ptr<MenuItem> MenuItem::create() { return AComponent::create<MenuItem>(); }

MenuItem::MenuItem() {
    setBackground(ColorRGBA(1, 1, 1, 1));
    setForeground(ColorRGBA(0, 0, 0, 1));
    setName("MenuItem");
}

MenuItem::~MenuItem() = default;

std::string MenuItem::toString() const { return AComponent::toString(); }

std::shared_ptr<ui::AComponentUI> MenuItem::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<MenuItem>() : nullptr;
}

void MenuItem::setDelay(int milliseconds) {
    const int old = delay;
    delay = milliseconds;
    // Sent after the field is stored, so a listener that asks getDelay gets the new value.
    firePropertyChange(DELAY_PROPERTY, old, milliseconds);
}

void MenuItem::processMouseEvent(const events::MouseEvent& event, const Path&, MenuSelectionManager&) {
    // Listeners work on this copy, so nothing they change in it reaches the event the caller
    // holds.
    events::MouseEvent copy = event;
    processMouseEvent(copy);
}

}  // namespace tarsel::glint::components
