/*
 * Shares a job's bands between the caller and sleeping workers, which all take indices from one
 * counter under `mutex`. runJob publishes the job, wakes the workers, runs the caller's own part,
 * then joins in through drain and waits for `pending` to reach 0. Exceptions are held until then,
 * because workers reach the caller's task through a plain pointer.
 */
#include "tarsel/glint/BandPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <utility>

namespace tarsel::glint {

int BandPool::usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

BandPool& BandPool::shared() {
    static BandPool pool(std::min(mostBands, usableCores()));
    return pool;
}

BandPool::BandPool(int bands) {
    // The caller counts as one band: 4 gives three workers, while 1 or less gives none and runJob
    // then does everything on the caller.
    const int made = std::clamp(bands, 1, mostBands) - 1;
    workers.reserve(static_cast<std::size_t>(made));
    for (int i = 0; i < made; ++i)
        workers.emplace_back([this] {
            // Named for profilers and debuggers.
            pthread_setname_np(pthread_self(), "gridwell-band");
            work();
        });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void BandPool::drain(std::unique_lock<std::mutex>& lock) {
    while (task && next < count) {
        // The index is taken under the lock, so no two threads get the same band; only the task
        // itself runs unlocked.
        const int band = next++;
        const Task* current = task;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            (*current)(band);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !failure) failure = thrown;
        if (--pending == 0) finished.notify_all();
    }
}

void BandPool::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || (task && next < count); });
        if (stopping) return;
        drain(lock);
    }
}

void BandPool::run(int bandCount, const Task& job) { runJob(nullptr, bandCount, job); }

void BandPool::runBeside(const std::function<void()>& own, int bandCount, const Task& job) {
    runJob(&own, bandCount, job);
}

void BandPool::runJob(const std::function<void()>* own, int bandCount, const Task& job) {
    std::exception_ptr ownFailure;
    const auto runOwn = [&] {
        if (!own || !*own) return;
        try {
            (*own)();
        } catch (...) {
            ownFailure = std::current_exception();
        }
    };
    // Trying instead of waiting lets a second caller go straight on with its own bands.
    std::unique_lock<std::mutex> turn(jobs, std::try_to_lock);
    if (bandCount <= 0 || (bandCount == 1 && !own) || workers.empty() || !turn.owns_lock()) {
        runOwn();
        std::exception_ptr bandFailure;
        for (int band = 0; band < bandCount; ++band) {
            try {
                job(band);
            } catch (...) {
                if (!bandFailure) bandFailure = std::current_exception();
            }
        }
        if (ownFailure) std::rethrow_exception(ownFailure);
        if (bandFailure) std::rethrow_exception(bandFailure);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    task = &job;
    count = bandCount;
    next = 0;
    pending = bandCount;
    failure = nullptr;
    lock.unlock();
    wake.notify_all();
    runOwn();
    lock.lock();
    drain(lock);
    // No band left to take does not mean all are done: with 3 bands and one still running on a
    // worker, `next` is 3 but `pending` is 1.
    finished.wait(lock, [this] { return pending == 0; });
    // Cleared under the lock, so a worker that wakes late finds no task and sleeps on.
    task = nullptr;
    count = next = 0;
    const std::exception_ptr thrown = std::exchange(failure, nullptr);
    lock.unlock();
    if (ownFailure) std::rethrow_exception(ownFailure);
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace tarsel::glint
