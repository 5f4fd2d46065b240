#include "processing/pluginTypes/HostedCodeGate.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <thread>

namespace gwl::processing::hostedCode {

namespace {

std::atomic<bool> exiting{false};
std::atomic<int> underWay{0};      // passages open now, on every thread
thread_local int ownUnderWay = 0;  // those of this thread

void closeAtExit() {
    if (exiting.exchange(true, std::memory_order_seq_cst)) return;  // an earlier handler did it
    // The calls under way on this thread (a plug-in that exits from its own call) cannot end
    // while it waits here.
    const auto deadline = std::chrono::steady_clock::now() + exitWait;
    while (underWay.load(std::memory_order_seq_cst) > ownUnderWay) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fputs("Gridwell: a call into a hosted plug-in is still under way at the exit.\n", stderr);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

Passage::Passage() : admitted(false) {
    if (exiting.load(std::memory_order_acquire)) return;
    // Counted first, then the flag read again: either the exit sees this passage and waits for it,
    // or this passage sees the exit and is refused.
    underWay.fetch_add(1, std::memory_order_seq_cst);
    if (exiting.load(std::memory_order_seq_cst)) {
        underWay.fetch_sub(1, std::memory_order_seq_cst);
        return;
    }
    ++ownUnderWay;
    admitted = true;
}

Passage::~Passage() {
    if (!admitted) return;
    --ownUnderWay;
    underWay.fetch_sub(1, std::memory_order_seq_cst);
}

void watchExit() {
    // Newest first at the exit: this one runs before every handler registered so far. (Registered
    // from a shared object, it runs as well when this object is unloaded.) Later ones only return.
    if (!isExiting()) std::atexit(&closeAtExit);
}

struct LoadingCall::Watch {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;  // guarded by mutex
    std::thread watcher;
};

LoadingCall::LoadingCall() : watch(std::make_unique<Watch>()) {
    try {
        watch->watcher = std::thread([w = watch.get()] {
            std::unique_lock<std::mutex> lock(w->mutex);
            while (!w->ended.wait_for(lock, loadWatchPeriod, [w] { return w->done; })) {
                lock.unlock();
                watchExit();
                lock.lock();
            }
        });
    } catch (...) {
        watch.reset();  // no thread to be had: the look after the call has to do
    }
}

LoadingCall::~LoadingCall() {
    if (watch) {
        {
            std::lock_guard<std::mutex> lock(watch->mutex);
            watch->done = true;
        }
        watch->ended.notify_all();
        watch->watcher.join();
    }
    watchExit();
}

bool isExiting() { return exiting.load(std::memory_order_acquire); }

}  // namespace gwl::processing::hostedCode
