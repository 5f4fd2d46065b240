#include "scripts/objects/ScriptMenu.h"

#include <cstring>
#include <stdexcept>

#include "gui/components/GwlMenuLabel.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/lua/LuaConversion.h"

namespace gwl::scripts::objects {

namespace {

namespace glint = tarsel::glint::components;

/// The text of a string or number value (a number in Lua's text form), else "".
std::string entryText(lua_State* L, int index) {
    std::string text;
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        lua_pushvalue(L, index);  // converted in a copy: a key being walked stays as it is
        tarsel::lua::readString(L, -1, text);
        lua_pop(L, 1);
    }
    return text;
}

thread_local ScriptMenuBudget* currentBudget = nullptr;

}  // namespace

ScriptMenuBudget::ScriptMenuBudget() : outer(currentBudget) { currentBudget = this; }

ScriptMenuBudget::~ScriptMenuBudget() { currentBudget = outer; }

void countScriptMenuEntry() {
    if (!currentBudget) return;
    if (++currentBudget->count > mostScriptMenuEntries) throw std::length_error("menu has more than 10000 entries");
}

void addScriptMenuEntry(const std::shared_ptr<glint::AContainer>& container, lua_State* L, int index, int depth,
                        const BindMenuAction& bindAction) {
    if (depth > deepestScriptMenu) throw std::runtime_error("menu nested too deeply");
    index = lua_absindex(L, index);
    luaL_checkstack(L, 4, "menu");
    std::string name;
    std::string action;
    std::shared_ptr<glint::Menu> submenu;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const std::string text = entryText(L, -1);
        if (lua_istable(L, -1)) {
            submenu = glint::Menu::create();  // a submenu of an earlier field is dropped
            countScriptMenuEntry();           // counted when made: a dropped one cost as much
            const int inner = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, inner) != 0) {
                if (lua_istable(L, -1))
                    addScriptMenuEntry(submenu->getPopupMenu(), L, lua_gettop(L), depth + 1, bindAction);
                lua_pop(L, 1);
            }
        }
        if (lua_type(L, -2) == LUA_TSTRING) {  // the key's own type: a number key is no name
            const char* key = lua_tostring(L, -2);
            if (std::strcmp(key, "name") == 0)
                name = text;
            else if (std::strcmp(key, "action") == 0)
                action = text;
        }
        lua_pop(L, 1);
    }
    if (name.empty()) return;
    if (submenu) {
        submenu->setText(name);
        container->add(submenu);
        return;
    }
    countScriptMenuEntry();
    if (action.empty()) {
        std::shared_ptr<gui::components::GwlMenuLabel> label = gui::components::GwlMenuLabel::create();
        label->setText(name);
        container->add(label);
        return;
    }
    std::shared_ptr<glint::MenuItem> item = glint::MenuItem::create();
    bindAction(item, action);
    item->setText(name);
    container->add(item);
}

}  // namespace gwl::scripts::objects
