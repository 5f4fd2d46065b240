// The base of every object of the program that scripts see. No pointer and no userdata reach Lua:
// an object appears as a plain table carrying a random identity text under "__tarsel_UID", and
// every native function finds its object by looking that text up in a process-wide table. While
// the table lives, the registry `liveObjects` keeps the object alive; the table's "__gc"
// metamethod drops it together with every registration of the identity.
//
// Bound methods are declared by binding classes with the templates of LuaRegisterFunction.h.
//
// Threads: the registries are shared by every state and every thread; each look-up, insertion and
// erasure holds the binding lock for the map operation alone (never while a method or Lua runs).
// The layer also hands out one recursive timed mutex per state for callers that enter a state
// from outside the script's own call.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <lua5.2/lua.hpp>

namespace tarsel::lua {

class ALuaObject : public std::enable_shared_from_this<ALuaObject> {
public:
    ALuaObject() = default;
    ALuaObject(const ALuaObject&) = delete;
    ALuaObject& operator=(const ALuaObject&) = delete;

    /// The metatable name of the last push.
    virtual std::string getName();
    /// Whether the two values on top of the stack are primitively equal.
    virtual bool equals(lua_State* L) const;
    /// Drops the object's identity from its class's method tables.
    virtual void unregisterFunctions(lua_State* L);
    virtual std::string toString(lua_State* L);
    /// Builds the object's table with a new identity, the metatable `metatableName` and the
    /// methods, and leaves it on top of the stack. May raise Lua errors: call it protected. The
    /// object must be owned by a shared pointer.
    virtual void push(lua_State* L, const std::string& metatableName);
    /// Puts the class's methods into the table at the absolute index `index` (on top).
    virtual void registerFunctions(lua_State* L, int index);
    virtual ~ALuaObject();

    /// The identity of the last push ("" before the first).
    const std::string& getUID() const { return UID; }

protected:
    std::string UID;
    std::string name;
};

/// The mutex of a state into which an object was pushed; std::runtime_error "no registered mutex
/// found" otherwise.
std::recursive_timed_mutex& getLuaStateMutex(lua_State* L);
/// Creates the mutex of a state when it has none (called by push).
void registerLuaStateMutex(lua_State* L);
/// Forgets the mutex of a state that was closed (the next state may get the same address).
void unregisterLuaStateMutex(lua_State* L);

/// The lock that serialises every registry of the binding layer.
std::timed_mutex& bindingLock();

/// A version-4 UUID in its 36-character text form.
std::string newUuidText();

/// Number of objects kept alive by pushed tables, for tests.
std::size_t liveObjectCount();
/// Number of identities registered for the three metamethods, for tests.
std::size_t metamethodEntryCount();

/// Whether L runs in the state whose main thread is `owner` (the main thread or a coroutine).
bool belongsTo(lua_State* L, lua_State* owner);

}  // namespace tarsel::lua
