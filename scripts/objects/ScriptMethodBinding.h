// How the script classes of the circuit reach Lua. Each class has a binding base that declares its
// Lua methods as pure virtual member functions; the base lists every method once as an
// `ObjectMethod<Base, "name", &Base::method>`, registers them in the object's table when it is
// pushed and withdraws them when the table is collected.
//
// For every method the process keeps one table from an object's identity (the "__tarsel_UID"
// text of its Lua table) to the object and the state it was pushed into, and one native function
// shared by every object: Lua calls it with the object's table first; it finds the object by the
// identity, reads the typed arguments from the top of the stack down, calls the member function
// with the object's own state and pushes the result.
//
//   argument          the Lua value must be                      passed as
//   std::int32_t      a number or a numeric string               truncated toward zero; NaN and
//                                                                numbers beyond 32 bits give
//                                                                -2147483648
//   float             a number or a numeric string               the nearest float
//   bool              true or false, nothing else                the boolean
//   std::string       a string or a number (its Lua text)        the text up to its first zero byte
//
//   result                                  Lua gets
//   void                                    nothing
//   float, std::int32_t, std::string        one value
//   boost::tuple<float, float>              two numbers, the first first
//   tarsel::lua::LuaSequence<std::string>   one new table {t[1], ..., t[n]}
//   Loki::NullType                          the one value the method pushed itself (nil if none)
//   boost::tuple<NullType, NullType>        the two values the method pushed itself
//
// Failures reach the script as Lua errors: a first argument that is a table without a string or
// number identity, or a string, "callback failed, invalid table."; an identity no live object of
// the method's base has, or a call from any other state than the one the object was pushed into
// (a coroutine of it, another instance's state), "callback failed. UUID not found"; arguments of
// the wrong kind, "function arguments mismatch" (nothing popped, the method not called); an
// exception that escapes a method, its what() text, or "unknown error".
//
// Audio callbacks and deadlines: a method raises "<name>: not available in the audio callback"
// there, and the deadline's stop once its run has passed it, as the script functions do
// (scripts/ScriptCallBinding.h), before it looks anything up.
//
// Threads: the tables are shared by every state of the process and guarded by one lock that is
// held only for each look-up, insertion or erasure, never while a method runs. The binding takes
// no lock on a state: whoever enters a state holds that state's script lock. A call keeps its
// object alive until it returns, so a method may drop its own table's registrations, and a
// collection that runs inside the method cannot free the object under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/tuple/tuple.hpp>
#include <loki/NullType.h>
#include <lua5.2/lua.hpp>

#include "scripts/ScriptCallBinding.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/ALuaObject.h"
#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaRegisterFunction.h"
#include "tarsel/lua/LuaTable.h"

namespace gwl::scripts::objects {

inline constexpr const char* invalidTableText = "callback failed, invalid table.";
inline constexpr const char* uuidNotFoundText = "callback failed. UUID not found";
inline constexpr const char* argumentsMismatchText = "function arguments mismatch";
inline constexpr const char* notATableText = "registerFunctions: index not a table";

/// Two values a method pushed itself.
using TwoOwnResults = boost::tuple<Loki::NullType, Loki::NullType>;
using FloatPair = boost::tuple<float, float>;

/// The lock of every method table of the script classes.
std::timed_mutex& methodTablesLock();

/// One registered object of a method's table.
template <class Base>
struct MethodEntry {
    std::weak_ptr<tarsel::lua::ALuaObject> life;
    Base* object = nullptr;
    lua_State* state = nullptr;
};

/// Throws IllegalArgumentException "registerFunctions: index not a table" unless the value on top
/// of the stack is a table.
void requireTableOnTop(lua_State* L);

namespace binding {

template <class T>
bool readArgument(lua_State* L, int index, T& value) {
    if constexpr (std::is_same_v<T, std::int32_t>)
        return tarsel::lua::readInt(L, index, value);
    else if constexpr (std::is_same_v<T, float>)
        return tarsel::lua::readFloat(L, index, value);
    else if constexpr (std::is_same_v<T, bool>)
        return tarsel::lua::readBool(L, index, value);
    else {
        static_assert(std::is_same_v<T, std::string>, "an argument type the binding does not know");
        return tarsel::lua::readString(L, index, value);
    }
}

template <class T>
int pushResult(lua_State* L, int top, T& value) {
    if constexpr (std::is_same_v<T, float>) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        tarsel::lua::pushInt(L, value);
        return 1;
    } else if constexpr (std::is_same_v<T, std::string>) {
        tarsel::lua::pushString(L, value);
        return 1;
    } else if constexpr (std::is_same_v<T, FloatPair>) {
        lua_pushnumber(L, static_cast<lua_Number>(value.template get<0>()));
        lua_pushnumber(L, static_cast<lua_Number>(value.template get<1>()));
        return 2;
    } else if constexpr (std::is_base_of_v<tarsel::lua::ILuaTable, T>) {
        value.toLua(L);
        return 1;
    } else if constexpr (std::is_same_v<T, Loki::NullType>) {
        // A method that promised a value and pushed none gives nil, so that the script does not
        // take one of its own arguments for the result.
        if (lua_gettop(L) <= top) lua_pushnil(L);
        return 1;
    } else {
        static_assert(std::is_same_v<T, TwoOwnResults>, "a result type the binding does not know");
        while (lua_gettop(L) < top + 2) lua_pushnil(L);
        return 2;
    }
}

template <class F>
struct Traits;

template <class Object, class R, class... Args>
struct Traits<R (Object::*)(lua_State*, Args...)> {
    using Result = R;
    using Arguments = std::tuple<std::remove_cvref_t<Args>...>;
};

}  // namespace binding

