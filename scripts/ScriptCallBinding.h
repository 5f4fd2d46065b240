// The road from a Lua call of a script function to the C++ function and back.
//
// A script function is a plain function whose parameters are its Lua-side parameters in their
// order, then the controller and the call context:
//     R f(Args..., PluginScriptCtrl*, const LuaCallContext&)
// with Args each std::int32_t, float, bool or std::string (by value or const reference) and R
// void, std::int32_t, bool, std::string or OwnResult (the function pushed its one value itself).
//
// registerCall<f> stores the controller and the context for one Lua state in the process-wide
// map of f, keyed by the state's address, and puts f's entry function into the table on top of
// the stack. Lua calls the entry with the calling state; the entry finds that state's bound call,
// reads the arguments from the top of the stack down (tarsel/lua/LuaConversion.h), calls f and
// pushes its result. Every failure reaches the script as a Lua error:
//   - a state that registered nothing (also a coroutine of one that did: it has a state of its
//     own): "callback failed. luastate invalid";
//   - arguments that do not fit: "function arguments mismatch", f is not called and the stack is
//     as the script left it;
//   - an exception of f: its what() text, "unkown error" for one that is no std::exception;
//   - a Lua error that f raises itself passes unchanged.
// Functions without parameters ignore every argument given.
//
// Audio callbacks: a Lua plug-in's callbacks that the audio thread runs (lcProcess, lcProcessMidi,
// the parameter listeners it calls) may not wait, lock or allocate outside the script's own
// memory. Only the functions registered as `CallPlace::anywhere` do none of that; every other
// function raises "<name>: not available in the audio callback" there before it reads anything,
// and the script goes on as after any Lua error. The script objects' methods follow the same rule
// (enterScriptCall), which also holds every call to the run's deadline.
//
// The maps are shared by every state of the process: registrations take a map's lock
// exclusively, look-ups share it, and neither holds it while anything else runs. The owner of a
// state calls eraseCalls before the state closes, so that a call can never reach the controller
// of a closed state, also not through a new state that Lua happens to place at the same address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <lua5.2/lua.hpp>

#include "scripts/LuaCallContext.h"
#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaExecution.h"

namespace gwl::scripts {

/// The result type of a script function that leaves its one value on the Lua stack itself.
struct OwnResult {};

inline constexpr const char* invalidStateText = "callback failed. luastate invalid";
inline constexpr const char* unknownErrorText = "unkown error";
inline constexpr const char* notInAudioCallbackSuffix = ": not available in the audio callback";

/// Where a script function may be called.
enum class CallPlace {
    /// Also in audio callbacks: it neither waits, locks nor allocates outside the script's memory.
    anywhere,
    /// Everywhere but in audio callbacks.
    notInAudioCallback,
};

/// The gate of every script function and method, before it reads anything: in an audio callback
/// of a Lua plug-in it raises "<name>: not available in the audio callback"; past the deadline of
/// the run it raises the deadline's stop (a loop of slow calls runs few instructions, and the
/// watchdog looks at the clock only every so many of them).
void enterScriptCall(lua_State* L, const char* name);

inline constexpr const char* controllerGoneText = "GridwellPlug == NULL";

/// One script function bound for one Lua state.
template <class Function>
struct BoundCall {
    Function function;
    PluginScriptCtrl* ctrl;
    LuaCallContext context;
    /// A call holds the controller while it runs; a state that outlives its controller (a Lua
    /// plug-in's, kept by a view) gets controllerGoneText instead of reaching a gone one.
    std::weak_ptr<const void> life;
    bool tracked = false;

    template <class... Arguments>
    decltype(auto) operator()(Arguments&&... arguments) const {
        if (!function) throw std::logic_error("callback failed. no function bound");
        return function(std::forward<Arguments>(arguments)..., ctrl, context);
    }
};

/// The bound calls of one script function, by Lua state. The calls are held as shared pointers:
/// a call that runs keeps its own, so a registration that replaces it meanwhile (the same state
/// registering again from inside a call) cannot pull it away.
class BoundCallMap {
public:
    /// Every map is known to eraseCalls from its construction on.
    BoundCallMap();
    BoundCallMap(const BoundCallMap&) = delete;
    BoundCallMap& operator=(const BoundCallMap&) = delete;

    /// Stores (or replaces) the call of `L`. Throws DeadLockException when the map's lock is not
    /// had within 30 s.
    void store(lua_State* L, std::shared_ptr<const void> call);
    /// The call of `L`, empty when it registered none. Throws DeadLockException as store.
    std::shared_ptr<const void> find(lua_State* L) const;
    void erase(lua_State* L) noexcept;
    std::size_t size() const;

private:
    mutable std::shared_mutex mutex;
    std::unordered_map<lua_State*, std::shared_ptr<const void>> calls;
};

/// Removes every call bound for `L` from every map. Never throws: it runs while states close.
void eraseCalls(lua_State* L) noexcept;

namespace detail {

template <class Function>
struct CallTraits;

template <class R, class... All>
struct CallTraitsOf {
    static_assert(sizeof...(All) >= 2, "a script function takes the controller and the context last");
    using Everything = std::tuple<All...>;
    static constexpr std::size_t count = sizeof...(All) - 2;
    static_assert(std::is_same_v<std::tuple_element_t<count, Everything>, PluginScriptCtrl*>,
                  "the next to last parameter of a script function is the controller");
    static_assert(std::is_same_v<std::tuple_element_t<count + 1, Everything>, const LuaCallContext&>,
                  "the last parameter of a script function is the call context");

