#include "scripts/PluginScriptCtrl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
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

/// The editor scripts' setmetatable: their own words for the refusal of finalizers (upvalue 1:
/// the guarded setmetatable, which refuses them too).
int editorSetMetatable(lua_State* L) {
    if (lua_istable(L, 2)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, 2);
        const bool finalizer = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (finalizer) {
            lua_pushliteral(L, "__gc metamethods are not available to editor scripts");
            return lua_error(L);
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

std::shared_ptr<lua_State> createLuaState(bool openLibs) {
    if (openLibs) {
        // The plug-in scripts' guarded state: a memory limit, the watchdog of deadlines, no
        // finalizers, no native code and no way to end or stall the host.
        std::shared_ptr<lua_State> guarded = tarsel::lua::newLuaState();
        lua_State* L = guarded.get();
        tarsel::lua::runProtected(L, [](lua_State* S) {
            lua_getglobal(S, "setmetatable");
            lua_pushcclosure(S, editorSetMetatable, 1);
            lua_setglobal(S, "setmetatable");
        });
        return std::shared_ptr<lua_State>(L, [guarded = std::move(guarded)](lua_State* s) mutable {
            eraseCalls(s);
            guarded.reset();
            // A later state at the same address must not find this one's lock provider.
            objects::unbindScriptStateEntry(s);
        });
    }
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    // The deleter also runs when the pointer cannot be made.
    return std::shared_ptr<lua_State>(L, [](lua_State* s) {
        eraseCalls(s);
        lua_close(s);
        // A later state at the same address must not find this one's lock provider.
        objects::unbindScriptStateEntry(s);
    });
}

std::chrono::milliseconds PluginScriptCtrl::runBudget() {
    const long long chosen = runBudgetMs.load(std::memory_order_relaxed);
    return chosen > 0 ? std::chrono::milliseconds(chosen) : defaultRunBudget;
}

PluginScriptCtrl::PluginScriptCtrl(bool reducedApi) : reducedApi(reducedApi) {}

PluginScriptCtrl::~PluginScriptCtrl() {
    // The timer thread holds its service while it runs: it ends here at the latest.
    timerService->shutDown(closeBound);
}

PluginScriptCtrl::PlugUse::PlugUse(PluginScriptCtrl* controller) : ctrl(controller) {
    if (!ctrl) return;
    // Counted before the flag is read; close sets the flag before it reads the count.
    ctrl->plugUsers.fetch_add(1);
    if (ctrl->closed.load()) return;
    plugObject = ctrl->plug.load();
    editorObject = ctrl->editor.load();
}

PluginScriptCtrl::PlugUse::~PlugUse() {
    if (ctrl) ctrl->plugUsers.fetch_sub(1);
}

class PluginScriptCtrl::WatchedRun {
public:
    explicit WatchedRun(PluginScriptCtrl& ctrl) : ctrl(ctrl) { ctrl.watchRuns(true); }
    ~WatchedRun() { ctrl.watchRuns(false); }
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;

private:
    PluginScriptCtrl& ctrl;
};

void PluginScriptCtrl::watchRuns(bool starts) {
    std::lock_guard<std::mutex> guard(watchLock);
    if (!starts) {
        if (watchedRuns > 0 && --watchedRuns == 0 && watchTimer != 0) timerService->stop(watchTimer);
        return;
    }
    if (watchedRuns++ > 0 || !luaState) return;
    {
        const PlugUse use(this);
        watchedOpen = use.plug() && use.plug()->isOpened();
    }
    if (!watchedOpen.load()) return;  // never opened by a host: nothing to watch for
    try {
        if (watchTimer == 0)
            watchTimer = timerService->add(
                [this] {
                    const PlugUse use(this);
                    if (use.plug() && watchedOpen.load() && !use.plug()->isOpened()) stopRuns();
                },
                std::weak_ptr<lua_State>(luaState), static_cast<std::int32_t>(closeWatchInterval.count()), -1);
        timerService->start(watchTimer);
    } catch (...) {
        --watchedRuns;  // the run does not start
        throw;
    }
}

void PluginScriptCtrl::stopRuns() {
    stopping = true;
    // A script that runs now (a stuck tick, a loop on the GUI thread) stops at its next
    // instruction count instead of at its deadline.
    if (luaState) tarsel::lua::requestStop(luaState.get());
    std::lock_guard<std::mutex> guard(registeredLock);
    for (const std::weak_ptr<lua_State>& registered : registeredStates)
        if (const std::shared_ptr<lua_State> state = registered.lock()) tarsel::lua::requestStop(state.get());
}

void PluginScriptCtrl::close() {
    if (closed.exchange(true)) return;
    const auto deadline = std::chrono::steady_clock::now() + closeBound;
    stopRuns();
    timerService->shutDown(closeBound * 2 / 3);
    while (plugUsers.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (plugUsers.load() > 0) std::fputs("Gridwell: a script still uses the plug-in while it closes\n", stderr);
    plug.store(nullptr);
    editor.store(nullptr);
}

void PluginScriptCtrl::init(processing::GridwellPlug* plugObject) {
    if (!plugObject) return;
    plug.store(plugObject);
    tarsel::dsp::IHost* host = plugObject->getHost();
    editor.store(host ? dynamic_cast<gui::components::GridwellEditor*>(host->getEditor()) : nullptr);
    if (!editor.load()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellEditor = NULL");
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
        objects::LuaGwlView::create(L, editor.load());
        lua_setfield(L, -2, "view");
    }
    lua_pop(L, 1);
    // The old value stays on the stack for the caller.
}

void PluginScriptCtrl::registerApi(std::weak_ptr<lua_State> state, std::function<std::shared_ptr<void>()> lockProvider,
                                   std::function<void(const std::string&)> errorReporter, std::weak_ptr<void> owner) {
    {
        std::lock_guard<std::mutex> guard(registeredLock);
        std::erase_if(registeredStates, [](const std::weak_ptr<lua_State>& s) { return s.expired(); });
        registeredStates.push_back(state);
    }
    registerApi(LuaCallContext{std::move(state), std::move(lockProvider), std::move(errorReporter), std::move(owner)},
                true, false);
}

void PluginScriptCtrl::executeString(const std::string& text) {
    if (closed.load()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: closed");
    TARSEL_TIMED_LOCK(guard, scriptLock, timeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    if (!luaState) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: no Lua state");
    const tarsel::lua::ScriptDeadline deadline(luaState.get(), runBudget());
    const WatchedRun watched(*this);
    tarsel::lua::executeLuaString(luaState.get(), text);
}

void PluginScriptCtrl::executeFile(const std::string& path) {
    if (closed.load()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: closed");
    TARSEL_TIMED_LOCK(guard, scriptLock, timeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    if (!luaState) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "PluginScriptCtrl: no Lua state");
    const tarsel::lua::ScriptDeadline deadline(luaState.get(), runBudget());
    const WatchedRun watched(*this);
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
    // A closed instance's timers and deferred texts find the lock refused and do nothing.
    if (closed.load()) TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
    if (!scriptLock.try_lock()) {
        const auto deadline = std::chrono::steady_clock::now() + timeouts::Effective::of(timeouts::thirtySeconds);
        if (!scriptLock.try_lock_until(deadline))
            TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
    }
    // Every run that enters through the handle (a timer's tick, a deferred text, a menu action, a
    // listener) keeps the scripts' deadline; a nested entry keeps the outer one.
    std::unique_ptr<tarsel::lua::ScriptDeadline> deadline;
    std::unique_ptr<WatchedRun> watched;
    try {
        if (luaState) deadline = std::make_unique<tarsel::lua::ScriptDeadline>(luaState.get(), runBudget());
        watched = std::make_unique<WatchedRun>(*this);
    } catch (...) {
        deadline.reset();
        scriptLock.unlock();
        throw;
    }
    // Should the handle not be made, its deleter runs at once and releases the lock again.
    return std::shared_ptr<void>(
        &scriptLock, [self = weak_from_this().lock(), this, held = deadline.release(), run = watched.release()](void*) {
            delete run;
            delete held;
            scriptLock.unlock();
        });
}

bool PluginScriptCtrl::admitDeferred(std::size_t bytes) {
    std::lock_guard guard(deferredLock);
    if (closed.load() || deferredTexts >= maxDeferredTexts || deferredBytes + bytes > maxDeferredBytes) return false;
    ++deferredTexts;
    deferredBytes += bytes;
    return true;
}

void PluginScriptCtrl::deferredDone(std::size_t bytes) {
    std::lock_guard guard(deferredLock);
    if (deferredTexts > 0) --deferredTexts;
    deferredBytes -= std::min(bytes, deferredBytes);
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
    std::size_t bytes = 0, dropped = 0;
    for (const auto& pair : pairs) {
        const std::size_t size = pair.first.size() + pair.second.size();
        if (bytes + size > maxPersistBytes) {
            ++dropped;
            continue;
        }
        bytes += size;
        made.insert(made.end(), pair);
    }
    if (dropped > 0)
        std::fprintf(stderr, "Gridwell: the scripts' saved data passes 16 MiB; %zu pairs were not loaded\n", dropped);
    TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
    persistData.swap(made);
    persistBytes = bytes;
}

std::vector<std::string> PluginScriptCtrl::getPersistValues(const std::string& key) {
    std::vector<std::string> values;
    TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
    const auto [first, last] = persistData.equal_range(key);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
}

namespace {
std::size_t bytesOfKey(const std::multimap<std::string, std::string>& data, const std::string& key) {
    std::size_t bytes = 0;
    const auto [first, last] = data.equal_range(key);
    for (auto it = first; it != last; ++it) bytes += it->first.size() + it->second.size();
    return bytes;
}
}  // namespace

std::size_t PluginScriptCtrl::persistBytesBesides(const std::string& key) {
    TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
    return persistBytes - bytesOfKey(persistData, key);
}

void PluginScriptCtrl::setPersistValues(const std::string& key, const std::vector<std::string>& values) {
    std::size_t added = 0;
    for (const auto& value : values) added += key.size() + value.size();
    bool refused = false;
    {
        TARSEL_TIMED_LOCK(guard, persistLock, timeouts::oneSecond, tarsel::com::LockFailure::InHouse);
        const auto [first, last] = persistData.equal_range(key);
        std::vector<std::string> before;
        for (auto at = first; at != last; ++at) before.push_back(at->second);
        if (before == values) return;
        persistBytes -= bytesOfKey(persistData, key);
        persistData.erase(key);
        refused = persistBytes + added > maxPersistBytes;
        if (!refused) {
            for (const auto& value : values) persistData.emplace(key, value);
            persistBytes += added;
        }
    }
    // The pairs are saved with the circuit: the host hears that they changed.
    {
        const PlugUse use(this);
        if (use.plug()) use.plug()->noteStateChanged();
    }
    if (refused) throw std::length_error(persistBoundText);
}

void installScriptCtrlFactory() {
    processing::GridwellPlug::setScriptCtrlFactory(
        []() -> std::shared_ptr<processing::IScriptCtrl> { return std::make_shared<PluginScriptCtrl>(true); });
}

}  // namespace gwl::scripts