/// One Lua method of the binding base `Base`: its Lua name and its member function.
template <class Base, tarsel::lua::LuaName Name, auto Method>
struct ObjectMethod {
    using Entry = MethodEntry<Base>;
    using Table = tarsel::lua::UidMap<Entry>;

    static const char* luaName() { return Name.value; }

    /// Identity -> object, for every object of classes derived from Base in every state. Made on
    /// first use and kept for the life of the process (states may close while statics go).
    static Table& table() {
        static Table* entries = new Table();
        return *entries;
    }

    /// Enters `object` under its identity (replacing an entry there) and sets the method's field
    /// in the table at the absolute `index`. Lua errors (memory) pass.
    static void registerIn(lua_State* L, int index, Base* object) {
        {
            TARSEL_TIMED_LOCK(guard, methodTablesLock(), tarsel::com::lockTimeouts::thirtySeconds,
                              tarsel::com::LockFailure::InHouse);
            table()[object->getUID()] = Entry{object->weak_from_this(), object, L};
        }
        lua_pushstring(L, Name.value);
        lua_pushcclosure(L, &callback, 0);
        lua_settable(L, index);
    }

    /// An absent identity is no error.
    static void unregister(const std::string& uid) {
        TARSEL_TIMED_LOCK(guard, methodTablesLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        table().erase(uid);
    }

    static bool isRegistered(const std::string& uid) {
        TARSEL_TIMED_LOCK(guard, methodTablesLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        return table().count(uid) != 0;
    }

    /// The native function of the method.
    static int callback(lua_State* L) {
        enterScriptCall(L, Name.value);
        const int results = dispatch(L);
        if (results >= 0) return results;
        return lua_error(L);  // the message is on top; nothing of C++ is held any more
    }

private:
    /// The number of results, or -1 with the error message pushed.
    static int dispatch(lua_State* L) {
        std::shared_ptr<tarsel::lua::ALuaObject> alive;
        Entry entry;
        if (const char* failure = find(L, entry)) {
            lua_pushstring(L, failure);
            return -1;
        }
        alive = entry.life.lock();
        if (!alive || entry.state != L) {
            lua_pushstring(L, uuidNotFoundText);
            return -1;
        }
        using Arguments = typename binding::Traits<decltype(Method)>::Arguments;
        Arguments values{};
        constexpr int count = static_cast<int>(std::tuple_size_v<Arguments>);
        // Too few values: the reads would reach below the call's own slots.
        const bool read = lua_gettop(L) >= count && std::apply(
                                                        [L](auto&... value) {
                                                            if constexpr (sizeof...(value) == 0)
                                                                return true;
                                                            else
                                                                return readAll(L, value...);
                                                        },
                                                        values);
        if (!read) {
            lua_pushstring(L, argumentsMismatchText);
            return -1;
        }
        lua_pop(L, count);
        try {
            const int top = lua_gettop(L);
            using Result = typename binding::Traits<decltype(Method)>::Result;
            if constexpr (std::is_void_v<Result>) {
                std::apply([&](auto&... value) { (entry.object->*Method)(entry.state, value...); }, values);
                return 0;
            } else {
                Result result =
                    std::apply([&](auto&... value) { return (entry.object->*Method)(entry.state, value...); }, values);
                return binding::pushResult(L, top, result);
            }
        } catch (void*) {
            throw;  // a Lua error raised inside the method (the C++ build of Lua throws a pointer)
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
        } catch (...) {
            lua_pushstring(L, "unknown error");
        }
        return -1;
    }

    /// Reads the values from the top down: the last argument from -1. True when all fit.
    template <class... T>
    static bool readAll(lua_State* L, T&... value) {
        constexpr int n = static_cast<int>(sizeof...(T));
        int index = -n;
        bool ok = true;
        ((ok = ok && binding::readArgument(L, index++, value)), ...);
        return ok;
    }

    /// Steps of the look-up: the failure text, or nullptr with `entry` filled.
    static const char* find(lua_State* L, Entry& entry) {
        lua_getfield(L, 1, "__tarsel_UID");  // the interpreter's own error for a value without fields
        const int type = lua_type(L, -1);
        if (type != LUA_TSTRING && type != LUA_TNUMBER) {
            lua_pop(L, 1);
            return invalidTableText;
        }
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        bool present = false;
        {
            TARSEL_TIMED_LOCK(guard, methodTablesLock(), tarsel::com::lockTimeouts::thirtySeconds,
                              tarsel::com::LockFailure::InHouse);
            const auto it = table().find(std::string_view(text, length));
            if (it != table().end()) {
                entry = it->second;
                present = true;
            }
        }
        lua_pop(L, 1);
        return present ? nullptr : uuidNotFoundText;
    }
};

/// The Lua methods a binding base declares, registered and withdrawn together.
template <class... Methods>
struct MethodList {
    /// Registers every method for `object` in the table at the absolute `index`, which must be on
    /// top.
    template <class Base>
    static void registerIn(lua_State* L, int index, Base* object) {
        requireTableOnTop(L);
        (Methods::registerIn(L, index, object), ...);
    }
    static void unregister(const std::string& uid) { (Methods::unregister(uid), ...); }
    static bool isRegistered(const std::string& uid) { return (Methods::isRegistered(uid) && ...); }
};

}  // namespace gwl::scripts::objects
