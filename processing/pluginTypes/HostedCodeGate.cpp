#include "processing/pluginTypes/HostedCodeGate.h"

#include <cxxabi.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace gwl::processing::hostedCode {

namespace {

std::atomic<bool> exiting{false};
std::atomic<int> underWay{0};      // passages open now, on every thread
thread_local int ownUnderWay = 0;  // those of this thread
std::atomic<int> handlerRuns{0};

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

// The gate's one entry in the exit list (the head) is moved to the front by taking it out and
// putting it in again: the list takes the slot just freed when nothing came after it, so the
// list does not grow while nothing else registers. It is taken out by finishing it (the C++ ABI's
// finalisation of everything registered under one object handle), so it stands under a handle of
// its own, and it alternates between two: the finalisation, which looks again for its handle
// after every entry it runs, must not find the entry that running this one put in.
char headHandles[2];
void* otherHandle(void* handle) { return handle == &headHandles[0] ? &headHandles[1] : &headHandles[0]; }

std::mutex headMutex;       // one move at a time
void* headHandle{nullptr};  // guarded by headMutex: the handle the head stands under, null before the first
// The handle of the head being moved now: the one run of it that claims this is the move (the
// exit may be the one that runs it); every other run is the exit (or this module's unload).
std::atomic<void*> moving{nullptr};

void headEntry(void* handle) {
    void* expected = handle;
    if (moving.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst)) {
        // Put in again at once, from within the finalisation: the head is missing from the list
        // for no more than these few instructions.
        abi::__cxa_atexit(&headEntry, otherHandle(handle), otherHandle(handle));
        return;
    }
    handlerRuns.fetch_add(1, std::memory_order_relaxed);
    closeAtExit();
}

// This module's unload (the exit runs the head before): the gate closes, and no entry of the exit
// list is left pointing into the code that goes. A destructor function of this object, run
// before its C++ statics' destructors.
[[gnu::destructor]] void closeAtUnload() {
    const std::lock_guard<std::mutex> lock(headMutex);
    closeAtExit();
    if (headHandle) abi::__cxa_finalize(headHandle);
    headHandle = nullptr;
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
    const std::lock_guard<std::mutex> lock(headMutex);
    if (isExiting()) return;
    if (!headHandle) {
        headHandle = &headHandles[0];
        abi::__cxa_atexit(&headEntry, headHandle, headHandle);
        return;
    }
    moving.store(headHandle, std::memory_order_seq_cst);
    abi::__cxa_finalize(headHandle);
    void* unclaimed = headHandle;
    // Unclaimed: the exit ran the head before the move (and closed the gate); nothing was put in.
    if (moving.compare_exchange_strong(unclaimed, nullptr, std::memory_order_seq_cst)) return;
    headHandle = otherHandle(headHandle);
}

int exitHandlerRuns() { return handlerRuns.load(std::memory_order_relaxed); }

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
