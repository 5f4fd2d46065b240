// Lua states for scripts the program does not control. A state made here
//   - takes its memory from a pool of its own with a limit (LuaMemoryPool),
//   - has a panic function that throws LuaPanic instead of aborting the process,
//   - carries a watchdog: an instruction-count hook stops a script with a Lua error once the
//     deadline of the innermost ScriptDeadline has passed, and from then on fails every further
//     instruction, so a script cannot catch the stop with pcall and loop on. The deadline holds
//     inside library calls too: the library functions whose work a script can make unbounded
//     without running instructions (string patterns, rep, upper, lower, reverse, table.concat,
//     sort, insert, remove) are ones that look at the clock while they work (GuardedLibrary.h),
//     and an allocation whose size alone says that the work on it cannot end before the deadline
//     is refused ("not enough memory"), as is every allocation but a small one once the deadline
//     has passed,
//   - has the standard libraries opened, with the functions that would end, stall or defeat the
//     host replaced by functions that raise an error: os.exit, os.execute, io.popen, debug.debug,
//     debug.sethook and the debug functions that reach the registry, metatables and upvalues of
//     others; native code never loads (package.loadlib and the C module searchers are gone: a
//     script that loads a library is native code that no watchdog can stop); standard input
//     reads as empty; setmetatable refuses a metatable with a "__gc" field (Lua runs finalizers
//     with hooks off, so a finalizer that loops could never be stopped); the metatable of files
//     is not reachable; collectgarbage refuses the generational mode,
//   - inside an audio callback (a real-time ScriptDeadline) also refuses whatever blocks or waits
//     on the system: the io library, file methods, print, os.remove, os.rename, os.tmpname,
//     dofile, loadfile and require of a module not loaded yet; collectgarbage("collect") and
//     "step" take one bounded step there, and a refused allocation does not start Lua's emergency
//     full collection,
//   - loads source text only (load, loadfile, dofile and require refuse precompiled chunks,
//     which Lua does not check and which can corrupt memory).
// Every call of the Lua API that may raise runs inside runProtected.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <lua5.2/lua.hpp>

#include "tarsel/lua/LuaException.h"
#include "tarsel/lua/LuaMemoryPool.h"

namespace tarsel::lua {

/// An error raised outside any protected call: the state is unusable afterwards.
struct LuaPanic : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t defaultMemoryLimit = std::size_t{128} * 1024 * 1024;
/// Instructions between two looks at the clock.
inline constexpr int watchdogInterval = 1000;

/// Whether a state checks deadlines. Only benchmarks make states without: they measure what the
/// checks cost.
enum class Watchdog { on, off };

/// A new state as described above; the pointer's deleter closes it (pending finalizers run with
/// a deadline of one second).
std::shared_ptr<lua_State> newLuaState(std::size_t memoryLimit = defaultMemoryLimit, Watchdog watchdog = Watchdog::on);

/// The memory pool of a state made by newLuaState.
LuaMemoryPool& memoryPoolOf(lua_State* L);

/// While it lives, the script running in L must end within `budget`; nested deadlines keep the
/// earlier one. Restores the previous deadline at the end. A real-time deadline (an audio
/// callback; nested ones inherit it) also refuses what blocks (see above). Nothing for a state
/// not made by newLuaState.
class ScriptDeadline {
public:
    enum Kind { ordinary, realTime };
    ScriptDeadline(lua_State* L, std::chrono::nanoseconds budget, Kind kind = ordinary);
    ~ScriptDeadline();
    ScriptDeadline(const ScriptDeadline&) = delete;
    ScriptDeadline& operator=(const ScriptDeadline&) = delete;
    /// Whether the script was stopped during this deadline.
    bool expired() const;

private:
    lua_State* state;
    std::chrono::steady_clock::time_point previous;
    std::chrono::nanoseconds previousBudget;
    bool previousExpired;
    bool previousRealTime;
    bool ownsDeadline = false;
};

/// For library functions that work without running instructions: raises the watchdog's error
/// when the deadline has passed (and marks the deadline expired). Reads the clock: call it every
/// so many steps. Nothing for a state not made by newLuaState.
void checkDeadline(lua_State* L);

/// From any thread: the script running in L stops at the watchdog's next look (at most
/// watchdogInterval instructions, or the next look of a library function) with the Lua error
/// "script stopped: its owner closes", and so does every later run; timeLeft gives 0 from then
/// on. For the owner of a state that goes while a script may still run in it on another thread.
/// Nothing for a state not made by newLuaState or without a watchdog.
void requestStop(lua_State* L) noexcept;

/// The time the script running in L has left before its deadline; nanoseconds::max() without
/// one (also for a state not made by newLuaState).
std::chrono::nanoseconds timeLeft(lua_State* L);

/// Whether L runs inside a real-time deadline; false for a state not made by newLuaState.
bool inRealTime(lua_State* L);

/// The text of the error value at `index` without raising (numbers formatted, other values
/// described).
std::string errorText(lua_State* L, int index);

namespace detail {
struct ProtectedCall {
    void (*invoke)(void* function, lua_State* L);
    void* function;
    std::exception_ptr failure;
};
void runProtectedCall(lua_State* L, ProtectedCall& call);
}  // namespace detail

/// Runs `function(L)` in protected mode on an empty stack. A Lua error (raised by the API, by
/// Lua code or by the watchdog) throws ExecutionFailed with its text; an exception of the
/// function itself is rethrown as it was. The stack is as before afterwards.
template <class F>
void runProtected(lua_State* L, F&& function) {
    using Function = std::remove_reference_t<F>;
    detail::ProtectedCall call{[](void* f, lua_State* s) { (*static_cast<Function*>(f))(s); },
                               const_cast<void*>(static_cast<const void*>(&function)), nullptr};
    detail::runProtectedCall(L, call);
}

}  // namespace tarsel::lua
