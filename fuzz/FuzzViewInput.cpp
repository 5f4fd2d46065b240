// What a script hands the circuit view and the persistent texts: type patterns for getByType (any
// bytes, the characters of regular expressions among them, up to beyond the longest pattern taken),
// values for the view's setMenu (menu tables with names, fixed actions and submenus, some holding
// themselves, and values of every other kind) and keys and tables for setPersistData, whose texts
// then come back through getPersistData in the table's order. No Lua text is built from the input.
// A new circuit every few hundred inputs keeps what the calls leave bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <lua5.2/lua.hpp>

#include "scripts/PluginScriptCtrl.h"
#include "scripts/ScriptApi.h"
#include "scripts/objects/LuaGwlView.h"
#include "scripts/testing/ScriptObjectRig.h"
#include "tarsel/lua/LuaState.h"

namespace {

constexpr const char* actionTexts[] = {"viewFuzzHeard = (viewFuzzHeard or 0) + 1", "this is not lua", "error('x')"};
constexpr int inputsPerCircuit = 200;
constexpr std::size_t longestText = 300;

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    std::string text(std::size_t limit) {
        const std::size_t length = (static_cast<std::size_t>(next()) << 8 | next()) % (limit + 1);
        std::string t;
        for (std::size_t i = 0; i < length && !empty(); ++i) t.push_back(static_cast<char>(next()));
        return t;
    }
};

void pushAnyValue(lua_State* L, Bytes& in, int depth);

/// A menu table: entries with names, fixed actions and submenus under any key.
void pushMenuTable(lua_State* L, Bytes& in, int depth) {
    // Lua checks no stack room on a push, and a menu nests up to twenty levels of a table and an
    // entry each: without asking, the pushes run past the end of the state's stack.
    luaL_checkstack(L, 3, "fuzz menu");
    lua_createtable(L, 0, 0);
    const int table = lua_gettop(L);
    const int entries = in.next() % 6;
    for (int i = 0; i < entries && !in.empty(); ++i) {
        const std::uint8_t kind = in.next();
        if (kind % 5 == 0) {
            pushAnyValue(L, in, depth + 1);
        } else {
            lua_createtable(L, 0, 3);
            if (kind & 1) {
                pushAnyValue(L, in, depth + 1);
                lua_setfield(L, -2, "name");
            }
            if (kind & 2) {
                lua_pushstring(L, actionTexts[kind % std::size(actionTexts)]);
                lua_setfield(L, -2, "action");
            }
            if ((kind & 4) && depth < 20) {
                if (kind & 8)
                    lua_pushvalue(L, table);  // a menu that holds itself
                else
                    pushMenuTable(L, in, depth + 1);
                lua_rawseti(L, -2, kind >> 4);  // a numeric key holds the submenu too
            }
        }
        lua_rawseti(L, table, i + 1);
    }
}

void pushAnyValue(lua_State* L, Bytes& in, int depth) {
    luaL_checkstack(L, 1, "fuzz value");
    switch (in.next() % 7) {
        case 0: lua_pushnumber(L, static_cast<double>(static_cast<std::int8_t>(in.next())) / 4.0); break;
        case 1: {
            const std::string t = in.text(32);
            lua_pushlstring(L, t.data(), t.size());
            break;
        }
        case 2: lua_pushboolean(L, in.next() & 1); break;
        case 3: lua_pushnil(L); break;
        case 4: lua_pushlightuserdata(L, &in); break;
        default:
            if (depth < 8)
                pushMenuTable(L, in, depth);
            else
                lua_pushnil(L);
            break;
    }
}

struct ViewFuzzCircuit {
    gwl::scripts::testkit::ScriptObjectRig rig;
    gwl::scripts::PluginScriptCtrl ctrl{true};

    ViewFuzzCircuit() {
        const std::shared_ptr<void> held = rig.context().lockProvider();
        const auto view = rig.circuit.view();
        tarsel::lua::runProtected(rig.L(), [view](lua_State* L) {
            gwl::scripts::objects::LuaGwlView::create(L, [view] { return view; });
            lua_setglobal(L, "fuzzView");
        });
    }
};

/// Calls the method of fuzzView with the value on top of the stack; its error is dropped.
void callView(lua_State* L, const char* method) {
    const int value = lua_gettop(L);
    lua_getglobal(L, "fuzzView");
    lua_getfield(L, -1, method);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, value);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        if (!lua_isstring(L, -1)) std::abort();  // every failure is a message
    } else if (std::string(method) == "getByType" && !lua_istable(L, -1)) {
        std::abort();  // a match is always a list
    }
    lua_settop(L, value - 1);
}

void persist(ViewFuzzCircuit& circuit, lua_State* L, Bytes& in) {
    pushAnyValue(L, in, 0);  // the key
    pushAnyValue(L, in, 0);  // the values
    const bool keyUsable = lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER;
    const bool table = lua_istable(L, -1);
    std::size_t entries = 0;
    if (table) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++entries;
            lua_pop(L, 1);
        }
    }
    std::string key;
    if (keyUsable) {
        lua_pushvalue(L, -2);
        key = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    bool failed = false;
    try {
        gwl::scripts::api::setPersistData(&circuit.ctrl, circuit.rig.context());
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed != !(keyUsable && table)) std::abort();
    if (!failed && circuit.ctrl.getPersistValues(key).size() != entries) std::abort();
    lua_pop(L, 2);
}

std::unique_ptr<ViewFuzzCircuit> circuit;
int inputsOnCircuit = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!circuit || ++inputsOnCircuit > inputsPerCircuit) {
        circuit.reset();
        circuit = std::make_unique<ViewFuzzCircuit>();
        inputsOnCircuit = 0;
        // Registered after the singletons the circuit made, so that it runs before they go.
        static const bool releasedAtExit = std::atexit([] { circuit.reset(); }) == 0;
        (void)releasedAtExit;
    }
    Bytes in{data, size};
    const std::shared_ptr<void> held = circuit->rig.context().lockProvider();
    tarsel::lua::runProtected(circuit->rig.L(), [&](lua_State* L) {
        for (int step = 0; step < 16 && !in.empty(); ++step) {
            switch (in.next() % 3) {
                case 0: {
                    const std::string pattern = in.text(longestText);
                    lua_pushlstring(L, pattern.data(), pattern.size());
                    callView(L, "getByType");
                    break;
                }
                case 1:
                    pushAnyValue(L, in, 0);
                    callView(L, "setMenu");
                    break;
                default: persist(*circuit, L, in); break;
            }
        }
    });
    lua_gc(circuit->rig.L(), LUA_GCCOLLECT, 0);
    return 0;
}
