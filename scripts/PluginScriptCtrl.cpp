#include "scripts/PluginScriptCtrl.h"

#include <new>
#include <utility>

#include "gui/components/GridwellEditor.h"
#include "processing/GridwellPlug.h"
#include "scripts/ScriptApi.h"
#include "scripts/ScriptCallBinding.h"
#include "scripts/objects/LuaGwlView.h"
#include "scripts/objects/ScriptObjects.h"
#include "scripts/objects/ScriptStateEntry.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/LuaExecution.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts {

namespace {

namespace timeouts = tarsel::com::lockTimeouts;

/// The registry key of the value whose finalizer unbinds the state's script functions.
constexpr const char* unbindKey = "gwl.scripts.unbindOnClose";

int openLibraries(lua_State* L) {
    luaL_openlibs(L);
    return 0;
}

int unbindOnClose(lua_State* L) {
    eraseCalls(L);
    objects::unbindScriptStateEntry(L);
    return 0;
}

/// Makes sure that closing L unbinds every script function bound in it and forgets its entry,
/// also for states that others close (a Lua plug-in's): a value in L's registry whose finalizer
/// does it. Lua runs the finalizers when the state closes.
void unbindWhenClosed(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, unbindKey);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present) return;
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, unbindOnClose);
    lua_setfield(L, -2, "__gc");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");  // scripts cannot reach the finalizer
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, unbindKey);
}

}  // namespace

std::shared_ptr<lua_State> createLuaState(bool openLibs) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    // The deleter also runs when the pointer cannot be made.
    std::shared_ptr<lua_State> state(L, [](lua_State* s) {
        eraseCalls(s);
        lua_close(s);
        // A later state at the same address must not find this one's lock provider.
        objects::unbindScriptStateEntry(s);
    });
    if (openLibs) {
        // Protected: a memory error while the libraries open is an ExecutionFailed, and the state
        // is closed with the pointer.
        lua_pushcfunction(L, openLibraries);
        tarsel::lua::callLuaProtected(L, 0, 0);
    }
    return state;
}

PluginScriptCtrl::PluginScriptCtrl(bool reducedApi) : reducedApi(reducedApi) {}

PluginScriptCtrl::~PluginScriptCtrl() = default;

void PluginScriptCtrl::init(processing::GridwellPlug* plugObject) {
    if (!plugObject) return;
    plug = plugObject;
    tarsel::dsp::IHost* host = plug->getHost();
    editor = host ? dynamic_cast<gui::components::GridwellEditor*>(host->getEditor()) : nullptr;
    if (!editor) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellEditor = NULL");
    luaState = createLuaState(true);

    context.state = luaState;
    // A controller held by a shared pointer is reached weakly, so that a lock taken for a state
    // that outlives it (a deferred text) fails instead of reaching a destroyed controller.
    if (std::weak_ptr<PluginScriptCtrl> self = weak_from_this(); !self.expired()) {
        context.lockProvider = [self]() -> std::shared_ptr<void> {
            const std::shared_ptr<PluginScriptCtrl> controller = self.lock();
            if (!controller) TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
            return controller->getLock();
        };
    } else {
        context.lockProvider = [this] { return getLock(); };
    }
    context.errorReporter = nullptr;
    context.owner = luaState;
    const LuaCallContext made = context;
    tarsel::lua::runProtected(luaState.get(), [this, &made](lua_State*) { registerApi(made, reducedApi, true); });
}

void PluginScriptCtrl::registerApi(const LuaCallContext& callContext, bool reduced, bool withView) {
    const std::shared_ptr<lua_State> state = callContext.state.lock();
    if (!state) return;
    lua_State* L = state.get();
    unbindWhenClosed(L);
    // Script objects of the circuit enter this state under the context's lock, as scripts do.
    if (withView) objects::prepareScriptObjects(callContext);
    lua_getglobal(L, "gwl");
    if (lua_type(L, -1) == LUA_TTABLE) {
        // The script's own table keeps its other fields.
        lua_pushvalue(L, -1);
    } else {
        lua_createtable(L, 0, 0);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "gwl");
    }
    api::registerFunctions(this, callContext, L, reduced);
    if (withView) {
        // The table lives as long as Lua holds it; the controller keeps no pointer of its own.
        objects::LuaGwlView::create(L, editor);
        lua_setfield(L, -2, "view");
    }
    lua_pop(L, 1);
    // The old value stays on the stack for the caller.
}

