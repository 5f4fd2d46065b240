// The graph's queue of asynchronous tasks: each task runs once, about 100 ms after it was
// posted, on the timer service thread, in the order posted.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "processing/Graph.h"
#include "tarsel/com/AsyncTimer.h"

namespace processing {

class Graph::IdleHandler : public std::enable_shared_from_this<Graph::IdleHandler> {
public:
    /// An idle handler with a stopped endless timer of 100 ms.
    static std::shared_ptr<IdleHandler> create();
    ~IdleHandler();
    IdleHandler(const IdleHandler&) = delete;
    IdleHandler& operator=(const IdleHandler&) = delete;

    /// Queues the task (any thread, also a running task). Takes only the handler's own lock,
    /// which is never held while a task runs; DeadLockException after 30 s.
    void post(const Task& task);
    /// Runs one queued task at a timer expiry (timer service thread). The task runs outside the
    /// handler's lock; an exception of the task is caught and reported on standard error.
    void run(const Task& task, const std::weak_ptr<char>& token);

    /// Tasks posted that have not started yet.
    std::size_t getPendingCount();
    const std::shared_ptr<tarsel::com::AsyncTimer>& getTimer() const { return timer; }

private:
    IdleHandler();

    std::shared_ptr<tarsel::com::AsyncTimer> timer;
    std::recursive_timed_mutex lock;
    std::unordered_set<std::shared_ptr<char>> tokens;
};

}  // namespace processing
