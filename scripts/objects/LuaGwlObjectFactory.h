// The process-wide map from a script type id ("gwl.lua.io.Input") to the creator of its script
// object. A creator builds the object for a component's model object and the instance's
// view-model map and pushes its table onto the Lua stack. The first registration of an id wins.
//
// Threads: registrations happen once at start (registerScriptObjectCreators) and look-ups on any
// script's thread; the map is guarded by a lock held only for one insertion or look-up, never
// while a creator runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <lua5.2/lua.hpp>

namespace gwl::processing {
class ModelObject;
class IViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui::components {
class GwlComponent;
}

namespace gwl::scripts::objects {

class LuaGwlObject;

class LuaGwlObjectFactory {
public:
    using Creator = std::function<std::shared_ptr<LuaGwlObject>(lua_State*, std::shared_ptr<processing::ModelObject>,
                                                                std::shared_ptr<processing::IViewModelMap>)>;

    /// The factory of the process, made on first use; a use after the end of the process's static
    /// life throws std::logic_error "Dead Reference Detected".
    static LuaGwlObjectFactory& instance();

    /// False (the first creator stays) when the id is registered already.
    bool registerCreator(const std::string& typeId, Creator creator);
    bool canCreate(const std::string& typeId) const;
    /// The creator's object, its table pushed; empty (nothing pushed) for an unregistered id. The
    /// creator's failures pass.
    std::shared_ptr<LuaGwlObject> create(const std::string& typeId, lua_State* L,
                                         std::shared_ptr<processing::ModelObject> model,
                                         std::shared_ptr<processing::IViewModelMap> map) const;

private:
    mutable std::mutex mutex;
    std::map<std::string, Creator> creators;  // guarded by `mutex`
};

/// The script type id of a component's type id: "gwl.gui.io.Input" gives "gwl.lua.io.Input".
std::string scriptTypeIdOf(const std::string& componentTypeId);

/// Pushes a new script object for a component of the map's view, made by the creator of its
/// script type id, and returns it. Throws std::runtime_error "empty not supported" for no
/// component or one without a type id, and "<script type id> not supported" for an id without a
/// creator; the creator's failures pass.
std::shared_ptr<LuaGwlObject> pushScriptObjectOf(lua_State* L,
                                                 const std::shared_ptr<gui::components::GwlComponent>& component,
                                                 const std::shared_ptr<processing::IViewModelMap>& map);

/// The creator of script objects of class T (T::create(L, model, map, typeId)) bound to `typeId`.
template <class T>
LuaGwlObjectFactory::Creator creatorOf(const std::string& typeId) {
    return [typeId](lua_State* L, std::shared_ptr<processing::ModelObject> model,
                    std::shared_ptr<processing::IViewModelMap> map) -> std::shared_ptr<LuaGwlObject> {
        return T::create(L, std::move(model), std::move(map), typeId);
    };
}

}  // namespace gwl::scripts::objects
