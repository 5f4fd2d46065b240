// What bridging adds per block: a plug-in bridged (the block crosses to the bridge process and
// back over its polling plug-in session) against the same plug-in in this process, and a
// memcpy of the same stereo block there and back (two copies, the bridged road's own copying) as
// the floor, at 64, 256 and 512 frames, in one run. The second argument is the session's polling
// mode: 2 as the plug-in session polls (briefly after each request, then asleep), 1 as it polled
// before (without sleeping, for good). Batches of blocks of each kind alternate, so
// all see the same machine; the counters give the median and the 99th percentile of single blocks in
// microseconds, the bridged median's excess over the in-process one, and the blocks whose round
// trip took longer than the block lasts (they would have been silent at the real deadline).
// The plug-ins: the gain fixture of the build, and Debian's 3BandEQ (package dpf-plugins-vst,
// skipped without it), a real plug-in with real work per block; at host pace also the transport
// fixture, which asks for the time info in every block.
//
// BM_BridgedHostPace runs as a host does: one block per period of the block's length at 48 kHz on
// a real-time (SCHED_FIFO, where permitted) thread pinned to a core, with the caches as the rest
// of the period left them. Each period processes the bridged plug-ins one after the other and
// then the same plug-in in this process; the counters give what bridging added at the median and
// the 99.9th percentile, the bridge process's share of a core beside the in-process plug-in's
// own, and the blocks that missed their deadline (silent). Beside them, as the floor of the same
// run, how late the audio thread's own timed wakes came (wake_late_*): on a loaded machine a
// real-time thread is woken late now and then, and so is whatever it wakes; and a bare hand-off
// (bare_*) to a thread of this process at the same priority that sleeps on a futex between
// periods, waited for as a session's requester waits (a spin, then the futex): the floor of a
// round trip that wakes its peer, in the same periods. The fourth argument: 1 sends the
// host's time info with each block, as the bridged plug-in does; 0 sends the block alone, as it
// was done before, so that a plug-in that asks for the time info while it processes (3BandEQ
// does) makes a second round trip per block.
// Needs the bridge executable and the fixture plug-ins of the build.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Percentiles.h"
#include "bench/RealTimeThreads.h"
#include "processing/Frames.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/ShmSync.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/HostingTestKit.h"

