// The circuit's script objects called in sequences an input chooses: the shared circuit of the
// tests (two volumes, an audio and a parameter connection, a knob), every method of every class
// called through the C API on objects of the input's choice (the objects the calls hand back are
// kept and chosen from too), with arguments the input builds: numbers (NaN and both infinities
// among them), texts with zero bytes, booleans, nil, tables with forged or borrowed identities and
// nested menu tables, some holding themselves. No Lua text is built from the input; listeners and
// menu actions run only fixed texts. A new circuit every few hundred inputs keeps what the calls
// add (operators, pins) bounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "scripts/testing/ScriptObjectRig.h"
#include "tarsel/lua/LuaState.h"

namespace {

constexpr const char* methodNames[] = {
    "getLocation", "setLocation",     "getSize",      "setSize",       "setName",           "getName",
    "getTypeId",   "setMenu",         "getViewId",    "getObjects",    "getOperatorNames",  "removeOperatorAt",
    "addOperator", "getParameters",   "getInputs",    "getOutputs",    "getNumParameters",  "addInput",
    "addOutput",   "openCloseEditor", "getNumInputs", "getNumOutputs", "getPluginLocation", "sendMessage",
    "setValue",    "getValue",        "addListener",
};
constexpr const char* globals[] = {"volume1", "volume2", "audio", "link", "knob"};
constexpr const char* listenerTexts[] = {"fuzzHeard = (fuzzHeard or 0) + 1", "this is not lua", "error('x')"};
constexpr const char* operatorNames[] = {"Offset Operator", "MinMax Operator",     "Inverse Operator", "EXP Operator",
                                         "LOG Operator",    "Multiplier Operator", "offset operator"};
constexpr int poolKey = 0;  // the registry's array of kept objects is at this light userdata
constexpr int maxCalls = 64;
constexpr int maxPool = 64;
constexpr int inputsPerCircuit = 100;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    double number() {
        switch (byte() % 8) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return -std::numeric_limits<double>::infinity();
            case 3: return 1e39;
            case 4: return static_cast<double>(static_cast<std::int8_t>(byte()));
            case 5: return static_cast<double>(byte()) / 16.0;
            default: {
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
                double value;
                static_assert(sizeof value == sizeof bits);
                __builtin_memcpy(&value, &bits, sizeof value);
                return value;
            }
        }
    }
    std::string text() {
        const std::size_t length = byte() % 24;
        std::string t;
        for (std::size_t i = 0; i < length && !empty(); ++i) t.push_back(static_cast<char>(byte()));
        return t;
    }
};

void pushPool(lua_State* L) { lua_rawgetp(L, LUA_REGISTRYINDEX, &poolKey); }

