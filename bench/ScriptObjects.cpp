// What a method call of a circuit script object costs: a knob's getValue against an empty C
// function called the same way from the same state (each iteration a compiled loop of 1000 calls,
// 1000 iterations: a million calls of each), and a parameter connection's getParameters on a chain
// of 1000 Offset operators (about 1000 knob objects made per call), followed by a full collection
// that takes them all back.
//
// Counters: per_call (seconds per call). Ten repetitions, reported as mean, median and p99.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "bench/Percentiles.h"
#include "scripts/testing/ScriptObjectRig.h"
#include "tarsel/lua/LuaExecution.h"

namespace {

constexpr int callsPerRun = 1000;

int emptyFunction(lua_State*) { return 0; }

/// The shared circuit with gwl.empty, the baseline function.
struct ObjectBenchRig {
    gwl::scripts::testkit::ScriptObjectRig rig;

    ObjectBenchRig() {
        const std::shared_ptr<void> held = rig.context().lockProvider();
        lua_State* L = rig.L();
        lua_getglobal(L, "gwl");
        lua_pushcfunction(L, emptyFunction);
        lua_setfield(L, -2, "empty");
        lua_pop(L, 1);
    }

    /// `body` run `count` times by a loop compiled once and kept as a global.
    void compile(const std::string& name, const std::string& body, int count) {
        rig.run(name + " = function() local g, k, link = gwl, knob, link for i = 1, " + std::to_string(count) + " do " +
                body + " end end");
    }

    void run(const std::string& name) {
        const std::shared_ptr<void> held = rig.context().lockProvider();
        lua_getglobal(rig.L(), name.c_str());
        tarsel::lua::callLuaProtected(rig.L(), 0, 0);
    }
};

void runLoop(benchmark::State& state, const std::string& body, int count, const std::string& setUp = "") {
    ObjectBenchRig bench;
    if (!setUp.empty()) bench.rig.run(setUp);
    bench.compile("benchLoop", body, count);
    bench.run("benchLoop");  // fails here, not in the timed loop, when the call does not work
    for (auto _ : state) bench.run("benchLoop");
    state.counters["per_call"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EmptyCFunction(benchmark::State& state) { runLoop(state, "g.empty(k)", callsPerRun); }
void BM_KnobGetValue(benchmark::State& state) { runLoop(state, "k:getValue()", callsPerRun); }
void BM_GetParametersOf1000WithFullCollection(benchmark::State& state) {
    runLoop(state, "local t = link:getParameters() t = nil collectgarbage()", 1,
            "for i = 1, 1000 do link:addOperator('Offset Operator') end");
}

BENCHMARK(BM_EmptyCFunction)->Iterations(1000)->Apply(benchkit::percentiles);
BENCHMARK(BM_KnobGetValue)->Iterations(1000)->Apply(benchkit::percentiles);
BENCHMARK(BM_GetParametersOf1000WithFullCollection)->Iterations(20)->Apply(benchkit::percentiles);

}  // namespace
