// The timer of a script: a piece of Lua text that runs again and again at an interval on its
// instance's script timer thread (scripts/ScriptTimerService.h), made stopped by the script function "addTimer" and started and stopped by the
// script ("start", "stop"). A tick takes the script controller's script lock, so it never runs
// beside another run of the same state.
//
// A text that is exactly the name of a global function calls that function; any other text is
// compiled anew at each tick and run, without arguments and without results. A tick that fails
// (a compile or runtime error, the lock not had in time) does not stop the timer; the failure is
// sent as TimerExecFailed once per timer ("timer execution failed: " and the reason), so that a
// timer of 10 ms that fails on every tick does not flood its listeners.
//
// Lifetime: the script object owns its timer; the service keeps it weakly. Once Lua collects the
// object's table the timer goes with the object and the text runs no more. A service that was
// shut down (its instance closes) starts nothing any more.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "scripts/ScriptTimerService.h"
#include "scripts/objects/ScriptMethodBinding.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/lua/ALuaObject.h"

namespace gwl::scripts::objects {

/// A tick that failed: "timer execution failed: " and the reason.
struct TimerExecFailed {
    std::string message;
};

class LuaTimerBase : public tarsel::lua::ALuaObject {
public:
    virtual void start(lua_State* L) = 0;
    virtual void stop(lua_State* L) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;

    /// Whether the identity is in the tables of "start" and "stop" (tests).
    static bool isRegistered(const std::string& uid);
};

class LuaTimer : public LuaTimerBase, public tarsel::com::events::EventSender<TimerExecFailed> {
public:
    using LockProvider = std::function<std::shared_ptr<void>()>;
    using FailureSender = tarsel::com::events::EventSender<TimerExecFailed>;

    static constexpr const char* metatableName = "lua_timer";
    static constexpr const char* failurePrefix = "timer execution failed: ";

    /// A stopped timer of `intervalMs` and `repetitions` (negative: endless; 0 and 1: one tick)
    /// that runs `text`; its table is left on top of the stack. std::runtime_error "luastate ==
    /// NULL" when the state has gone. Lua errors of the push pass (call it protected).
    static std::shared_ptr<LuaTimer> create(const std::shared_ptr<ScriptTimerService>& service,
                                            std::weak_ptr<lua_State> state, LockProvider lockProvider,
                                            const std::string& text, std::int32_t intervalMs, std::int32_t repetitions);

    void start(lua_State* L) override;
    void stop(lua_State* L) override;

    FailureSender& failureEvents() { return *this; }
    bool isRunning() const;
    /// Ticks since the last start.
    std::uint64_t ticks() const;
    ~LuaTimer() override;

private:
    /// The tick: runs the text under the script lock; never throws.
    void onTick(const std::weak_ptr<lua_State>& state, const std::string& text) noexcept;
    void reportFailure(const std::string& message) noexcept;

    std::shared_ptr<ScriptTimerService> service;
    std::uint64_t id = 0;
    LockProvider lockProvider;
    std::atomic<bool> failureReported{false};
};

/// Runs `text` in L, whose lock the caller holds: the global function of that name when the text
/// names one, otherwise the text compiled as a chunk. Throws ExecutionFailed with Lua's message;
/// the stack is left as it was.
void runTimerText(lua_State* L, const std::string& text);

}  // namespace gwl::scripts::objects
