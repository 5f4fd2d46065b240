// What the deadline checks cost a script's lcProcess on the audio thread: the same script (a
// gain over both channels with getChannel and setChannel, a sort of eight peaks, a format and a
// pattern find, so that the guarded library functions run every block) in two plug-ins, one whose
// state checks deadlines (the instruction hook, the guarded library, the weighed allocations) and
// one whose state does not, at 64 frames. Batches of the two alternate, so both see the same
// machine; each block is timed on its own.
//
// Counters: the median and 99th percentile per block of each, and the median's overhead in
// percent (the limit is 5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "processing/pluginTypes/LuaImpl.h"
#include "processing/testing/HostingTestKit.h"
#include "processing/testing/LuaTestKit.h"
#include "tarsel/com/AudioHandoff.h"

namespace {

constexpr int deadlineBatch = 32;
constexpr int deadlineBatches = 1000;

const char* const benchScript = R"(
gpConfig = { type = "gwl_lua_plugin", name = "bench", numInChannels = 2, numOutChannels = 2 }
gpParameterSetup = { gain = 0.5 }
local out, peaks = {}, {}
function lcProcess(n)
    local g = gpParameterSetup.gain
    for c = 1, 2 do
        local x = gwl.plug:getChannel(c)
        for k = 1, n do out[k] = x[k] * g end
        gwl.plug:setChannel(c, out)
    end
    for k = 1, 8 do peaks[k] = math.abs(out[k * 4]) end
    table.sort(peaks)
    local label = string.format("%.3f", peaks[8])
    if label:find("^%d+%.") then peaks.last = label end
end
)";

double percentileOf(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_LuaDeadlineChecks(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto path = std::filesystem::temp_directory_path() / "gridwell-bench-deadline.lua";
    std::ofstream(path) << benchScript;
    auto host = std::make_shared<processing::testkit::TestHost>();
    host->blockSize = n;
    gwl::processing::APluginImpl::ParameterList checkedParameters, uncheckedParameters;
    auto checked = gwl::processing::LuaImpl::create(host, &checkedParameters, path.string());
    processing::testkit::LuaBudgets::checkDeadlines(false);
    auto unchecked = gwl::processing::LuaImpl::create(host, &uncheckedParameters, path.string());
    processing::testkit::LuaBudgets::checkDeadlines(true);
    std::filesystem::remove(path);
    if (!(checked->getStateFlags() & gwl::processing::LuaImpl::Valid) ||
        !(unchecked->getStateFlags() & gwl::processing::LuaImpl::Valid)) {
        state.SkipWithError("the benchmark script does not load");
        return;
    }
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].resize(static_cast<std::size_t>(n));
        out[c].resize(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k) in[c][static_cast<std::size_t>(k)] = 0.001f * static_cast<float>(k - 32);
    }
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    tarsel::com::audioHandoff::AudioScope audio;
    auto block = [&](gwl::processing::LuaImpl& impl) { impl.process(inputs, outputs, n); };
    for (int i = 0; i < 2000; ++i) {
        block(*checked);
        block(*unchecked);
    }
    std::vector<double> checkedNs, uncheckedNs;
    auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count();
    };
    for (auto _ : state) {
        checkedNs.clear();
        uncheckedNs.clear();
        for (int b = 0; b < deadlineBatches; ++b) {
            for (int i = 0; i < deadlineBatch; ++i) {
                const auto t = std::chrono::steady_clock::now();
                block(*checked);
                checkedNs.push_back(since(t));
            }
            for (int i = 0; i < deadlineBatch; ++i) {
                const auto t = std::chrono::steady_clock::now();
                block(*unchecked);
                uncheckedNs.push_back(since(t));
            }
        }
    }
    const double withChecks = percentileOf(checkedNs, 0.5), without = percentileOf(uncheckedNs, 0.5);
    state.counters["checked_ns_median"] = withChecks;
    state.counters["checked_ns_p99"] = percentileOf(checkedNs, 0.99);
    state.counters["unchecked_ns_median"] = without;
    state.counters["unchecked_ns_p99"] = percentileOf(uncheckedNs, 0.99);
    state.counters["overhead_percent"] = 100.0 * (withChecks - without) / without;
    state.counters["both_valid"] = ((checked->getStateFlags() & unchecked->getStateFlags()) & 1) ? 1 : 0;
    checked->close();
    unchecked->close();
}

BENCHMARK(BM_LuaDeadlineChecks)->Arg(64)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
