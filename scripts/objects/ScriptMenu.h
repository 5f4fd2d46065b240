// The menus that scripts give the circuit view and its components: a Lua table whose values that
// are tables are entries. An entry's "name" is its text (an entry without one is left out), its
// "action" the Lua text a chosen item runs, and a table under any key its submenu (the last such
// field wins); an entry with neither is a label. Numbers count as their text for the name and the
// action; a number key is no name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

namespace tarsel::glint::components {
class AContainer;
class MenuItem;
}  // namespace tarsel::glint::components

namespace gwl::scripts::objects {

/// Submenus nested deeper than this are refused (a table may hold itself).
inline constexpr int deepestScriptMenu = 16;

/// The entries (items, labels and submenus) that one menu a script sets may have in all: each
/// is a component of the host's, outside the script's memory.
inline constexpr std::size_t mostScriptMenuEntries = 10'000;

/// While one lives on a thread, the entries that addScriptMenuEntry adds there are counted, and
/// the one past mostScriptMenuEntries is refused with std::length_error "menu has more than
/// 10000 entries". Made once for each menu a script sets.
class ScriptMenuBudget {
public:
    ScriptMenuBudget();
    ~ScriptMenuBudget();
    ScriptMenuBudget(const ScriptMenuBudget&) = delete;
    ScriptMenuBudget& operator=(const ScriptMenuBudget&) = delete;

private:
    ScriptMenuBudget* outer;
    std::size_t count = 0;
    friend void countScriptMenuEntry();
};
/// Counts one entry against the thread's budget (nothing without one).
void countScriptMenuEntry();

/// Connects a new item's action; the item gets its text afterwards.
using BindMenuAction =
    std::function<void(const std::shared_ptr<tarsel::glint::components::MenuItem>& item, const std::string& action)>;

/// Adds the entry of the table at `index` to `container` (a popup menu or a submenu's), `depth`
/// submenus down. std::runtime_error "menu nested too deeply" past deepestScriptMenu; Lua errors
/// (memory, the stack) pass.
void addScriptMenuEntry(const std::shared_ptr<tarsel::glint::components::AContainer>& container, lua_State* L,
                        int index, int depth, const BindMenuAction& bindAction);

}  // namespace gwl::scripts::objects