    template <std::size_t... I>
    static auto parameters(std::index_sequence<I...>)
        -> std::tuple<std::remove_cvref_t<std::tuple_element_t<I, Everything>>...>;
    using Parameters = decltype(parameters(std::make_index_sequence<count>{}));
    using Result = R;
};

template <class R, class... All>
struct CallTraits<R (*)(All...)> : CallTraitsOf<R, All...> {};
template <class R, class... All>
struct CallTraits<R (*)(All...) noexcept> : CallTraitsOf<R, All...> {};

/// The map of one script function; made on its first registration and kept for the life of the
/// process (a state may close while static objects are destroyed).
template <auto Function>
BoundCallMap& callMapOf() {
    static BoundCallMap* map = new BoundCallMap();
    return *map;
}

template <class Result, class Call, class Parameters>
int callAndPush(lua_State* L, const Call& call, Parameters&& values) {
    if constexpr (std::is_void_v<Result>) {
        std::apply(call, std::forward<Parameters>(values));
        return 0;
    } else if constexpr (std::is_same_v<Result, OwnResult>) {
        const int top = lua_gettop(L);
        std::apply(call, std::forward<Parameters>(values));
        // A function that promised a value and pushed none (its state had gone) gives nil, so
        // that the caller does not take one of its own values for the result.
        if (lua_gettop(L) <= top) lua_pushnil(L);
        return 1;
    } else {
        const auto result = std::apply(call, std::forward<Parameters>(values));
        using Value = std::remove_cvref_t<decltype(result)>;
        if constexpr (std::is_same_v<Value, bool>) {
            tarsel::lua::pushBool(L, result);
        } else if constexpr (std::is_same_v<Value, std::string>) {
            tarsel::lua::pushString(L, result);
        } else if constexpr (std::is_same_v<Value, float>) {
            tarsel::lua::pushFloat(L, result);
        } else {
            static_assert(std::is_same_v<Value, std::int32_t>, "a script function's result is not one Lua knows");
            tarsel::lua::pushInt(L, result);
        }
        return 1;
    }
}

/// Everything of a call that C++ owns; returns the number of results, or -1 with the error
/// message pushed. Whatever it held is released when it returns, before the entry raises.
template <auto Function>
int dispatch(lua_State* L) {
    using Function_t = decltype(Function);
    using Traits = CallTraits<Function_t>;
    try {
        std::shared_ptr<const void> found = callMapOf<Function>().find(L);
        if (!found) {
            lua_pushstring(L, invalidStateText);
            return -1;
        }
        const auto call = std::static_pointer_cast<const BoundCall<Function_t>>(std::move(found));
        const std::shared_ptr<const void> alive = call->life.lock();
        if (call->tracked && !alive) {
            lua_pushstring(L, controllerGoneText);
            return -1;
        }
        typename Traits::Parameters values{};
        const bool read = std::apply([L](auto&... value) { return tarsel::lua::popArguments(L, value...); }, values);
        if (!read) tarsel::lua::throwArgumentMismatch();
        return callAndPush<typename Traits::Result>(L, *call, std::move(values));
    } catch (void*) {
        throw;  // a Lua error raised inside the function (the C++ build of Lua throws a pointer)
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushstring(L, unknownErrorText);
    }
    return -1;
}

}  // namespace detail

/// The native function that Lua calls for `Function` (upvalue 1: its Lua name).
template <auto Function, CallPlace Place = CallPlace::notInAudioCallback>
int callEntry(lua_State* L) {
    if constexpr (Place == CallPlace::notInAudioCallback) enterScriptCall(L, lua_tostring(L, lua_upvalueindex(1)));
    const int results = detail::dispatch<Function>(L);
    if (results >= 0) return results;
    return lua_error(L);  // the message is on top
}

/// Binds `Function` to `ctrl` and `context` for the state `L` (replacing an earlier binding of
/// L; with `life`, the controller's, a call holds it while it runs and fails once it has gone) and sets table[name] = its entry function in the table on top of L's stack. The Lua calls
/// may raise a memory error: call it where a Lua error is caught (inside a protected call).
template <auto Function, CallPlace Place = CallPlace::notInAudioCallback>
void registerCall(const char* name, PluginScriptCtrl* ctrl, const LuaCallContext& context, lua_State* L,
                  std::weak_ptr<const void> life = {}) {
    using Call = BoundCall<decltype(Function)>;
    (void)detail::CallTraits<decltype(Function)>::count;  // checks the signature
    const bool tracked = !life.expired();
    detail::callMapOf<Function>().store(
        L, std::make_shared<const Call>(Call{Function, ctrl, context, std::move(life), tracked}));
    lua_pushstring(L, name);
    lua_pushstring(L, name);
    lua_pushcclosure(L, &callEntry<Function, Place>, 1);
    lua_settable(L, -3);
}

/// How many states have `Function` bound (for tests and diagnostics).
template <auto Function>
std::size_t boundStateCount() {
    return detail::callMapOf<Function>().size();
}

}  // namespace gwl::scripts
