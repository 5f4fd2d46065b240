// What tests of context menus need: the texts of a menu's entries in order, and choosing one of
// them as the user does (its action event fired).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/PopupMenu.h"

namespace gwl::gui::testkit {

/// The menu's entries in order: "title" for a title label, each item's text; empty without a menu.
std::vector<std::string> menuEntries(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu);
/// Fires the action of the first item with the text; false when the menu has none.
bool chooseEntry(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu, const std::string& text);

}  // namespace gwl::gui::testkit
