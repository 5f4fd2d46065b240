// How a binding class makes its methods callable from Lua. Each method is listed once as a
// LuaMethod with its Lua name and its member function; the template keeps the method's table
// (object identity -> bound object and state), produces the one native function shared by every
// object of the class, converts the arguments from the Lua stack and the result back.
//
// A bound member function takes the calling Lua state first; the parameters after it are read
// from the top of the stack downwards (the last parameter from -1). Declared types and their
// conversions:
//   std::string  a string or a number (its Lua text)      -> pushed as a string
//   float        a number or a numeric string, narrowed   -> a number
//   double       (results only)                           -> a number
//   std::int32_t a number or a numeric string, truncated  -> a number
//   bool         a boolean only                           -> a boolean
//   ILuaTable    (results only)                           -> a new table (toLua)
//   std::pair    (results only)                           -> both members, two results
//   Loki::NullType (results only): the method pushed one value itself
// A method without further parameters reads its own arguments from the state.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <loki/NullType.h>
#include <lua5.2/lua.hpp>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/LuaTable.h"

namespace tarsel::lua {

std::timed_mutex& bindingLock();
bool belongsTo(lua_State* L, lua_State* owner);

inline constexpr const char* invalidTableText = "callback failed, invalid table.";
inline constexpr const char* uuidNotFoundText = "callback failed. UUID not found";
inline constexpr const char* argumentsMismatchText = "function arguments mismatch";
/// A table of one state used from another state: its object's state must not be entered there.
inline constexpr const char* foreignStateText = "callback failed, the object belongs to another lua state.";

/// A hash that finds std::string keys by std::string_view, so a look-up copies no text.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

/// Maps from an object's identity text.
template <class Value>
using UidMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

/// A method bound to its object and the state it was registered in.
template <class Object>
struct Bound {
    Object* object;
    lua_State* state;
};

/// Raises `text` as a Lua error with no position information.
inline int raiseLuaError(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    return lua_error(L);
}

/// The Lua name of a method, as a template argument.
template <std::size_t N>
struct LuaName {
    constexpr LuaName(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) value[i] = text[i];
    }
    char value[N];
};

// ---- conversions ------------------------------------------------------------------------------

template <class T>
struct LuaArgument;

template <>
struct LuaArgument<std::string> {
    static bool check(lua_State* L, int i) { return lua_isstring(L, i) != 0; }
    static std::string get(lua_State* L, int i) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, i, &length);
        return std::string(text, length);
    }
};

template <>
struct LuaArgument<float> {
    static bool check(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }
    static float get(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }
};

template <>
struct LuaArgument<std::int32_t> {
    static bool check(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }
    /// Truncated toward zero; beyond the range of the type, the nearest end (NaN gives 0).
    static std::int32_t get(lua_State* L, int i) {
        const double value = std::trunc(lua_tonumber(L, i));
        if (!(value == value)) return 0;
        if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
        if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(value);
    }
};

template <>
struct LuaArgument<bool> {
    static bool check(lua_State* L, int i) { return lua_isboolean(L, i); }
    static bool get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <class T, class = void>
struct LuaResult;

template <class T>
struct LuaResult<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static int push(lua_State* L, T value) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    }
};

template <>
struct LuaResult<bool> {
    static int push(lua_State* L, bool value) {
        lua_pushboolean(L, value);
        return 1;
    }
};

template <>
struct LuaResult<std::string> {
    static int push(lua_State* L, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
        return 1;
    }
};

template <class T>
struct LuaResult<T, std::enable_if_t<std::is_base_of_v<ILuaTable, T>>> {
    static int push(lua_State* L, T& value) {
        value.toLua(L);
        return 1;
    }
};

template <>
struct LuaResult<Loki::NullType> {
    static int push(lua_State*, const Loki::NullType&) { return 1; }  // pushed by the method
};

template <class A, class B>
struct LuaResult<std::pair<A, B>> {
    static int push(lua_State* L, std::pair<A, B>& value) {
        return LuaResult<A>::push(L, value.first) + LuaResult<B>::push(L, value.second);
    }
};

// ---- methods ----------------------------------------------------------------------------------

template <class F>
struct MethodTraits;