namespace {

using namespace gwl::processing;
using Clock = std::chrono::steady_clock;

constexpr int batch = 32;
constexpr int batches = 200;

/// A file of the build (the strings are built step by step: g++ 12 warns wrongly about the
/// concatenation of a literal's copy).
std::string built(const char* relative) {
    std::string path = GRIDWELL_BINARY_DIR;
    path += relative;
    return path;
}

/// Host-like block buffers in the graph's audio memory (no copy falls into the placement trap).
struct Buffers {
    explicit Buffers(std::uint32_t n) : n(n) {
        for (int c = 0; c < 2; ++c) {
            in[c] = processing::audioMemory::allocate(n);
            out[c] = processing::audioMemory::allocate(n);
            copy[c] = processing::audioMemory::allocate(n);
            for (std::uint32_t k = 0; k < n; ++k)
                in[c][k] = 0.5f * static_cast<float>(std::sin(0.0575 * static_cast<double>(k) + c));
        }
    }
    ~Buffers() {
        for (int c = 0; c < 2; ++c) {
            processing::audioMemory::release(in[c]);
            processing::audioMemory::release(out[c]);
            processing::audioMemory::release(copy[c]);
        }
    }
    std::uint32_t n;
    float* in[2];
    float* out[2];
    float* copy[2];
};

/// Times each of `batch` calls of `block` on its own (the clock costs some 20 ns, far below a
/// round trip), in microseconds.
template <class Block>
void timeBatch(std::vector<double>& us, Block block) {
    for (int i = 0; i < batch; ++i) {
        const auto start = Clock::now();
        block();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

/// `plugin`: a path below the build folder (starting with "/fixtures") or an absolute one.
void BM_Bridged(benchmark::State& state, const char* plugin) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    const std::string path = std::strncmp(plugin, "/fixtures", 9) == 0 ? built(plugin) : std::string(plugin);
    interprocess::BridgeSessionManager::getInstance().setExecutablePath(built("/main/Gridwell.bridge"));
    auto host = std::make_shared<processing::testkit::TestHost>();
    host->blockSize = 512;
    APluginImpl::ParameterList bridgedParameters, localParameters;
    std::shared_ptr<BridgedPlugin> bridged;
    std::shared_ptr<APluginImpl> local;
    try {
        bridged = std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &bridgedParameters, path));
        local = createVSTPluginImpl(host, &localParameters, path);
    } catch (const std::exception& e) {
        state.SkipWithError((path + ": " + e.what()).c_str());
        return;
    }
    if (!bridged || !local) {
        state.SkipWithError(("no bridged or local " + path).c_str());
        return;
    }
    // Every block waits for its answer here: the figures are those of the round trip, with the
    // machine's scheduling in them; a block that would have been late at its real deadline (its
    // duration at 44,100 Hz) is counted apart.
    bridged->setMinimumWait(std::chrono::seconds(1));
    bridged->getSession()->setMode(mode);
    bridged->open();
    bridged->resume();
    local->open();
    local->resume();
    Buffers buffers(static_cast<std::uint32_t>(frames));
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);

    std::vector<double> bridgedUs, localUs, copyUs;
    for (auto _ : state) {
        for (int b = 0; b < batches; ++b) {
            timeBatch(bridgedUs, [&] { bridged->process(buffers.in, buffers.out, frames); });
            timeBatch(localUs, [&] { local->process(buffers.in, buffers.out, frames); });
            timeBatch(copyUs, [&] {
                for (int c = 0; c < 2; ++c) std::memcpy(buffers.copy[c], buffers.in[c], bytes);
                for (int c = 0; c < 2; ++c) std::memcpy(buffers.out[c], buffers.copy[c], bytes);
                benchmark::ClobberMemory();
            });
        }
    }
    const double bridgedMedian = benchkit::percentile(bridgedUs, 0.5);
    const double localMedian = benchkit::percentile(localUs, 0.5);
    state.counters["bridged_median_us"] = bridgedMedian;
    state.counters["bridged_p99_us"] = benchkit::percentile(bridgedUs, 0.99);
    state.counters["local_median_us"] = localMedian;
    state.counters["local_p99_us"] = benchkit::percentile(localUs, 0.99);
    state.counters["memcpy_median_us"] = benchkit::percentile(copyUs, 0.5);
    state.counters["memcpy_p99_us"] = benchkit::percentile(copyUs, 0.99);
    state.counters["added_median_us"] = bridgedMedian - localMedian;
    const double deadlineUs = 1e6 * frames / 44'100.0;
    state.counters["over_deadline_blocks"] = static_cast<double>(
        std::count_if(bridgedUs.begin(), bridgedUs.end(), [&](double us) { return us > deadlineUs; }));
    state.counters["blocks"] = static_cast<double>(bridgedUs.size());
    state.counters["late_blocks"] = static_cast<double>(bridged->lateBlocks());
    local->close();
}

/// Nanoseconds that the threads of process `pid` have run on a core so far.
double processCpuNs(std::uint32_t pid) {
    double total = 0.0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0.0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double ns = 0.0;
        if (stat >> ns) total += ns;
    }
    closedir(dir);
    return total;
}

/// The bench's host, counting the questions for the time info that come from elsewhere than the
/// audio thread: those the bridge asked during a block (a round trip more).
class CountingHost : public processing::testkit::TestHost {
public:
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t request) override {
        if (std::this_thread::get_id() != audio.load()) asked.fetch_add(1);
        return TestHost::getTimeInfo(request);
    }
    std::atomic<std::thread::id> audio{};
    std::atomic<long> asked{0};
};