void PluginScriptCtrl::registerApi(std::weak_ptr<lua_State> state, std::function<std::shared_ptr<void>()> lockProvider,
                                   std::function<void(const std::string&)> errorReporter, std::weak_ptr<void> owner) {
    registerApi(LuaCallContext{std::move(state), std::move(lockProvider), std::move(errorReporter), std::move(owner)},
                true, false);
}

void PluginScriptCtrl::executeString(const std::string& text) {
    TARSEL_TIMED_LOCK(guard, scriptLock, timeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    if (!luaState) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: no Lua state");
    tarsel::lua::executeLuaString(luaState.get(), text);
}

void PluginScriptCtrl::executeFile(const std::string& path) {
    TARSEL_TIMED_LOCK(guard, scriptLock, timeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    if (!luaState) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: no Lua state");
    tarsel::lua::executeLuaFile(luaState.get(), path);
}

void PluginScriptCtrl::addModuleFolder(const std::string& folder) {
    TARSEL_TIMED_LOCK(guard, scriptLock, timeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    if (!luaState) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: no Lua state");
    tarsel::lua::runProtected(luaState.get(), [&folder](lua_State* L) {
        lua_getglobal(L, "package");
        if (!lua_istable(L, -1)) return;
        lua_getfield(L, -1, "path");
        std::string path = folder + "/?.lua;";
        if (lua_isstring(L, -1)) path += lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, -2, "path");
    });
}

std::shared_ptr<void> PluginScriptCtrl::getLock() {
    if (!scriptLock.try_lock()) {
        const auto deadline = std::chrono::steady_clock::now() + timeouts::Effective::of(timeouts::thirtySeconds);
        if (!scriptLock.try_lock_until(deadline))
            TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
    }
    // Should the handle not be made, its deleter runs at once and releases the lock again.
    return std::shared_ptr<void>(&scriptLock, [self = weak_from_this().lock(), this](void*) { scriptLock.unlock(); });
}

void PluginScriptCtrl::logCall(std::string_view name) {
    // Only tried: the name is for diagnostics, and script functions run on audio threads too.
    // Assigned into the kept text, which allocates only for a name longer than every one before.
    std::unique_lock lock(lastCallLock, std::try_to_lock);
    if (lock) lastCallName.assign(name);
}

std::string PluginScriptCtrl::getLastCallName() {
    std::lock_guard lock(lastCallLock);
    return lastCallName;
}

processing::IScriptCtrl::Pairs PluginScriptCtrl::getPersistPairs() {
    TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
    return Pairs(persistData.begin(), persistData.end());
}

void PluginScriptCtrl::setPersistPairs(const Pairs& pairs) {
    std::multimap<std::string, std::string> made;
    for (const auto& pair : pairs) made.insert(made.end(), pair);
    TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
    persistData.swap(made);
}

std::vector<std::string> PluginScriptCtrl::getPersistValues(const std::string& key) {
    std::vector<std::string> values;
    TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
    const auto [first, last] = persistData.equal_range(key);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
}

void PluginScriptCtrl::setPersistValues(const std::string& key, const std::vector<std::string>& values) {
    {
        TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
        const auto [first, last] = persistData.equal_range(key);
        std::vector<std::string> before;
        for (auto at = first; at != last; ++at) before.push_back(at->second);
        if (before == values) return;
        persistData.erase(key);
        for (const auto& value : values) persistData.emplace(key, value);
    }
    // The pairs are saved with the circuit: the host hears that they changed.
    if (plug) plug->noteStateChanged();
}

void installScriptCtrlFactory() {
    processing::GridwellPlug::setScriptCtrlFactory(
        []() -> std::shared_ptr<processing::IScriptCtrl> { return std::make_shared<PluginScriptCtrl>(true); });
}

}  // namespace gwl::scripts