/// Pushes one of the objects: a global or a kept one.
void pushObject(lua_State* L, Input& in) {
    const std::uint8_t choice = in.byte();
    pushPool(L);
    const int kept = static_cast<int>(lua_rawlen(L, -1));
    if (kept > 0 && choice % 2) {
        lua_rawgeti(L, -1, 1 + choice / 2 % kept);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_getglobal(L, globals[choice % std::size(globals)]);
}

void pushValue(lua_State* L, Input& in, int depth);

/// A menu table: entries with names, fixed actions, submenus (some of them the table itself).
void pushMenu(lua_State* L, Input& in, int depth) {
    // Lua checks no stack room on a push: each level asks for what it holds (table, entry, value).
    luaL_checkstack(L, 3, "fuzz menu");
    lua_createtable(L, 0, 0);
    const int table = lua_gettop(L);
    const int entries = in.byte() % 5;
    for (int i = 0; i < entries && !in.empty(); ++i) {
        const std::uint8_t kind = in.byte();
        if (kind % 7 == 0) {
            pushValue(L, in, depth + 1);
        } else {
            lua_createtable(L, 0, 3);
            if (kind & 1) {
                const std::string name = in.text();
                lua_pushlstring(L, name.data(), name.size());
                lua_setfield(L, -2, "name");
            }
            if (kind & 2) {
                lua_pushstring(L, listenerTexts[kind % std::size(listenerTexts)]);
                lua_setfield(L, -2, "action");
            }
            if ((kind & 4) && depth < 6) {
                if (kind & 8)
                    lua_pushvalue(L, table);  // a menu that holds itself
                else
                    pushMenu(L, in, depth + 1);
                lua_setfield(L, -2, "sub");
            }
        }
        lua_rawseti(L, table, i + 1);
    }
}

void pushValue(lua_State* L, Input& in, int depth) {
    luaL_checkstack(L, 3, "fuzz value");  // a forged identity holds three slots
    switch (in.byte() % 9) {
        case 0: lua_pushnumber(L, in.number()); break;
        case 1: {
            const std::string t = in.text();
            lua_pushlstring(L, t.data(), t.size());
            break;
        }
        case 2: lua_pushboolean(L, in.byte() & 1); break;
        case 3: lua_pushnil(L); break;
        case 4: {  // a table with a forged or borrowed identity
            lua_createtable(L, 0, 1);
            if (in.byte() & 1) {
                pushObject(L, in);
                lua_getfield(L, -1, "__tarsel_UID");
                lua_remove(L, -2);
            } else {
                const std::string t = in.text();
                lua_pushlstring(L, t.data(), t.size());
            }
            lua_setfield(L, -2, "__tarsel_UID");
            break;
        }
        case 5:
            if (depth < 4)
                pushMenu(L, in, depth);
            else
                lua_pushnil(L);
            break;
        case 6: lua_pushstring(L, operatorNames[in.byte() % std::size(operatorNames)]); break;
        case 7: lua_pushstring(L, listenerTexts[in.byte() % std::size(listenerTexts)]); break;
        default: pushObject(L, in); break;
    }
}

/// Keeps the tables a call handed back (and the tables inside a returned table).
void keepResults(lua_State* L, int first, int last) {
    pushPool(L);
    const int pool = lua_gettop(L);
    for (int i = first; i <= last; ++i) {
        if (!lua_istable(L, i)) continue;
        lua_getfield(L, i, "__tarsel_UID");
        const bool object = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (object) {
            if (lua_rawlen(L, pool) < maxPool) {
                lua_pushvalue(L, i);
                lua_rawseti(L, pool, static_cast<int>(lua_rawlen(L, pool)) + 1);
            }
        } else if (lua_rawlen(L, i) > 0) {
            lua_rawgeti(L, i, 1);
            if (lua_istable(L, -1) && lua_rawlen(L, pool) < maxPool)
                lua_rawseti(L, pool, static_cast<int>(lua_rawlen(L, pool)) + 1);
            else
                lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

/// One call: object, method, arguments; its error, if any, is dropped.
void call(lua_State* L, Input& in) {
    const int top = lua_gettop(L);
    pushObject(L, in);
    const std::uint8_t how = in.byte();
    const char* method = methodNames[how % std::size(methodNames)];
    if (lua_istable(L, -1))
        lua_getfield(L, -1, method);
    else
        lua_pushnil(L);
    if (!lua_isfunction(L, -1)) {
        // Borrow the method from another object, so that it meets a table of another class.
        lua_pop(L, 1);
        lua_getglobal(L, globals[how % std::size(globals)]);
        lua_getfield(L, -1, method);
        lua_remove(L, -2);
    }
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_insert(L, -2);  // function, object
    int arguments = 1;
    if (how & 0x80) {  // the object replaced by another value
        lua_pop(L, 1);
        pushValue(L, in, 0);
    }
    const int extra = in.byte() % 4;
    for (int i = 0; i < extra; ++i, ++arguments) pushValue(L, in, 0);
    if (lua_pcall(L, arguments, LUA_MULTRET, 0) == LUA_OK) keepResults(L, top + 1, lua_gettop(L));
    lua_settop(L, top);
}

std::unique_ptr<gwl::scripts::testkit::ScriptObjectRig> rig;
int inputsOnRig = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!rig || ++inputsOnRig > inputsPerCircuit) {
        rig.reset();
        rig = std::make_unique<gwl::scripts::testkit::ScriptObjectRig>();
        inputsOnRig = 0;
        // Registered after the singletons the circuit made, so that it runs before they go.
        static const bool releasedAtExit = std::atexit([] { rig.reset(); }) == 0;
        (void)releasedAtExit;
    }
    Input in{data, size};
    const std::shared_ptr<void> held = rig->context().lockProvider();
    lua_State* L = rig->L();
    lua_createtable(L, 0, 0);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &poolKey);
    try {
        tarsel::lua::runProtected(L, [&](lua_State* S) {
            for (int i = 0; i < maxCalls && !in.empty(); ++i) call(S, in);
        });
    } catch (const std::exception&) {
        // A Lua error outside the calls (memory): the state is cleaned up below.
    }
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &poolKey);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
