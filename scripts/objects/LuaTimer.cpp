#include "scripts/objects/LuaTimer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tarsel/lua/LuaException.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects {

namespace {

using TimerMethods = MethodList<ObjectMethod<LuaTimerBase, "start", &LuaTimerBase::start>,
                                ObjectMethod<LuaTimerBase, "stop", &LuaTimerBase::stop>>;

}  // namespace

void LuaTimerBase::registerFunctions(lua_State* L, int index) {
    tarsel::lua::ALuaObject::registerFunctions(L, index);
    TimerMethods::registerIn(L, index, this);
}

void LuaTimerBase::unregisterFunctions(lua_State* L) {
    TimerMethods::unregister(getUID());
    tarsel::lua::ALuaObject::unregisterFunctions(L);
}

bool LuaTimerBase::isRegistered(const std::string& uid) { return TimerMethods::isRegistered(uid); }

void runTimerText(lua_State* L, const std::string& text) {
    tarsel::lua::runProtected(L, [&text](lua_State* S) {
        const char* chars = text.c_str();
        // A global function's name calls the function (what the script function hands over); any
        // other text is source code.
        lua_getglobal(S, chars);
        if (lua_isfunction(S, -1)) {
            lua_call(S, 0, 0);
            return;
        }
        lua_pop(S, 1);
        // Source text only: Lua does not check precompiled chunks.
        if (luaL_loadbufferx(S, chars, std::strlen(chars), chars, "t") != LUA_OK) lua_error(S);
        lua_call(S, 0, 0);
    });
}

std::shared_ptr<LuaTimer> LuaTimer::create(const std::shared_ptr<ScriptTimerService>& service,
                                           std::weak_ptr<lua_State> state, LockProvider lockProvider,
                                           const std::string& text, std::int32_t intervalMs, std::int32_t repetitions) {
    const std::shared_ptr<lua_State> L = state.lock();
    if (!L) throw std::runtime_error("luastate == NULL");
    if (!service || service->isShutDown()) throw std::runtime_error("addTimer: the plug-in is closing");
    auto made = std::make_shared<LuaTimer>();
    made->lockProvider = std::move(lockProvider);
    made->service = service;
    LuaTimer* raw = made.get();
    made->id = service->add([raw, state, text] { raw->onTick(state, text); }, std::weak_ptr<LuaTimerBase>(made),
                            intervalMs, repetitions);
    made->push(L.get(), metatableName);
    return made;
}

LuaTimer::~LuaTimer() {
    if (service) service->remove(id);
}

void LuaTimer::start(lua_State*) {
    if (!service->start(id)) throw std::runtime_error("start: the plug-in is closing");
}

void LuaTimer::stop(lua_State*) { service->stop(id); }

bool LuaTimer::isRunning() const { return service->isRunning(id); }

std::uint64_t LuaTimer::ticks() const { return service->ticksOf(id); }

void LuaTimer::onTick(const std::weak_ptr<lua_State>& state, const std::string& text) noexcept {
    std::string failure;
    try {
        const std::shared_ptr<lua_State> L = state.lock();
        if (!L || !lockProvider) return;
        std::shared_ptr<void> held = lockProvider();
        try {
            runTimerText(L.get(), text);
        } catch (...) {
            held.reset();  // before the state: the state may go with it
            throw;
        }
        held.reset();
        return;
    } catch (const std::exception& e) {
        failure = std::string(failurePrefix) + e.what();
    } catch (...) {
        failure = "unknown error";
    }
    reportFailure(failure);
}

void LuaTimer::reportFailure(const std::string& message) noexcept {
    if (failureReported.exchange(true)) return;
    try {
        FailureSender::notifyListeners(this, TimerExecFailed{message});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Gridwell: a script timer's failure listener failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Gridwell: a script timer's failure listener failed\n");
    }
}

}  // namespace gwl::scripts::objects
