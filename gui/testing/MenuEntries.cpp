/*
 * Reads and drives a popup menu through its child components, telling titles and items apart by
 * their dynamic type. Neither function shows the menu or moves a pointer.
 */
#include "gui/testing/MenuEntries.h"

#include "gui/components/GwlMenuLabel.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace gwl::gui::testkit {

std::vector<std::string> menuEntries(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu) {
    std::vector<std::string> texts;
    if (!menu) return texts;
    for (const auto& child : menu->getComponents()) {
        // A child that is gone locks to null, both casts then fail, and it adds no text.
        const auto entry = child.lock();
        if (std::dynamic_pointer_cast<components::GwlMenuLabel>(entry)) texts.push_back("title");
        if (auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(entry))
            texts.push_back(item->getText());
    }
    return texts;
}

bool chooseEntry(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu, const std::string& text) {
    if (!menu) return false;
    for (const auto& child : menu->getComponents())
        if (auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(child.lock()))
            if (item->getText() == text) {
                // The item is passed as the event's source.
                item->fireActionPerformed(tarsel::glint::components::events::ActionEvent(item));
                return true;
            }
    // Reached when no item has exactly this text; nothing was fired.
    return false;
}

}  // namespace gwl::gui::testkit
