#include "scripts/objects/LuaGwlObject.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlMenuLabel.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelObject.h"
#include "scripts/objects/ScriptMenu.h"
#include "scripts/objects/LuaGwlWindow.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/TypeName.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/lua/LuaExecution.h"

namespace gwl::scripts::objects {

namespace {

using tarsel::com::exceptions::IllegalStateException;
namespace glint = tarsel::glint::components;

constexpr const char* unavailableText = "view object is not available: ";
constexpr const char* unavailableBareText = "view object is not available";
constexpr const char* invalidLocationText = "invalid location: the coordinates must be finite numbers";
constexpr const char* invalidSizeText = "invalid size: the width and the height must be finite numbers";

struct ObjectRegistry {
    std::timed_mutex lock;
    tarsel::lua::UidMap<std::weak_ptr<LuaGwlObject>> objects;  // guarded by `lock`
};

ObjectRegistry& objectRegistry() {
    static ObjectRegistry* registry = new ObjectRegistry();  // states may close after statics go
    return *registry;
}

#define OBJECT_REGISTRY_LOCK(name)                                                             \
    TARSEL_TIMED_LOCK(name, objectRegistry().lock, ::tarsel::com::lockTimeouts::thirtySeconds, \
                      ::tarsel::com::LockFailure::InHouse)

using CommonMethods =
    MethodList<ObjectMethod<LuaGwlObjectBase, "getLocation", &LuaGwlObjectBase::getLocation>,
               ObjectMethod<LuaGwlObjectBase, "setLocation", &LuaGwlObjectBase::setLocation>,
               ObjectMethod<LuaGwlObjectBase, "getSize", &LuaGwlObjectBase::getSize>,
               ObjectMethod<LuaGwlObjectBase, "setSize", &LuaGwlObjectBase::setSize>,
               ObjectMethod<LuaGwlObjectBase, "setName", &LuaGwlObjectBase::setName>,
               ObjectMethod<LuaGwlObjectBase, "getName",
                            static_cast<std::string (LuaGwlObjectBase::*)(lua_State*)>(&LuaGwlObjectBase::getName)>,
               ObjectMethod<LuaGwlObjectBase, "getTypeId", &LuaGwlObjectBase::getTypeId>,
               ObjectMethod<LuaGwlObjectBase, "setMenu", &LuaGwlObjectBase::setMenu>,
               ObjectMethod<LuaGwlObjectBase, "getViewId", &LuaGwlObjectBase::getViewId>>;

}  // namespace

// ---- binding base ----------------------------------------------------------------------------

void LuaGwlObjectBase::registerFunctions(lua_State* L, int index) {
    tarsel::lua::ALuaObject::registerFunctions(L, index);
    CommonMethods::registerIn(L, index, this);
}

void LuaGwlObjectBase::unregisterFunctions(lua_State* L) {
    CommonMethods::unregister(getUID());
    tarsel::lua::ALuaObject::unregisterFunctions(L);
}

bool LuaGwlObjectBase::isRegistered(const std::string& uid) { return CommonMethods::isRegistered(uid); }

// ---- the object --------------------------------------------------------------------------------

void raiseObjectError(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
    std::abort();  // lua_error does not return
}

void LuaGwlObject::setModelObject(const ModelPtr& model) {
    if (!model) TARSEL_THROW(IllegalStateException, "set: model object == NULL");
    modelObject = model;
}

void LuaGwlObject::setViewModelMap(const MapPtr& map) {
    if (!map) TARSEL_THROW(IllegalStateException, "set: model2view == NULL");
    viewModelMap = map;
}

LuaGwlObject::MapPtr LuaGwlObject::getViewModelMap() const {
    MapPtr map = viewModelMap.lock();
    if (!map) TARSEL_THROW(IllegalStateException, "set: modelMap == NULL");
    return map;
}

LuaGwlObject::ModelPtr LuaGwlObject::getModelObject() const {
    ModelPtr model = modelObject.lock();
    if (!model) TARSEL_THROW(IllegalStateException, "get: model object == NULL");
    return model;
}

LuaGwlObject::ComponentPtr LuaGwlObject::getViewObject() const {
    const ModelPtr model = getModelObject();
    const MapPtr map = viewModelMap.lock();
    if (!map) TARSEL_THROW(IllegalStateException, "get: model2view map == NULL");
    ComponentPtr component = std::dynamic_pointer_cast<gui::components::GwlComponent>(map->getViewObject(model));
    if (!component) TARSEL_THROW(IllegalStateException, "get: view object == NULL");
    return component;
}

LuaGwlObject::ComponentPtr LuaGwlObject::getComponent(lua_State* L) const {
    return guardedCall(L, unavailableText, unavailableBareText, [this] { return getViewObject(); });
}

FloatPair LuaGwlObject::getLocation(lua_State* L) {
    const auto& at = getComponent(L)->getLocation();
    return FloatPair(static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void LuaGwlObject::setLocation(lua_State* L, float x, float y) {
    // Components belong to the GUI thread; a timer or any other thread is refused, as the
    // view's methods refuse it, before any lock of a component is taken.
    requireComponentThread(L);
    // A component placed at NaN keeps the components attached to it moving for ever.
    if (!std::isfinite(x) || !std::isfinite(y)) raiseObjectError(L, invalidLocationText);
    const ComponentPtr component = getComponent(L);
    TARSEL_TIMED_LOCK(guard, component->getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    component->setLocation(static_cast<double>(x), static_cast<double>(y));
}

FloatPair LuaGwlObject::getSize(lua_State* L) {
    const auto size = getComponent(L)->getSize();
    return FloatPair(static_cast<float>(size.width), static_cast<float>(size.height));
}

void LuaGwlObject::setSize(lua_State* L, float width, float height) {
    requireComponentThread(L);
    if (!std::isfinite(width) || !std::isfinite(height)) raiseObjectError(L, invalidSizeText);
    getComponent(L)->setSize(static_cast<double>(width), static_cast<double>(height));
}

void LuaGwlObject::setName(lua_State* L, const std::string& name) {
    requireComponentThread(L);
    guardedCall(L, unavailableText, unavailableBareText, [&] {
        getViewObject()->setName(name);  // also the component's upper flag text
        getModelObject()->setName(name);
    });
}

std::string LuaGwlObject::getName(lua_State* L) { return getComponent(L)->getName(); }

std::string LuaGwlObject::toString(lua_State* L) { return getComponent(L)->getName(); }

std::string LuaGwlObject::getTypeId(lua_State*) {
    const tarsel::com::TypeName type = tarsel::com::TypeName::parse(typeId);
    return type.package + "." + type.name;
}

std::string LuaGwlObject::getViewId(lua_State* L) {
    const ComponentPtr component = guardedCall(L, "", "unknown error", [this] { return getViewObject(); });
    // Formatted here: the text of a pointer written by a stream differs between libraries.
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(component.get()));
    return text;
}

bool LuaGwlObject::equals(lua_State* L) const {
    try {
        const std::shared_ptr<LuaGwlObject> first = getObjectFromTable(L, -1);
        const std::shared_ptr<LuaGwlObject> second = getObjectFromTable(L, -2);
        return first->getModelObject() == second->getModelObject();
    } catch (void*) {
        throw;
    } catch (...) {
        return false;
    }
}

void LuaGwlObject::registerFunctions(lua_State* L, int index) {
    LuaGwlObjectBase::registerFunctions(L, index);
    entry = ScriptStateEntry::of(L);
    const auto self = std::static_pointer_cast<LuaGwlObject>(shared_from_this());
    {
        OBJECT_REGISTRY_LOCK(guard);
        objectRegistry().objects[getUID()] = self;
    }
    if (typeId.empty()) TARSEL_THROW(IllegalStateException, "internal error: missing typeid");
    lua_pushlstring(L, typeId.data(), typeId.size());
    lua_setfield(L, index, "__gwltype");
}

void LuaGwlObject::unregisterFunctions(lua_State* L) {
    {
        std::weak_ptr<LuaGwlObject> erased;  // released after the lock
        OBJECT_REGISTRY_LOCK(guard);
        auto& objects = objectRegistry().objects;
        const auto it = objects.find(getUID());
        if (it != objects.end()) {
            erased = std::move(it->second);
            objects.erase(it);
        }
    }
    LuaGwlObjectBase::unregisterFunctions(L);
}

std::shared_ptr<LuaGwlObject> LuaGwlObject::findByUid(const std::string& uid) {
    std::weak_ptr<LuaGwlObject> found;
    {
        OBJECT_REGISTRY_LOCK(guard);
        const auto& objects = objectRegistry().objects;
        const auto it = objects.find(uid);
        if (it == objects.end()) return nullptr;
        found = it->second;
    }
    return found.lock();
}

std::shared_ptr<LuaGwlObject> LuaGwlObject::getObjectFromTable(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) TARSEL_THROW(IllegalStateException, "argument is no valid object");
    lua_getfield(L, index, "__tarsel_UID");
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        lua_pop(L, 1);
        TARSEL_THROW(IllegalStateException, "missing uuid");
    }
    std::string uid;
    tarsel::lua::readString(L, -1, uid);
    lua_pop(L, 1);
    std::shared_ptr<LuaGwlObject> object = findByUid(uid);
    // The registry is the process's: an identity copied from another instance's state (or a
    // forged one) names an object this state was never given.
    if (!object || object->stateEntry().state() != L)
        TARSEL_THROW(IllegalStateException, "object isn't registered in view");
    return object;
}

// ---- menus -----------------------------------------------------------------------------------

void LuaGwlObject::setMenu(lua_State* L) {
    requireComponentThread(L);
    guardedCall(L, "", "unknown error", [&] {
        std::shared_ptr<glint::PopupMenu> menu = glint::PopupMenu::create(nullptr);
        const ScriptMenuBudget budget;
        if (!lua_istable(L, -1)) throw std::runtime_error("invalid value");
        const int table = lua_absindex(L, -1);
        luaL_checkstack(L, 3, "menu");
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            if (lua_istable(L, -1)) addMenuEntry(menu, L, lua_gettop(L));
            lua_pop(L, 1);
        }
        getViewObject()->setComponentPopupMenu(menu);
    });
}

