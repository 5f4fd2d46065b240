// Turns a plug-in location and a plug-in type into a working implementation: the VST 2.x
// implementation in this process, the Lua implementation, or, when a plug-in file was built for
// another processor architecture, the bridged implementation that runs it in the bridge process.
// Bridging is never asked for: it happens only on that mismatch.
//
// The Lua and bridged implementations live in their own areas and register their creators here
// with explicit calls at start; until they do, those kinds give no implementation (Lua) or pass
// the architecture mismatch on (bridge).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "processing/IHostInfo.h"
#include "processing/pluginTypes/APluginImpl.h"

namespace gwl::processing {

class PluginFactory {
public:
    using ImplCreator = std::function<std::shared_ptr<APluginImpl>(const std::shared_ptr<IHostInfo>&,
                                                                   APluginImpl::ParameterList*, const std::string&)>;

    /// The factory of the process.
    static PluginFactory& instance();

    /// The type a file extension stands for: exactly ".so" gives 1 (VST 2.x), exactly ".lua" 5,
    /// anything else 0. Case-sensitive.
    static std::int32_t getPluginType(const std::string& location);
    /// An absolute location unchanged; otherwise the plug-in folder, "/" and the location.
    static std::string getAbsolutePath(const std::string& location);
    /// The folder of the shared object this code runs in (the plug-in's own folder).
    static std::string getPluginFolder();

    /// The implementation for the location. Type 0 decides by the extension, and an extension
    /// that stands for nothing throws IllegalStateException "unsupportet pluginformat". Prints the
    /// full path on standard output. Types other than 1 and 5 give an empty pointer.
    std::shared_ptr<APluginImpl> create(const std::shared_ptr<IHostInfo>& hostInfo,
                                        APluginImpl::ParameterList* parameterList, const std::string& location,
                                        std::int32_t type);

    void setLuaCreator(ImplCreator creator);
    void setBridgeCreator(ImplCreator creator);
    /// Set inside the bridge process: a plug-in of another architecture cannot be bridged again.
    void setBridgeProcess(bool value);

    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

private:
    PluginFactory() = default;

    std::mutex creatorsLock;
    ImplCreator luaCreator;
    ImplCreator bridgeCreator;
    bool bridgeProcess = false;
};

}  // namespace gwl::processing
