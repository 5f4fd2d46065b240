// Round trip of one request on an idle shared-memory session (the requester posts, the peer's
// worker serves, the requester reads the answer), against a bare shared-memory ping-pong of the
// same payload with the same kind of waiting, in the same run. Waiting kinds: 1 = both sides
// poll, giving up their time slice; 0 = the sleeping side is woken through a futex; 2 (the
// session only) = both sides poll for a while after each request, then sleep until woken.
// Both ends run as threads of this program over two separate mappings of the block, as two
// processes would. Each benchmark reports the median and the 99th percentile in microseconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "processing/interprocess/Session.h"
#include "processing/interprocess/SharedBlock.h"
#include "processing/interprocess/ShmSync.h"

using namespace gwl::processing::interprocess;

namespace {

constexpr std::uint32_t payload = 64;

std::string benchName(const char* what) { return std::string("gwbench-") + what + "-" + std::to_string(getpid()); }

class EchoBench : public Session {
public:
    EchoBench(const std::string& name, Sizes a, Sizes b) : Session(name, a, b) {}
    explicit EchoBench(const std::string& name) : Session(name) {}
    ~EchoBench() override { stopWorker(); }
    void handle(std::int32_t, std::uint8_t* request, std::uint8_t* result) override {
        std::memcpy(result, request, payload);
    }
};

void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

/// Times every round trip of `exchange` (payload in, payload out) and reports the percentiles.
template <class Exchange>
void measure(benchmark::State& state, Exchange exchange) {
    std::uint8_t data[payload];
    std::memset(data, 7, payload);
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        exchange(data);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(data);
    }
    report(state, us);
}

void BM_SessionRoundTrip(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::string name = benchName("session");
    EchoBench host(name, {payload, payload}, {payload, payload});
    host.setMode(mode);
    EchoBench peer(name);
    host.startWorker();
    peer.startWorker();
    measure(state, [&](std::uint8_t* data) {
        auto guard = host.getRequestMemory(30'000);
        std::memcpy(guard->getRequest(), data, payload);
        host.request(1, guard, 30'000);
        std::memcpy(data, guard->getResult(), payload);
    });
}

/// The same exchange by hand: a flag word (0 idle, 1 posted), a request and a result buffer.
void BM_BarePingPong(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::string name = benchName("bare");
    auto mine = SharedBlock::createOrOpen(name, 4096);
    auto theirs = SharedBlock::openExisting(name);
    SharedBlock::remove(name);
    std::atomic<bool> running{true};
    std::thread responder([&] {
        auto& flag = *reinterpret_cast<std::int32_t*>(theirs->data());
        std::uint8_t* request = theirs->data() + 64;
        std::uint8_t* result = theirs->data() + 64 + payload;
        while (running.load(std::memory_order_relaxed)) {
            if (shm::loadAcquire(flag) != 1) {
                if (mode == 1) {
                    std::this_thread::yield();
                } else {
                    shm::futexWait(flag, 0, std::chrono::milliseconds(50));
                }
                continue;
            }
            std::memcpy(result, request, payload);
            shm::storeRelease(flag, 0);
            if (mode != 1) shm::futexWakeAll(flag);
        }
    });
    auto& flag = *reinterpret_cast<std::int32_t*>(mine->data());
    std::uint8_t* request = mine->data() + 64;
    std::uint8_t* result = mine->data() + 64 + payload;
    measure(state, [&](std::uint8_t* data) {
        std::memcpy(request, data, payload);
        shm::storeRelease(flag, 1);
        if (mode != 1) shm::futexWakeAll(flag);
        for (;;) {
            const std::int32_t seen = shm::loadAcquire(flag);
            if (seen == 0) break;
            if (mode == 1) {
                std::this_thread::yield();
            } else {
                shm::futexWait(flag, seen, std::chrono::milliseconds(50));
            }
        }
        std::memcpy(data, result, payload);
    });
    running.store(false);
    shm::storeRelease(flag, 0);
    shm::futexWakeAll(flag);
    responder.join();
}

}  // namespace

BENCHMARK(BM_SessionRoundTrip)->Arg(1)->Arg(2)->Arg(0)->UseRealTime();
BENCHMARK(BM_BarePingPong)->Arg(1)->Arg(0)->UseRealTime();
