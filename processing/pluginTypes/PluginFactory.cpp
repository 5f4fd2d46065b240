/*
 * Decides which implementation a location gets and turns to the bridge when loading meets another
 * processor architecture. The setters store the creators and the bridge flag under one lock;
 * create copies all three under it and works from the copies. Before that it settles the kind,
 * from the file name if the caller gave none, and makes the path absolute.
 */
#include "processing/pluginTypes/PluginFactory.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TypeName.h"

namespace gwl::processing {

PluginFactory& PluginFactory::instance() {
    static PluginFactory factory;
    return factory;
}

std::int32_t PluginFactory::getPluginType(const std::string& location) {
    return ::processing::PluginInfo::typeOfLocation(location);
}

std::string PluginFactory::getPluginFolder() {
    // The function looks up its own address, which leads to the binary it was linked into. If that
    // fails, "." makes relative locations count from the working directory.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PluginFactory::getPluginFolder), &info) == 0 || !info.dli_fname) return ".";
    return std::filesystem::absolute(info.dli_fname).parent_path().string();
}

std::string PluginFactory::getAbsolutePath(const std::string& location) {
    if (std::filesystem::path(location).is_absolute()) return location;
    return getPluginFolder() + "/" + location;
}

std::shared_ptr<APluginImpl> PluginFactory::create(const std::shared_ptr<IHostInfo>& hostInfo,
                                                   APluginImpl::ParameterList* parameterList,
                                                   const std::string& location, std::int32_t type) {
    if (type == ::processing::PluginInfo::Unknown) {
        type = getPluginType(tarsel::com::splitIndexedName(location).first);
        if (type == ::processing::PluginInfo::Unknown)
            TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "unsupportet pluginformat");
    }
    // The whole location goes on, number included: "a.so@7" gets its kind from "a.so" but becomes
    // the plug-in folder plus "/a.so@7".
    const std::string path = getAbsolutePath(location);
    // A diagnostic line, on standard error: the host owns standard output.
    std::cerr << path << std::endl;

    ImplCreator lua, bridge;
    bool insideBridge;
    {
        // The copies are called after the lock is released, so a slow load holds up no setter and
        // a creator may call the setters without deadlock.
        std::lock_guard guard(creatorsLock);
        lua = luaCreator;
        bridge = bridgeCreator;
        insideBridge = bridgeProcess;
    }
    try {
        if (type == ::processing::PluginInfo::Vst2x) return createVSTPluginImpl(hostInfo, parameterList, path);
        if (type == ::processing::PluginInfo::Lua) return lua ? lua(hostInfo, parameterList, path) : nullptr;
        return nullptr;
    } catch (const ::processing::PluginArchitectureMissmatch&) {
        if (insideBridge)
            TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "bridge: unsupportet architecture.");
        // Without a bridge creator the caller gets the mismatch itself, not the empty pointer that
        // a missing Lua creator gives.
        if (!bridge) throw;
        return bridge(hostInfo, parameterList, path);
    }
}

void PluginFactory::setLuaCreator(ImplCreator creator) {
    std::lock_guard guard(creatorsLock);
    luaCreator = std::move(creator);
}

void PluginFactory::setBridgeCreator(ImplCreator creator) {
    std::lock_guard guard(creatorsLock);
    bridgeCreator = std::move(creator);
}

void PluginFactory::setBridgeProcess(bool value) {
    std::lock_guard guard(creatorsLock);
    bridgeProcess = value;
}

}  // namespace gwl::processing
