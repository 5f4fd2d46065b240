// The script object of one component of the circuit (a pin, a connection, a processor, a knob) and
// its binding base with the nine methods every component object answers.
//
// A script object never owns its component: it holds the component's model object and the
// instance's view-model map weakly and asks the map for the view component on every call, so a
// call never reaches a component that has left the circuit; it fails with a Lua error instead.
// Every creation pushes a new table with a new identity; two objects of one component compare
// equal (==) and give the same view id.
//
// The registry maps each live table's identity to its object (weakly), so that a table a script
// passes as an argument leads back to the object. A component's menu, given by "setMenu", runs its
// actions in the state of the object that made it and only while that object lives: a menu kept
// after the script's state was reloaded does nothing.
//
// Threads: methods run on the thread of the calling script, under that state's script lock. The
// registry is shared by every state and guarded by one lock held only for each map operation.
#pragma once

#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "scripts/objects/ScriptMethodBinding.h"
#include "scripts/objects/ScriptStateEntry.h"
#include "tarsel/lua/ALuaObject.h"

namespace tarsel::glint::components {
class AContainer;
}

namespace gwl::processing {
class ModelObject;
class IViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui::components {
class GwlComponent;
class GwlCircuidView;
}  // namespace gwl::gui::components

namespace gwl::scripts::objects {

class LuaGwlObjectBase : public tarsel::lua::ALuaObject {
public:
    using tarsel::lua::ALuaObject::getName;

    virtual FloatPair getLocation(lua_State* L) = 0;
    virtual void setLocation(lua_State* L, float x, float y) = 0;
    virtual FloatPair getSize(lua_State* L) = 0;
    virtual void setSize(lua_State* L, float width, float height) = 0;
    virtual void setName(lua_State* L, const std::string& name) = 0;
    virtual std::string getName(lua_State* L) = 0;
    virtual std::string getTypeId(lua_State* L) = 0;
    /// Reads its menu table from the top of the stack.
    virtual void setMenu(lua_State* L) = 0;
    virtual std::string getViewId(lua_State* L) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;

    /// Whether the identity is in the tables of the nine methods (tests).
    static bool isRegistered(const std::string& uid);
};

class LuaGwlObject : public LuaGwlObjectBase {
public:
    using ModelPtr = std::shared_ptr<processing::ModelObject>;
    using MapPtr = std::shared_ptr<processing::IViewModelMap>;
    using ComponentPtr = std::shared_ptr<gui::components::GwlComponent>;
    using tarsel::lua::ALuaObject::getName;

    FloatPair getLocation(lua_State* L) override;
    void setLocation(lua_State* L, float x, float y) override;
    FloatPair getSize(lua_State* L) override;
    void setSize(lua_State* L, float width, float height) override;
    void setName(lua_State* L, const std::string& name) override;
    std::string getName(lua_State* L) override;
    std::string getTypeId(lua_State* L) override;
    void setMenu(lua_State* L) override;
    std::string getViewId(lua_State* L) override;

    /// The component's name (what Lua's tostring shows); a Lua error when it has no component.
    std::string toString(lua_State* L) override;
    /// Whether the two objects on top of the stack wrap one model object; false for anything else.
    bool equals(lua_State* L) const override;
    /// The nine methods, the registry entry and the field "__gwltype"; IllegalStateException
    /// "internal error: missing typeid" without a type id (after the first two).
    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;

    /// IllegalStateException "set: model object == NULL" for an empty pointer.
    void setModelObject(const ModelPtr& model);
    /// IllegalStateException "set: model2view == NULL" for an empty pointer.
    void setViewModelMap(const MapPtr& map);
    void setTypeId(const std::string& id) { typeId = id; }
    const std::string& getScriptTypeId() const { return typeId; }

    /// IllegalStateException "set: modelMap == NULL" once the map has gone.
    MapPtr getViewModelMap() const;
    /// IllegalStateException "get: model object == NULL" once the model object has gone.
    ModelPtr getModelObject() const;
    /// The view component paired with the model object. IllegalStateException "get: model object
    /// == NULL", "get: model2view map == NULL" or "get: view object == NULL"; the map's own
    /// failures pass.
    ComponentPtr getViewObject() const;
    /// getViewObject, every failure raised as the Lua error "view object is not available: " and
    /// the reason. Never empty.
    ComponentPtr getComponent(lua_State* L) const;

    /// The live object registered under the identity; empty when there is none.
    static std::shared_ptr<LuaGwlObject> findByUid(const std::string& uid);
    /// The object whose table is at `index`. IllegalStateException "argument is no valid object"
    /// (no table), "missing uuid" (no string or number identity) or "object isn't registered in
    /// view".
    static std::shared_ptr<LuaGwlObject> getObjectFromTable(lua_State* L, int index);

    /// Adds the menu entry of the table at `index` to `container` (a popup menu or a submenu's).
    /// `depth` counts the submenus above it.
    void addMenuEntry(const std::shared_ptr<tarsel::glint::components::AContainer>& container, lua_State* L, int index,
                      int depth = 0);
    /// Runs a chosen menu item's action: nothing once the circuit view has gone; a failing or
    /// non-compiling action is shown in an error box. Never throws: a lock not had in time is
    /// logged.
    static void runMenuAction(const ScriptStateEntry& entry, const std::string& action,
                              const std::weak_ptr<gui::components::GwlCircuidView>& view) noexcept;

    /// Submenus nested deeper than this are refused (a table may hold itself).
    static constexpr int maxMenuDepth = 16;

protected:
    LuaGwlObject() = default;

    /// The entry of the state the object was pushed into.
    const ScriptStateEntry& stateEntry() const { return entry; }

private:
    std::weak_ptr<processing::IViewModelMap> viewModelMap;
    std::weak_ptr<processing::ModelObject> modelObject;
    std::string typeId;
    ScriptStateEntry entry;
};

/// A new object of class T for the model object, the map and the type id, pushed under the
/// metatable name; its table is left on top of the stack. The setters' failures pass, and Lua
/// errors of the push (call it where they are caught).
template <class T>
std::shared_ptr<T> makeScriptObject(lua_State* L, const LuaGwlObject::ModelPtr& model, const LuaGwlObject::MapPtr& map,
                                    const std::string& typeId, const char* metatableName) {
    std::shared_ptr<T> object = std::make_shared<T>();
    object->setModelObject(model);
    object->setViewModelMap(map);
    object->setTypeId(typeId);
    object->push(L, metatableName);
    return object;
}

/// Pushes and raises `message` as a Lua error.
[[noreturn]] void raiseObjectError(lua_State* L, const std::string& message);

/// Runs `body`; an exception becomes the Lua error `prefix` + its what() text, or `unknown` for
/// one that is no std::exception. Lua errors raised inside pass unchanged.
template <class F>
auto guardedCall(lua_State* L, const char* prefix, const char* unknown, F&& body) -> decltype(body()) {
    std::string message;
    try {
        return body();
    } catch (void*) {
        throw;
    } catch (const std::exception& e) {
        message = std::string(prefix) + e.what();
    } catch (...) {
        message = unknown;
    }
    raiseObjectError(L, message);
}

}  // namespace gwl::scripts::objects