void LuaGwlObject::addMenuEntry(const std::shared_ptr<glint::AContainer>& container, lua_State* L, int index,
                                int depth) {
    addScriptMenuEntry(container, L, index, depth,
                       [this](const std::shared_ptr<glint::MenuItem>& item, const std::string& action) {
                           std::weak_ptr<gui::components::GwlCircuidView> view =
                               getViewObject()->getFirstContainer<gui::components::GwlCircuidView>();
                           // Tracked by this object: once its table is collected (or its state
                           // closed), the item is inert.
                           item->actionEvents().addTrackedEventListener(
                               [entry = entry, action, view](void*, const glint::events::ActionEvent&) {
                                   runMenuAction(entry, action, view);
                               },
                               std::weak_ptr<tarsel::lua::ALuaObject>(weak_from_this()));
                       });
}

void LuaGwlObject::runMenuAction(const ScriptStateEntry& entry, const std::string& action,
                                 const std::weak_ptr<gui::components::GwlCircuidView>& view) noexcept {
    try {
        if (view.expired()) return;
        bool failed = false;
        std::string failure;
        {
            const ScriptStateEntry::Held held = entry.enter();
            if (!held) return;
            lua_State* L = held.L;
            const int top = lua_gettop(L);
            const char* text = action.c_str();
            // Source text only: Lua does not check precompiled chunks.
            failed =
                luaL_loadbufferx(L, text, std::strlen(text), text, "t") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK;
            if (failed) failure = tarsel::lua::luaErrorText(L);
            lua_settop(L, top);
        }
        // The box waits for the user: the state is free again meanwhile.
        if (failed) gui::components::showErrorMessage(action + " failed: " + failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gwl: a menu action of a script was not run: %s\n", e.what());
    } catch (...) {
        gui::components::showErrorMessage(action + " failed for unkown reason");
    }
}

#undef OBJECT_REGISTRY_LOCK

}  // namespace gwl::scripts::objects
