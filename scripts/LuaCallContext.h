// What every script function is bound with when it is registered in a Lua state: the state
// itself (weakly: a function locks it before it touches the state and does nothing once it has
// gone), how to take the lock that guards that state, where failures of work a script leaves
// running are reported, and the object whose life bounds what a script creates.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

namespace gwl::scripts {

struct LuaCallContext {
    std::weak_ptr<lua_State> state;
    /// Returns a handle that holds the state's lock; the lock is free again once every copy of
    /// the handle is gone.
    std::function<std::shared_ptr<void>()> lockProvider;
    /// May be empty.
    std::function<void(const std::string&)> errorReporter;
    std::weak_ptr<void> owner;
};

class PluginScriptCtrl;

}  // namespace gwl::scripts
