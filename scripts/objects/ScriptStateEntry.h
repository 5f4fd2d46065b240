// How code that does not run inside a script call enters a script's Lua state: menu actions,
// parameter listeners and whatever else a script object sets off later. A state has one lock,
// the script lock of its controller, and every way into it takes that lock, so that two threads
// never run in one state and no two locks can be taken in opposite orders.
//
// The controller binds its state's entry (the state, held weakly, and its lock provider) when it
// registers its functions; every script object takes the entry of the state it is pushed into. A
// state that no controller bound (a bare state) is entered through the binding layer's mutex of
// the state instead.
//
// Threads: the table of entries is shared by every thread and guarded by its own lock, held only
// for one look-up or change.
#pragma once

#include <functional>
#include <memory>

#include <lua5.2/lua.hpp>

#include "scripts/LuaCallContext.h"

namespace gwl::scripts::objects {

class ScriptStateEntry {
public:
    /// A state entered: it stays open and locked while this lives.
    struct Held {
        lua_State* L = nullptr;
        std::shared_ptr<lua_State> state;  // empty for a bare state
        std::shared_ptr<void> lock;
        explicit operator bool() const { return L != nullptr; }
    };

    ScriptStateEntry() = default;
    /// The entry bound for L, or the bare entry of L.
    static ScriptStateEntry of(lua_State* L);

    /// Takes the state's lock (at once, else waiting until 30 s from now). Empty when the state
    /// has closed. Throws DeadLockException when the lock is not had in time, and what the lock
    /// provider throws.
    Held enter() const;

    lua_State* state() const { return raw; }
    bool isBound() const { return bound; }

private:
    lua_State* raw = nullptr;
    bool bound = false;
    std::weak_ptr<lua_State> weakState;
    std::function<std::shared_ptr<void>()> lockProvider;
};

/// Binds the entry of the context's state (replacing an earlier one at that address). Nothing when
/// the state has gone or the context has no lock provider.
void bindScriptStateEntry(const LuaCallContext& context);
/// Forgets the entry of L (nothing when it has none).
void unbindScriptStateEntry(lua_State* L) noexcept;

}  // namespace gwl::scripts::objects
