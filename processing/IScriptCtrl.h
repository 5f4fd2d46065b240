// What the plug-in code and the editor need of an instance's script controller. The controller
// itself sits above them (it binds the editor's functions into Lua), so they reach it through
// this interface, made on demand by the plug-in object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace gwl::processing {

class GridwellPlug;

class IScriptCtrl {
public:
    /// The scripts' persistent pairs in their order: keys ascending, the values of one key in
    /// the order they were set.
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    virtual ~IScriptCtrl() = default;
    // Only the two runs are needed of every controller; the rest have defaults that do nothing,
    // for controllers that keep no pairs and serve no Lua plug-ins (fakes of tests).
    /// Binds the controller to its plug-in object and makes its Lua state; called once, by the
    /// plug-in object that made it. Throws when the plug-in object has no editor (the controller
    /// then stays without a Lua state).
    virtual void init(GridwellPlug* /*plug*/) {}
    /// Runs Lua text in the instance's Lua state under the script lock; a failing chunk throws
    /// tarsel::lua::ExecutionFailed with Lua's error text.
    virtual void executeString(const std::string& text) = 0;
    /// Runs a Lua file the same way.
    virtual void executeFile(const std::string& path) = 0;
    /// Puts `folder` in front of the state's module path (package.path), so that `require` finds
    /// the modules there first. The folder goes in as a value, never as code.
    virtual void addModuleFolder(const std::string& /*folder*/) {}

    /// Called by the plug-in object before it goes: stops the scripts' timers and deferred work
    /// and lets go of the plug-in object, within a bound, whatever the scripts do.
    virtual void close() {}

    /// A copy of the persistent pairs. Any thread.
    virtual Pairs getPersistPairs() { return {}; }
    /// Replaces every persistent pair by `pairs`, inserted one by one in their order. Any thread.
    virtual void setPersistPairs(const Pairs& /*pairs*/) {}

    /// Registers the reduced set of script functions, bound to this controller, into the table
    /// "gwl" of a Lua plug-in's state: `lockProvider` takes the lock that guards that state,
    /// `errorReporter` takes the failures of work a script leaves running, `owner` bounds the life
    /// of what a script makes. May leave the value "gwl" had before on the stack (the caller
    /// resets the stack). The caller holds the state's lock.
    virtual void registerApi(std::weak_ptr<lua_State> /*state*/,
                             std::function<std::shared_ptr<void>()> /*lockProvider*/,
                             std::function<void(const std::string&)> /*errorReporter*/, std::weak_ptr<void> /*owner*/) {
    }
};

}  // namespace gwl::processing
