// The threads that draw the bands of a large drawing side by side: a few workers made once per
// process, asleep while there is nothing to draw, and the painting thread, which draws a band of
// its own and then waits until every band is done (fork and join).
//
// The pool holds at most four bands at once, and no more than the cores the process may run on
// (its affinity when the pool is first used): on a single core it holds one band, the caller's,
// and `run` only calls the task in turn. One job runs at a time; a caller that finds the pool
// busy (another painting thread) draws its bands itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarsel::glint {

class BandPool {
public:
    /// The bands of one job: the task is called once with each index from 0 to count - 1.
    using Task = std::function<void(int band)>;

    /// The most bands a pool holds.
    static constexpr int mostBands = 4;

    /// The process's pool, its workers started on first use and joined at exit.
    static BandPool& shared();

    /// A pool of `bands` bands at most (1 to mostBands): the caller and bands - 1 workers.
    explicit BandPool(int bands);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    /// How many bands run at once: the workers and the caller.
    int bands() const { return static_cast<int>(workers.size()) + 1; }

    /// Calls the task for every band, on the calling thread and the workers side by side, and
    /// returns when all are done. The first exception of a band passes to the caller, once
    /// every band has ended.
    void run(int count, const Task& task);
    /// Calls `own` on the calling thread while the workers take the bands (`task` with each index
    /// from 0 to count - 1), then takes the bands left; returns when all are done. An exception
    /// of `own`, else the first of a band, passes to the caller once every band has ended. Where
    /// no worker is free (a single core, another job running) `own` comes first and then every
    /// band in turn.
    void runBeside(const std::function<void()>& own, int count, const Task& task);

    /// The cores this process may run on (at least 1).
    static int usableCores();

private:
    void work();
    /// Runs the job on the workers and the caller, `own` (if any) first on the caller.
    void runJob(const std::function<void()>* own, int count, const Task& task);
    /// Takes and runs bands of the current job until none is left; `lock` is held on entry and exit.
    void drain(std::unique_lock<std::mutex>& lock);

    std::mutex jobs;  // held by the caller whose job runs

    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::condition_variable finished;
    const Task* task = nullptr;
    int count = 0;
    int next = 0;     // the next band to take
    int pending = 0;  // bands taken or waiting, not yet done
    std::exception_ptr failure;
    bool stopping = false;

    std::vector<std::thread> workers;
};

}  // namespace tarsel::glint