/// The peer of the bare hand-off: a real-time thread that sleeps until a request is posted on a
/// word (1), answers it (0) and wakes the poster.
class BareEcho {
public:
    BareEcho()
        : thread([this] {
              benchkit::makeRealTime();
              namespace shm = interprocess::shm;
              while (running.load()) {
                  if (shm::loadAcquire(word) == 1) {
                      shm::storeRelease(word, 0);
                      shm::futexWakeAll(word);
                  } else {
                      shm::futexWait(word, 0, std::chrono::milliseconds(50));
                  }
              }
          }) {}
    ~BareEcho() {
        running.store(false);
        interprocess::shm::futexWakeAll(word);
        thread.join();
    }
    /// One round trip, waited for by a spin of 150 µs and then the futex; in microseconds.
    double roundTrip() {
        namespace shm = interprocess::shm;
        const auto start = Clock::now();
        shm::storeRelease(word, 1);
        shm::futexWakeAll(word);
        while (shm::loadAcquire(word) != 0) {
            if (Clock::now() - start < std::chrono::microseconds(150)) {
                shm::spinPause();
            } else {
                shm::futexWait(word, 1, std::chrono::milliseconds(2));
            }
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }

private:
    alignas(64) std::int32_t word = 0;
    std::atomic<bool> running{true};
    std::thread thread;
};

/// Arguments: frames, bridged plug-ins, seconds, the time info with the block (1) or asked (0).
void BM_BridgedHostPace(benchmark::State& state, const char* plugin) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const auto count = static_cast<std::size_t>(state.range(1));
    const auto seconds = state.range(2);
    const bool timeWithBlock = state.range(3) != 0;
    const std::string path = std::strncmp(plugin, "/fixtures", 9) == 0 ? built(plugin) : std::string(plugin);
    interprocess::BridgeSessionManager::getInstance().setExecutablePath(built("/main/Gridwell.bridge"));
    auto host = std::make_shared<CountingHost>();
    host->blockSize = 512;
    host->sampleRate = 48'000.0f;
    host->time.tempo = 120.0;
    host->time.sampleRate = 48'000.0;
    host->time.flags = tarsel::dsp::TimeInfo::TransportPlaying;
    std::vector<APluginImpl::ParameterList> bridgedParameters(count);
    APluginImpl::ParameterList localParameters;
    std::vector<std::shared_ptr<BridgedPlugin>> bridged;
    std::shared_ptr<APluginImpl> local;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            bridged.push_back(
                std::dynamic_pointer_cast<BridgedPlugin>(BridgedPlugin::create(host, &bridgedParameters[i], path)));
            if (!bridged.back()) throw std::runtime_error("not bridged");
        }
        local = createVSTPluginImpl(host, &localParameters, path);
    } catch (const std::exception& e) {
        state.SkipWithError((path + ": " + e.what()).c_str());
        return;
    }
    for (auto& b : bridged) {
        b->open();
        b->resume();
    }
    local->open();
    local->resume();
    Buffers buffers(static_cast<std::uint32_t>(frames));
    const long periodUs = 1'000'000L * frames / 48'000;
    const auto periods = static_cast<std::size_t>(seconds * 1'000'000 / periodUs);
    std::vector<double> bridgedUs, localUs, allUs, wakeUs, bareUs;
    wakeUs.reserve(periods);
    bareUs.reserve(periods);
    BareEcho bare;
    bridgedUs.reserve(periods * count);
    localUs.reserve(periods);
    allUs.reserve(periods);
    bool realTime = false;
    std::uint64_t lateBefore = 0;
    for (auto& b : bridged) lateBefore += b->lateBlocks();
    const std::uint32_t bridge = bridged.front()->getSession()->peerProcess();
    double bridgeNs = 0.0, wallNs = 0.0;
    long asked = 0;
    const auto blockDuration = std::chrono::microseconds(periodUs);
    auto processBridged = [&](BridgedPlugin& b) {
        if (timeWithBlock) {
            b.process(buffers.in, buffers.out, frames);
        } else if (!b.getSession()->processBlock(buffers.in, buffers.out, frames, Clock::now() + blockDuration)) {
            b.getSession()->noteLateBlock();
        }
    };
    for (auto _ : state) {
        std::thread audio([&] {
            benchkit::pinTo(benchkit::benchCore());
            realTime = benchkit::makeRealTime();
            // Settle: the first blocks meet a worker that has not seen the pace yet.
            benchkit::BlockClock clock(static_cast<std::uint32_t>(frames), periodUs);
            for (int i = 0; i < 200; ++i) {
                clock.waitForNextBlock();
                for (auto& b : bridged) processBridged(*b);
                local->process(buffers.in, buffers.out, frames);
            }
            host->audio.store(std::this_thread::get_id());
            const long askedBefore = host->asked.load();
            const double cpuStart = processCpuNs(bridge);
            const auto wallStart = Clock::now();
            for (std::size_t p = 0; p < periods; ++p) {
                wakeUs.push_back(clock.waitForNextBlock());
                const auto start = Clock::now();
                for (auto& b : bridged) {
                    const auto before = Clock::now();
                    processBridged(*b);
                    bridgedUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
                }
                const auto before = Clock::now();
                local->process(buffers.in, buffers.out, frames);
                const auto end = Clock::now();
                localUs.push_back(std::chrono::duration<double, std::micro>(end - before).count());
                allUs.push_back(std::chrono::duration<double, std::micro>(before - start).count());
                bareUs.push_back(bare.roundTrip());
            }
            wallNs = std::chrono::duration<double, std::nano>(Clock::now() - wallStart).count();
            bridgeNs = processCpuNs(bridge) - cpuStart;
            asked = host->asked.load() - askedBefore;
        });
        audio.join();
    }
    std::uint64_t late = 0;
    for (auto& b : bridged) late += b->lateBlocks();
    const double localMedian = benchkit::percentile(localUs, 0.5);
    state.counters["real_time"] = realTime ? 1 : 0;
    state.counters["bridged_median_us"] = benchkit::percentile(bridgedUs, 0.5);
    state.counters["bridged_p999_us"] = benchkit::percentile(bridgedUs, 0.999);
    state.counters["local_median_us"] = localMedian;
    state.counters["local_p999_us"] = benchkit::percentile(localUs, 0.999);
    state.counters["added_median_us"] = benchkit::percentile(bridgedUs, 0.5) - localMedian;
    state.counters["added_p999_us"] = benchkit::percentile(bridgedUs, 0.999) - localMedian;
    // Shares of one core: the bridge process (its plug-ins' work included) and the plug-ins' own
    // work in this process, as many times as there are bridged ones.
    double localNs = 0.0;
    for (double us : localUs) localNs += us * 1000.0;
    state.counters["bridge_cpu_pct"] = wallNs > 0 ? 100.0 * bridgeNs / wallNs : 0.0;
    state.counters["plugin_cpu_pct"] = wallNs > 0 ? 100.0 * localNs * static_cast<double>(count) / wallNs : 0.0;
    const double periodOfAll = static_cast<double>(periodUs);
    state.counters["periods_over"] =
        static_cast<double>(std::count_if(allUs.begin(), allUs.end(), [&](double us) { return us > periodOfAll; }));
    state.counters["late_blocks"] = static_cast<double>(late - lateBefore);
    state.counters["blocks"] = static_cast<double>(bridgedUs.size());
    state.counters["wake_late_median_us"] = benchkit::percentile(wakeUs, 0.5);
    state.counters["wake_late_p999_us"] = benchkit::percentile(wakeUs, 0.999);
    state.counters["wake_late_max_us"] = benchkit::percentile(wakeUs, 1.0);
    state.counters["bare_median_us"] = benchkit::percentile(bareUs, 0.5);
    state.counters["bare_p999_us"] = benchkit::percentile(bareUs, 0.999);
    state.counters["bare_over_300us"] =
        static_cast<double>(std::count_if(bareUs.begin(), bareUs.end(), [](double us) { return us > 300.0; }));
    // Periods whose wake alone came later than the 300 µs that bridging may add at the 99.9th
    // percentile.
    state.counters["wakes_over_300us"] =
        static_cast<double>(std::count_if(wakeUs.begin(), wakeUs.end(), [](double us) { return us > 300.0; }));
    // The bridge's questions for the time info per block: each is a second round trip.
    state.counters["time_asks_per_block"] =
        bridgedUs.empty() ? 0.0 : static_cast<double>(asked) / static_cast<double>(bridgedUs.size());
    local->close();
}

}  // namespace

BENCHMARK_CAPTURE(BM_BridgedHostPace, eq3band, "/usr/lib/vst/3BandEQ-vst.so")
    ->ArgsProduct({{64, 256, 512}, {1}, {10}, {0, 1}})
    ->ArgsProduct({{64, 512}, {8}, {20}, {0, 1}})
    ->Args({64, 8, 60, 1})
    ->Iterations(1)
    ->UseRealTime();

// A plug-in that asks for the time info in every block, as tempo-synced plug-ins do.
BENCHMARK_CAPTURE(BM_BridgedHostPace, transport, "/fixtures/vst/transport.so")
    ->ArgsProduct({{64, 512}, {1}, {10}, {0, 1}})
    ->ArgsProduct({{64, 512}, {8}, {20}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_CAPTURE(BM_Bridged, gain, "/fixtures/vst/gain.so")
    ->ArgsProduct({{64, 256, 512}, {2, 1}})
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Bridged, eq3band, "/usr/lib/vst/3BandEQ-vst.so")
    ->ArgsProduct({{64, 256}, {2, 1}})
    ->Iterations(1)
    ->UseRealTime();
