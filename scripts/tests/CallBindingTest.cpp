// ctest-label: subsystem-24
// The call binding: every call kind, calls from states that registered nothing (coroutines, a
// new state at a closed one's address), two states on their own controllers, failures of every
// kind reaching the script, and registrations racing look-ups on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <lua5.2/lua.hpp>

#include "scripts/ScriptCallBinding.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/HeldMutex.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaExecution.h"

namespace {

using gwl::scripts::LuaCallContext;
using gwl::scripts::OwnResult;
using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::registerCall;
using tarsel::lua::executeLuaString;
using tarsel::lua::ExecutionFailed;

/// Stand-ins for controllers: only their addresses are used, never what they point to.
int controllerTags[3];
// Valid for i from 0 to 2. The three ints have distinct addresses, so comparing pointers tells a
// test which controller a call reached.
PluginScriptCtrl* controller(int i) { return reinterpret_cast<PluginScriptCtrl*>(&controllerTags[i]); }

/// What the bound functions saw, per thread (the race test calls them on several threads).
struct Seen {
    std::string call;  // "name(arguments)"
    PluginScriptCtrl* ctrl = nullptr;
    // Null when the context's state had already gone. It may dangle once the state closes, so the
    // tests only compare it and never read through it.
    lua_State* contextState = nullptr;
    // Counts every call since the last "seen = {}", so a test that checks the count has to reset
    // the record first.
    int calls = 0;
};
// One record per thread lets each worker of the race test reset and check its own calls without a
// lock. A shared record would mix the calls of different workers.
thread_local Seen seen;

// Overwrites the text, controller and state but adds to the count, so after a script with several
// calls only the last one is described. The case that runs yesNo('yes') and then yesNo('no')
// therefore expects "yesNo(no)".
void saw(const std::string& call, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    seen.call = call;
    seen.ctrl = ctrl;
    seen.contextState = context.state.lock().get();
    ++seen.calls;
}

// One function of each of the twelve kinds.
void waitFor(std::int32_t ms, PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("wait(" + std::to_string(ms) + ")", c, x);
}
std::string versionText(PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("version()", c, x);
    return "1.0.0";
}
void showText(std::string text, PluginScriptCtrl* c, const LuaCallContext& x) { saw("show(" + text + ")", c, x); }
std::string echoText(const std::string& text, PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("echo(" + text + ")", c, x);
    // The brackets show where the received text ended: for 'a\0b' the script gets '<a>', because
    // the argument arrives cut at its zero byte.
    return "<" + text + ">";
}
std::int32_t delay(PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("delay()", c, x);
    // The smallest 32-bit value, written as a subtraction because 2147483648 itself does not fit a
    // 32-bit int. The script compares it with -2147483648 to see that the sign and the full range
    // survive.
    return -2147483647 - 1;
}
void nothing(PluginScriptCtrl* c, const LuaCallContext& x) { saw("nothing()", c, x); }
// With OwnResult the function pushes its value onto the Lua stack itself; the returned object is
// empty and carries nothing to convert.
OwnResult ownTable(std::string key, PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("own(" + key + ")", c, x);
    const auto state = x.state.lock();
    if (!state) return {};  // the state has gone: nothing to push
    tarsel::lua::pushTextArray(state.get(), std::vector<std::string>{key, key});
    return {};
}
OwnResult timer(std::string name, std::int32_t delayMs, std::int32_t repeat, PluginScriptCtrl* c,
                const LuaCallContext& x) {
    saw("timer(" + name + "," + std::to_string(delayMs) + "," + std::to_string(repeat) + ")", c, x);
    // Pushes one number made from both integers, so timer('tick', 10, 2) gives 12 and a swapped or
    // lost argument shows up in the recorded call.
    lua_pushinteger(x.state.lock().get(), delayMs + repeat);
    return {};
}
std::string askText(std::string title, std::string text, PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("ask(" + title + "," + text + ")", c, x);
    return title + ":" + text;
}
bool yesNo(std::string question, PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("yesNo(" + question + ")", c, x);
    // Only the exact text "yes" gives true, which lets a script obtain both boolean results from
    // one function.
    return question == "yes";
}
bool editorOpen(PluginScriptCtrl* c, const LuaCallContext& x) {
    saw("editorOpen()", c, x);
    return true;
}
void setVerbose(bool on, PluginScriptCtrl* c, const LuaCallContext& x) {
    saw(std::string("verbose(") + (on ? "true" : "false") + ")", c, x);
}

// Failures.
void throwsRuntime(std::string text, PluginScriptCtrl*, const LuaCallContext&) { throw std::runtime_error(text); }
// An int is not a std::exception and has no text to hand over, so the script gets one constant
// message for such a throw.
void throwsOther(PluginScriptCtrl*, const LuaCallContext&) { throw 17; }
// Locked by the HeldMutex in the exceptions test, so that the lock attempt in throwsDeadlock has
// to time out.
std::timed_mutex heldByAnotherThread;
void throwsDeadlock(PluginScriptCtrl*, const LuaCallContext&) {
    TARSEL_TIMED_LOCK(lock, heldByAnotherThread, tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
}
// Set by the destructor in raisesItself. It is a global that keeps its value, so the test clears
// it before the call.
bool witnessDestroyed = false;
// Raises a Lua error while a C++ object with a destructor is alive in this frame. The destructor
// runs only if the error travels by stack unwinding; a plain longjmp would leave witnessDestroyed
// false.
void raisesItself(std::string text, PluginScriptCtrl*, const LuaCallContext& x) {
    struct Witness {
        ~Witness() { witnessDestroyed = true; }
    } witness;
    tarsel::lua::raiseLuaError(x.state.lock().get(), text);
}

/// A state whose owner erases its calls before it closes.
std::shared_ptr<lua_State> makeBindingState() {
    return std::shared_ptr<lua_State>(
        [] {
            lua_State* L = luaL_newstate();
            luaL_openlibs(L);
            return L;
        }(),
        [](lua_State* L) {
            // Must come before lua_close. Once the state is closed, its address can be given to a
            // new state, possibly on another thread, and erasing by that address afterwards could
            // remove the new state's calls.
            gwl::scripts::eraseCalls(L);
            lua_close(L);
        });
}

// The context does not keep the state open: bound functions reach it through lock(), which gives
// null once the owner has let go. APromisedValueOfAGoneStateIsNil relies on this.
LuaCallContext contextOf(const std::shared_ptr<lua_State>& state) { return LuaCallContext{state, {}, {}, state}; }

/// Registers every function of the test as the global table "gwl" of `L`.
void registerAll(lua_State* L, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    // The table stays on top of the stack while the calls are added to it, and lua_setglobal at
    // the end pops it. A registration that left something above it would make that value the
    // global instead.
    lua_createtable(L, 0, 0);
    // The function is a template argument, so each one has its own callEntry and its own
    // boundStateCount. Tests can therefore ask about versionText alone.
    registerCall<&waitFor>("wait", ctrl, context, L);
    registerCall<&versionText>("version", ctrl, context, L);
    registerCall<&showText>("show", ctrl, context, L);
    registerCall<&echoText>("echo", ctrl, context, L);
    registerCall<&delay>("delay", ctrl, context, L);
    registerCall<&nothing>("nothing", ctrl, context, L);
    registerCall<&ownTable>("own", ctrl, context, L);
    registerCall<&timer>("timer", ctrl, context, L);
    registerCall<&askText>("ask", ctrl, context, L);
    registerCall<&yesNo>("yesNo", ctrl, context, L);
    registerCall<&editorOpen>("editorOpen", ctrl, context, L);
    registerCall<&setVerbose>("verbose", ctrl, context, L);
    registerCall<&throwsRuntime>("throwsRuntime", ctrl, context, L);
    registerCall<&throwsOther>("throwsOther", ctrl, context, L);
    registerCall<&throwsDeadlock>("throwsDeadlock", ctrl, context, L);
    registerCall<&raisesItself>("raisesItself", ctrl, context, L);
    lua_setglobal(L, "gwl");
}

// Registers the state with a context of that same state, which is why the tests can expect
// seen.contextState to equal the state that ran the script.
std::shared_ptr<lua_State> registeredState(PluginScriptCtrl* ctrl) {
    auto state = makeBindingState();
    registerAll(state.get(), ctrl, contextOf(state));
    return state;
}

/// The ExecutionFailed text of running `text` ("" when it runs through).
std::string runFailure(lua_State* L, const std::string& text) {
    // Only ExecutionFailed is turned into text; another exception type would leave this function
    // and fail the test. A Lua assert that does not hold comes back as its message, so comparing
    // with "" also checks the script's own asserts.
    try {
        executeLuaString(L, text);
    } catch (const ExecutionFailed& failure) {
        return failure.what();
    }
    return "";
}

// Checks each kind from both sides: the script asserts what came back, and the record shows what
// the C++ function received. One state serves all cases, so a case that disturbed it would show in
// the next.
TEST(CallBinding, EveryKindConvertsItsArgumentsAndResult) {
    struct Case {
        const char* script;  // asserts the result in Lua
        const char* call;    // what the function saw
    };
    // select('#', ...) counts the returned values, which tells a call that returns nothing from
    // one that returns nil. Surplus arguments are dropped from the front: show('first', 'second')
    // receives "second".
    const Case cases[] = {
        {"assert(select('#', gwl.wait(3.9)) == 0)", "wait(3)"},
        {"assert(gwl.version() == '1.0.0')", "version()"},
        {"assert(select('#', gwl.show(42)) == 0)", "show(42)"},
        {"assert(gwl.echo('a\\0b') == '<a>')", "echo(a)"},
        {"local d = gwl.delay(); assert(type(d) == 'number' and d == -2147483648)", "delay()"},
        {"assert(select('#', gwl.nothing()) == 0)", "nothing()"},
        {"local t = gwl.own('k'); assert(#t == 2 and t[1] == 'k')", "own(k)"},
        {"assert(gwl.timer('tick', 10, 2) == 12)", "timer(tick,10,2)"},
        {"assert(gwl.ask('Title', 'text') == 'Title:text')", "ask(Title,text)"},
        {"assert(gwl.yesNo('yes') == true and gwl.yesNo('no') == false)", "yesNo(no)"},
        {"assert(gwl.editorOpen() == true)", "editorOpen()"},
        {"assert(select('#', gwl.verbose(false)) == 0)", "verbose(false)"},
        // kinds without parameters ignore every argument; surplus arguments in front are ignored
        {"assert(gwl.version(1, 2, 3) == gwl.version())", "version()"},
        {"gwl.nothing('x', {}, nil)", "nothing()"},
        {"gwl.show('first', 'second')", "show(second)"},
        {"assert(gwl.ask('surplus', 'Title', 'text') == 'Title:text')", "ask(Title,text)"},
    };
    auto state = registeredState(controller(0));
    for (const Case& c : cases) {
        // Cleared for each case, so a call recorded by the case before cannot satisfy the checks
        // of one that called nothing.
        seen = {};
        EXPECT_EQ(runFailure(state.get(), c.script), "") << c.script;
        EXPECT_EQ(seen.call, c.call) << c.script;
        EXPECT_EQ(seen.ctrl, controller(0)) << c.script;
        EXPECT_EQ(seen.contextState, state.get()) << c.script;
        EXPECT_EQ(lua_gettop(state.get()), 0) << c.script;
    }
}

// Arguments are checked before the bound function runs, so a mismatch must leave the call count at
// 0 as well as raise the error.
TEST(CallBinding, MismatchesCallNothingAndLeaveTheStack) {
    struct Case {
        const char* call;
    };
    // Covers wrong types, nil and missing arguments. Booleans are not converted: verbose(1) and
    // verbose('true') both fail, whereas show(42) in the test above is accepted as text.
    // timer('t', 5) has two of its three arguments.
    const Case cases[] = {{"gwl.wait('word')"},    {"gwl.wait()"},        {"gwl.wait(true)"}, {"gwl.verbose(1)"},
                          {"gwl.verbose('true')"}, {"gwl.verbose(nil)"},  {"gwl.show({})"},   {"gwl.show(nil)"},
                          {"gwl.ask('only one')"}, {"gwl.timer('t', 5)"}, {"gwl.own()"},      {"gwl.yesNo(gwl)"}};
    auto state = registeredState(controller(0));
    lua_State* L = state.get();
    for (const Case& c : cases) {
        seen = {};
        EXPECT_EQ(runFailure(L, c.call), "function arguments mismatch") << c.call;
        EXPECT_EQ(seen.calls, 0) << c.call;
    }
    // Caught by pcall: false and the text, and the script goes on.
    EXPECT_EQ(runFailure(L,
                         "local ok, message = pcall(gwl.timer, 'text', 5)\n"
                         "assert(ok == false and message == 'function arguments mismatch')\n"
                         "after = true"),
              "");
    EXPECT_EQ(seen.calls, 0);
    // The script sets this global on its last line, so it is true only if execution went on past
    // the caught error.
    lua_getglobal(L, "after");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    // Repeats the failure on one state, so anything a mismatch left behind would pile up over 300
    // rounds. The valid call after the loop shows that the state still works.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(runFailure(L, "local ok, m = pcall(gwl.wait, 'word'); assert(not ok)"), "");
    EXPECT_EQ(runFailure(L, "gwl.wait(5)"), "");
    EXPECT_EQ(seen.call, "wait(5)");
}

TEST(CallBinding, ExceptionsReachTheScriptAsTheirText) {
    auto state = registeredState(controller(0));
    lua_State* L = state.get();
    EXPECT_EQ(runFailure(L, "gwl.throwsRuntime('it broke')"), "it broke");
    EXPECT_EQ(runFailure(L, "gwl.throwsOther()"), "unkown error");
    {
        // Both objects last until the end of this block. While they live, the lock cannot be had
        // and the thirty-second limit is cut to 20 ms, so the call fails quickly; the later calls
        // run without either.
        const tarsel::com::testing::HeldMutex<std::timed_mutex> held(heldByAnotherThread);
        const tarsel::com::testing::ShortLockTimeouts shortened(std::chrono::milliseconds(20));
        EXPECT_EQ(runFailure(L, "gwl.throwsDeadlock()"), "deadlock exception");
    }
    EXPECT_EQ(runFailure(L,
                         "local ok, m = pcall(gwl.throwsRuntime, 'caught')\n"
                         "assert(not ok and m == 'caught')"),
              "");
    // A Lua error the function raises itself passes unchanged, and our frames unwind on the way.
    witnessDestroyed = false;
    EXPECT_EQ(runFailure(L, "gwl.raisesItself('its own error')"), "its own error");
    EXPECT_TRUE(witnessDestroyed);
    EXPECT_EQ(lua_gettop(L), 0);
    // After all these failures the same state still calls and returns normally.
    EXPECT_EQ(runFailure(L, "assert(gwl.version() == '1.0.0')"), "");
}

// Lua gives each coroutine a lua_State pointer of its own, and calls are looked up by the state
// that makes them. The coroutine shares the global gwl table but has no entry, so its call fails
// instead of using the main state's.
TEST(CallBinding, ACoroutineHasAStateOfItsOwnThatRegisteredNothing) {
    auto state = registeredState(controller(0));
    seen = {};
    EXPECT_EQ(runFailure(state.get(),
                         "local co = coroutine.create(function() gwl.wait(1) end)\n"
                         "local ok, message = coroutine.resume(co)\n"
                         "assert(not ok, 'ran')\n"
                         "assert(message == 'callback failed. luastate invalid', message)\n"
                         "gwl.wait(2)"),
              "");
    // Only wait(2), made by the main state, reached the function; wait(1) in the coroutine did
    // not.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.call, "wait(2)");
}

// Both states bind the same functions, so only the calling state can decide which controller and
// context a call gets.
TEST(CallBinding, TwoStatesCallTheirOwnControllers) {
    auto first = registeredState(controller(1));
    auto second = registeredState(controller(2));
    executeLuaString(first.get(), "gwl.version()");
    EXPECT_EQ(seen.ctrl, controller(1));
    EXPECT_EQ(seen.contextState, first.get());
    executeLuaString(second.get(), "gwl.version()");
    EXPECT_EQ(seen.ctrl, controller(2));
    EXPECT_EQ(seen.contextState, second.get());
    // Compared relative to this value rather than with a constant, so the check does not depend on
    // how many other states are bound.
    const std::size_t bound = gwl::scripts::boundStateCount<&versionText>();
    first.reset();  // its owner erases its calls
    EXPECT_EQ(gwl::scripts::boundStateCount<&versionText>(), bound - 1);
    executeLuaString(second.get(), "gwl.version()");
    EXPECT_EQ(seen.ctrl, controller(2));
}

/// An allocator that gives every new state the same block for the state itself, so that a state
/// made after another closed has the closed one's address.
struct ReusedStateBlock {
    // Aligned for any ordinary type, because Lua places its state structure directly in these
    // bytes.
    alignas(std::max_align_t) unsigned char bytes[8192];
    bool inUse = false;
};

// Follows Lua's allocator contract: a new size of 0 frees and returns null, any other size
// allocates or resizes. Only the state's own block gets special treatment; the rest goes to free
// and realloc.
void* reuseStateBlock(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* reused = static_cast<ReusedStateBlock*>(ud);
    if (block == reused->bytes) {
        if (newSize == 0) reused->inUse = false;
        // The block cannot move or grow, so a resize returns the same address while it fits, and
        // null, which Lua takes as a failed allocation, when it does not.
        return newSize == 0 ? nullptr : (newSize <= sizeof reused->bytes ? block : nullptr);
    }
    // For a new block Lua passes the kind of object in oldSize. Coroutines ask with the same kind
    // as the main state, so inUse keeps a second one from getting the block while the first is
    // alive.
    if (block == nullptr && oldSize == LUA_TTHREAD && !reused->inUse && newSize <= sizeof reused->bytes) {
        reused->inUse = true;
        return reused->bytes;
    }
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

// The block must outlive the state, since lua_close still frees through the allocator. With
// eraseOnClose false, the entries stay registered under the address after the state has closed.
std::shared_ptr<lua_State> stateInReusedBlock(ReusedStateBlock& block, bool eraseOnClose) {
    lua_State* L = lua_newstate(reuseStateBlock, &block);
    luaL_openlibs(L);
    return std::shared_ptr<lua_State>(L, [eraseOnClose](lua_State* S) {
        if (eraseOnClose) gwl::scripts::eraseCalls(S);
        lua_close(S);
    });
}

TEST(CallBinding, ANewStateAtAClosedOnesAddressReachesOnlyItsOwnController) {
    auto block = std::make_unique<ReusedStateBlock>();
    auto closed = stateInReusedBlock(*block, true);
    // Kept after the state closes only to compare it with the addresses of later states.
    lua_State* address = closed.get();
    registerAll(address, controller(1), contextOf(closed));
    executeLuaString(address, "gwl.version()");
    EXPECT_EQ(seen.ctrl, controller(1));
    closed.reset();

    auto fresh = stateInReusedBlock(*block, true);
    // The premise of the test: if the new state were elsewhere, its calls could not reach the old
    // entries and the checks below would prove nothing.
    ASSERT_EQ(fresh.get(), address);
    // Before it registers, its calls do not reach the closed state's controller.
    lua_pushcclosure(fresh.get(), &gwl::scripts::callEntry<&versionText>, 0);
    // Set as a global of its own because this state has no gwl table yet. The same closure is
    // called again after registerAll and then succeeds, since the entry is looked up at each call.
    lua_setglobal(fresh.get(), "unregisteredVersion");
    seen = {};
    EXPECT_EQ(runFailure(fresh.get(), "unregisteredVersion()"), "callback failed. luastate invalid");
    EXPECT_EQ(seen.calls, 0);
    registerAll(fresh.get(), controller(2), contextOf(fresh));
    executeLuaString(fresh.get(), "gwl.version(); unregisteredVersion()");
    // One call through gwl and one through the earlier closure; both end at the new controller.
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.ctrl, controller(2));
    EXPECT_EQ(seen.contextState, fresh.get());

    // An owner that does not erase: registering again at the address replaces the entries.
    fresh.reset();
    // Closing this state leaves its entries for controller(1) under the address, so the next
    // registration there meets existing ones.
    auto unerased = stateInReusedBlock(*block, false);
    registerAll(unerased.get(), controller(1), contextOf(unerased));
    unerased.reset();
    auto replacing = stateInReusedBlock(*block, true);
    ASSERT_EQ(replacing.get(), address);
    registerAll(replacing.get(), controller(2), contextOf(replacing));
    executeLuaString(replacing.get(), "gwl.version()");
    EXPECT_EQ(seen.ctrl, controller(2));
    EXPECT_EQ(seen.contextState, replacing.get());
}

TEST(CallBinding, APromisedValueOfAGoneStateIsNil) {
    auto state = makeBindingState();
    auto gone = makeBindingState();
    LuaCallContext context = contextOf(gone);
    // Closes the state before its context is used, so ownTable finds no state to lock and returns
    // without pushing.
    gone.reset();
    registerAll(state.get(), controller(0), context);
    // The select count is what proves that exactly one nil is returned: in the middle of a list
    // Lua would turn a call without results into nil anyway.
    EXPECT_EQ(runFailure(state.get(),
                         "local a, b, c = 1, gwl.own('k'), 3\n"
                         "assert(a == 1 and b == nil and c == 3)\n"
                         "assert(select('#', gwl.own('k')) == 1)"),
              "");
    EXPECT_EQ(seen.call, "own(k)");
    EXPECT_EQ(lua_gettop(state.get()), 0);
}

// Workers count their failures in an atomic and the main thread checks it at the end. Each round
// registers a state, calls through it and closes it while the other workers do the same with the
// shared bindings.
TEST(CallBinding, RegistrationsLookUpsAndClosingStatesRaceSafely) {
    constexpr int threads = 4;
    constexpr int rounds = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it; failures is captured by
        // reference and outlives the threads, which are joined below.
        workers.emplace_back([t, &failures] {
            for (int round = 0; round < rounds; ++round) {
                // With four threads and three controllers, workers 0 and 3 share controller(0), so
                // one controller is also bound to several states at once.
                auto state = registeredState(controller(t % 3));
                for (int i = 0; i < 20; ++i) {
                    seen = {};
                    if (!runFailure(state.get(), "assert(gwl.echo('x') == '<x>'); gwl.wait(1)").empty() ||
                        seen.ctrl != controller(t % 3) || seen.contextState != state.get() || seen.calls != 2)
                        ++failures;
                }
                // half of the states close while the others still call
                if (round % 2 == 0) state.reset();
            }
        });
    }
    // Every worker must have ended before the count is final and before the vector is destroyed,
    // since destroying a joinable thread ends the program.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