template <class Object, class R, class... Args>
struct MethodTraits<R (Object::*)(lua_State*, Args...)> {
    using Result = R;
    using Arguments = std::tuple<std::decay_t<Args>...>;
    static constexpr int count = sizeof...(Args);
};

/// One bound method of the binding class `Object`: Lua name `Name`, member function `Method`.
template <class Object, LuaName Name, auto Method>
struct LuaMethod {
    using Traits = MethodTraits<decltype(Method)>;

    static const char* luaName() { return Name.value; }

    /// Identity -> bound object, shared by every object of the class in every state.
    static UidMap<Bound<Object>>& table() {
        static UidMap<Bound<Object>>* methods = new UidMap<Bound<Object>>();
        return *methods;
    }

    /// Stores the binding under `uid` and sets table[name] = the native function; `index` is
    /// absolute.
    static void registerIn(lua_State* L, int index, Object* object, const std::string& uid) {
        {
            TARSEL_TIMED_LOCK(lock, bindingLock(), com::lockTimeouts::thirtySeconds, com::LockFailure::InHouse);
            table()[uid] = Bound<Object>{object, L};
        }
        lua_pushstring(L, Name.value);
        lua_pushcclosure(L, &callback, 0);
        lua_settable(L, index);
    }

    static void unregister(const std::string& uid) {
        TARSEL_TIMED_LOCK(lock, bindingLock(), com::lockTimeouts::thirtySeconds, com::LockFailure::InHouse);
        table().erase(uid);
    }

    /// The native function of the method.
    static int callback(lua_State* L) {
        Bound<Object> bound{};
        const char* failure = nullptr;
        lua_getfield(L, 1, "__tarsel_UID");
        if (!lua_isstring(L, -1)) {
            failure = invalidTableText;
        } else {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            TARSEL_TIMED_LOCK(lock, bindingLock(), com::lockTimeouts::thirtySeconds, com::LockFailure::InHouse);
            auto it = table().find(std::string_view(text, length));
            if (it == table().end())
                failure = uuidNotFoundText;
            else
                bound = it->second;
        }
        lua_pop(L, 1);
        if (failure) return raiseLuaError(L, failure);
        if (!belongsTo(L, bound.state)) return raiseLuaError(L, foreignStateText);
        std::string error;
        bool failed = false;
        const int results =
            invoke(L, bound, failed, error, std::make_index_sequence<static_cast<std::size_t>(Traits::count)>{});
        if (failed) {
            lua_pushlstring(L, error.data(), error.size());
            std::string().swap(error);
            return lua_error(L);
        }
        return results;
    }

private:
    template <std::size_t... I>
    static int invoke(lua_State* L, Bound<Object> bound, bool& failed, std::string& error, std::index_sequence<I...>) {
        using Arguments = typename Traits::Arguments;
        constexpr int n = Traits::count;
        // The calling state: the object's own state or a coroutine of it, whose stack holds the
        // arguments.
        if (!(LuaArgument<std::tuple_element_t<I, Arguments>>::check(L, static_cast<int>(I) - n) && ...)) {
            failed = true;
            error = argumentsMismatchText;
            return 0;
        }
        Arguments values{LuaArgument<std::tuple_element_t<I, Arguments>>::get(L, static_cast<int>(I) - n)...};
        lua_pop(L, n);
        try {
            if constexpr (std::is_void_v<typename Traits::Result>) {
                (bound.object->*Method)(L, std::get<I>(values)...);
                return 0;
            } else {
                auto result = (bound.object->*Method)(L, std::get<I>(values)...);
                return LuaResult<std::decay_t<decltype(result)>>::push(L, result);
            }
        } catch (void*) {
            throw;  // a Lua error raised inside the method unwinds on
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        failed = true;
        return 0;
    }
};

/// Registers one group of at most ten methods; the value on top of the stack must be a table.
template <class... Methods, class Object>
void registerMethodGroup(lua_State* L, int index, Object* object, const std::string& uid) {
    static_assert(sizeof...(Methods) <= 10, "methods are registered in groups of at most ten");
    if (!lua_istable(L, -1))
        TARSEL_THROW(com::exceptions::IllegalArgumentException, "registerFunctions: index not a table");
    (Methods::registerIn(L, index, object, uid), ...);
}

template <class... Methods>
void unregisterMethods(const std::string& uid) {
    (Methods::unregister(uid), ...);
}

}  // namespace tarsel::lua
