// What a script function call costs on the road from Lua to C++ and back: getVersionString (a
// text result), getVersionInteger (a number) and exec given a table inside pcall (an argument
// mismatch: an exception turned into a Lua error and caught by the script), each against an
// empty C function called the same way from the same table (with pcall for the exec case).
// Every iteration runs a compiled loop of 1000 calls in the controller's state.
//
// The second argument runs registrations on another thread all the while: a second controller
// registers the script functions into new states and closes them again, so that the look-ups of
// the measured calls share their maps with registrations and erasures. That thread is pinned to
// another CPU of the process's set than the measured one (run it with two: taskset -c A,B).
//
// Counters: per_call (seconds per call). Run with --benchmark_repetitions=N for the median and
// the 99th percentile of the repetitions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <lua5.2/lua.hpp>
#include <pthread.h>
#include <sched.h>

#include "Percentiles.h"
#include "scripts/LuaCallContext.h"
#include "scripts/PluginScriptCtrl.h"
#include "tarsel/lua/LuaExecution.h"
#include "tarsel/lua/LuaState.h"

namespace {

constexpr int callsPerRun = 1000;

int emptyFunction(lua_State*) { return 0; }

/// A controller without plug-in object whose state has the reduced set and the baseline
/// function gwl.empty.
struct ScriptCallRig {
    std::shared_ptr<gwl::scripts::PluginScriptCtrl> ctrl = std::make_shared<gwl::scripts::PluginScriptCtrl>(true);
    std::shared_ptr<lua_State> state = gwl::scripts::createLuaState(true);

    ScriptCallRig() {
        registerIn(*ctrl, state);
        lua_State* L = state.get();
        lua_getglobal(L, "gwl");
        lua_pushcfunction(L, emptyFunction);
        lua_setfield(L, -2, "empty");
        lua_pop(L, 1);
    }

    static void registerIn(gwl::scripts::PluginScriptCtrl& controller, const std::shared_ptr<lua_State>& target) {
        const gwl::scripts::LuaCallContext context{target, [&controller] { return controller.getLock(); }, {}, target};
        tarsel::lua::runProtected(target.get(), [&](lua_State*) { controller.registerApi(context, true, false); });
    }

    /// The loop of `call`, compiled once and kept in the registry.
    int compile(const std::string& call) {
        lua_State* L = state.get();
        const std::string text = "local g, t = gwl, {}\nreturn function()\nfor i = 1, " + std::to_string(callsPerRun) +
                                 " do " + call + " end\nend";
        tarsel::lua::executeLuaString(L, "scriptCallLoop = (function() " + text + " end)()");
        lua_getglobal(L, "scriptCallLoop");
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    void run(int loop) {
        lua_State* L = state.get();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        tarsel::lua::callLuaProtected(L, 0, 0);
    }
};

void pinTo(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

/// While it lives, another thread registers the script functions into new states and closes them.
/// The measured thread stays on its CPU and the other runs on another one of the process's set.
class RegistrationChurn {
public:
    explicit RegistrationChurn(bool on) {
        if (!on) return;
        int other = -1;
        const int self = sched_getcpu();
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && self >= 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE && other < 0; ++cpu)
                if (cpu != self && CPU_ISSET(cpu, &allowed)) other = cpu;
            if (other >= 0) {
                pinTo(self);
                pinned = true;
            }
        }
        thread = std::thread([this, other] {
            if (other >= 0) pinTo(other);
            gwl::scripts::PluginScriptCtrl controller(true);
            while (!stop.load(std::memory_order_relaxed)) {
                auto state = gwl::scripts::createLuaState(false);
                ScriptCallRig::registerIn(controller, state);
                registrations.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    ~RegistrationChurn() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (pinned) pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    }
    std::atomic<long> registrations{0};

private:
    std::atomic<bool> stop{false};
    cpu_set_t allowed{};
    bool pinned = false;
    std::thread thread;
};

void runCalls(benchmark::State& state, const char* call) {
    ScriptCallRig rig;
    const int loop = rig.compile(call);
    rig.run(loop);  // fails here, not in the timed loop, when the call does not work
    RegistrationChurn churn(state.range(0) != 0);
    for (auto _ : state) rig.run(loop);
    state.counters["per_call"] =
        benchmark::Counter(callsPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (state.range(0) != 0) state.counters["registrations"] = static_cast<double>(churn.registrations.load());
}

void BM_EmptyCFunction(benchmark::State& state) { runCalls(state, "g.empty()"); }
void BM_GetVersionString(benchmark::State& state) { runCalls(state, "g.getVersionString()"); }
void BM_GetVersionInteger(benchmark::State& state) { runCalls(state, "g.getVersionInteger()"); }
void BM_EmptyCFunctionInPcall(benchmark::State& state) { runCalls(state, "pcall(g.empty, t)"); }
void BM_ExecGivenATableInPcall(benchmark::State& state) { runCalls(state, "pcall(g.exec, t)"); }

BENCHMARK(BM_EmptyCFunction)->ArgName("churn")->Arg(0)->Arg(1)->Apply(benchkit::addP99);
BENCHMARK(BM_GetVersionString)->ArgName("churn")->Arg(0)->Arg(1)->Apply(benchkit::addP99);
BENCHMARK(BM_GetVersionInteger)->ArgName("churn")->Arg(0)->Arg(1)->Apply(benchkit::addP99);
BENCHMARK(BM_EmptyCFunctionInPcall)->ArgName("churn")->Arg(0)->Arg(1)->Apply(benchkit::addP99);
BENCHMARK(BM_ExecGivenATableInPcall)->ArgName("churn")->Arg(0)->Arg(1)->Apply(benchkit::addP99);

}  // namespace
