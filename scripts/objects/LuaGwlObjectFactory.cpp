/*
 * Turns a GUI component into its script object. The component's type id is rewritten into the
 * script namespace, the resulting id picks a creator from the mutex-guarded map, and that creator
 * receives the component's model object together with the map. Creators have to be registered
 * before their id is asked for: without one, create gives an empty pointer and pushScriptObjectOf
 * throws.
 */
#include "scripts/objects/LuaGwlObjectFactory.h"

#include <stdexcept>
#include <utility>

#include <loki/Singleton.h>

#include "gui/components/GwlComponent.h"
#include "processing/IViewModelMap.h"
#include "scripts/objects/LuaGwlObject.h"
#include "tarsel/com/TypeName.h"

namespace gwl::scripts::objects {

LuaGwlObjectFactory& LuaGwlObjectFactory::instance() { return Loki::SingletonHolder<LuaGwlObjectFactory>::Instance(); }

bool LuaGwlObjectFactory::registerCreator(const std::string& typeId, Creator creator) {
    std::lock_guard<std::mutex> guard(mutex);
    return creators.emplace(typeId, std::move(creator)).second;
}

bool LuaGwlObjectFactory::canCreate(const std::string& typeId) const {
    std::lock_guard<std::mutex> guard(mutex);
    return creators.count(typeId) != 0;
}

std::shared_ptr<LuaGwlObject> LuaGwlObjectFactory::create(const std::string& typeId, lua_State* L,
                                                          std::shared_ptr<processing::ModelObject> model,
                                                          std::shared_ptr<processing::IViewModelMap> map) const {
    // The creator is copied out and called after the guard is gone. The mutex is not recursive, so
    // a creator that came back to this factory under the lock would block itself.
    Creator creator;
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto it = creators.find(typeId);
        if (it == creators.end()) return nullptr;
        creator = it->second;
    }
    return creator(L, std::move(model), std::move(map));
}

std::string scriptTypeIdOf(const std::string& componentTypeId) {
    tarsel::com::TypeName type = tarsel::com::TypeName::parse(componentTypeId);
    type.nameSpace = "lua";
    return type.toString();
}

std::shared_ptr<LuaGwlObject> pushScriptObjectOf(lua_State* L,
                                                 const std::shared_ptr<gui::components::GwlComponent>& component,
                                                 const std::shared_ptr<processing::IViewModelMap>& map) {
    if (!component || component->getTypeId().empty()) throw std::runtime_error("empty not supported");
    const std::string id = scriptTypeIdOf(component->getTypeId());
    LuaGwlObjectFactory& factory = LuaGwlObjectFactory::instance();
    // Check and creation lock separately. This is sound because the class has no way to remove a
    // creator, so an id found here is still there in create.
    if (!factory.canCreate(id)) throw std::runtime_error(id + " not supported");
    return factory.create(id, L, map->getModelObject(component), map);
}

}  // namespace gwl::scripts::objects
