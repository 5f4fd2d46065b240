// What the plug-in code and the editor need of an instance's script controller. The controller
// itself sits above them (it binds the editor's functions into Lua), so they reach it through
// this interface, made on demand by the plug-in object.
#pragma once

#include <string>

namespace gwl::processing {

class IScriptCtrl {
public:
    virtual ~IScriptCtrl() = default;
    /// Runs Lua text in the instance's Lua state under the script lock; a failing chunk throws
    /// tarsel::lua::ExecutionFailed with Lua's error text.
    virtual void executeString(const std::string& text) = 0;
    /// Runs a Lua file the same way.
    virtual void executeFile(const std::string& path) = 0;
};

}  // namespace gwl::processing
