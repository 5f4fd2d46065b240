#include "tarsel/com/AsyncTimer.h"

#include <chrono>
#include <exception>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tarsel::com {

// Deadlines run on the steady clock: a change of the wall clock never moves a timer.
struct BoostTimerImpl2::DeadlineTimer {
    explicit DeadlineTimer(boost::asio::io_context& service) : timer(service), service(&service) {}
    boost::asio::steady_timer timer;
    boost::asio::io_context* service;  // the event loop the timer belongs to
};

namespace {

// How long stopAllTimers waits for the service thread (a listener may be busy).
constexpr std::chrono::seconds stopAllWait{10};

// Process-wide state. Never destroyed: timers may be destroyed by static destructors at exit,
// after any ordinary static would be gone.
struct Globals {
    std::mutex registryMutex;                       // guards registry and every deadlineTimer field
    std::unordered_set<BoostTimerImpl2*> registry;  // every live asynchronous timer
    std::mutex serviceMutex;                        // guards the two service references
    std::weak_ptr<WorkerThread> service;            // the service while anybody holds it
    std::shared_ptr<WorkerThread> pending;          // held from creation until startTimerService
    std::mutex ownerMutex;                          // serialises first/last owner transitions
    std::atomic<int> owners{0};
    std::shared_ptr<WorkerThread> ownedService;  // the owners' reference (ownerMutex)
};

Globals& globals() {
    static Globals* g = new Globals;
    return *g;
}

void reportListenerFailure(const char* what) {
    std::cerr << "asynchronous timer: a listener threw: " << what << std::endl;
}

}  // namespace

/// What the service needs of a timer's private parts.
struct TimerServiceInternals {
    static void dropDeadlineOf(BoostTimerImpl2& impl, boost::asio::io_context& service) {
        if (impl.deadlineTimer && impl.deadlineTimer->service == &service) {
            impl.deadlineTimer.reset();
        }
    }
    // On the service thread: cancel the pending wait and forget the deadline timer.
    static void cancelAndDrop(BoostTimerImpl2& impl, boost::asio::io_context& service) {
        ++impl.generation;
        if (impl.deadlineTimer) {
            if (impl.deadlineTimer->service == &service) {
                impl.deadlineTimer->timer.cancel();
            }
            impl.deadlineTimer.reset();
        }
    }
};

/// The service: an event loop run by one thread until the service goes. The loop's state is kept
/// in a core that the thread shares, so that the service may also be let go on its own thread.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    boost::asio::io_context& getIoService() { return core->ioService; }
    bool isServiceThread() const { return std::this_thread::get_id() == thread.get_id(); }

private:
    struct Core {
        boost::asio::io_context ioService;
        // Before the loop goes, no timer may keep a deadline timer of it.
        ~Core() {
            Globals& g = globals();
            std::lock_guard<std::mutex> lock(g.registryMutex);
            for (BoostTimerImpl2* impl : g.registry) {
                TimerServiceInternals::dropDeadlineOf(*impl, ioService);
            }
        }
    };

    std::shared_ptr<Core> core;
    std::thread thread;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
};

WorkerThread::WorkerThread() : core(std::make_shared<Core>()) {
    work.emplace(boost::asio::make_work_guard(core->ioService));
    thread = std::thread([c = core] {
        for (;;) {
            try {
                c->ioService.run();
                return;  // stopped
            } catch (const std::exception& e) {
                std::cerr << "timer service: " << e.what() << std::endl;
            } catch (...) {
                std::cerr << "timer service: unknown failure" << std::endl;
            }
        }
    });
}

WorkerThread::~WorkerThread() {
    work.reset();
    core->ioService.stop();
    if (isServiceThread()) {
        // Let go by one of its own handlers: the thread ends by itself once the handler has
        // returned, and takes the core with it.
        thread.detach();
    } else {
        thread.join();
    }
}

namespace {

// At exit (or when the library is unloaded) a service that no owner took over is let go, so
// that its thread does not outlive the code it runs.
struct PendingRelease {
    ~PendingRelease() {
        Globals& g = globals();
        std::shared_ptr<WorkerThread> pending;
        {
            std::lock_guard<std::mutex> lock(g.serviceMutex);
            pending = std::move(g.pending);
            g.pending.reset();
        }
        pending.reset();
    }
};

std::shared_ptr<WorkerThread> lockService() {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.serviceMutex);
    return g.service.lock();
}

std::shared_ptr<WorkerThread> lockOrCreateService() {
    static PendingRelease atExit;
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.serviceMutex);
    if (auto service = g.service.lock()) {
        return service;
    }
    auto service = std::make_shared<WorkerThread>();
    g.pending = service;
    g.service = service;
    return service;
}

// Releases a reference outside every lock of this unit: the release may end the service, which
// waits for its thread.
void release(std::shared_ptr<WorkerThread>& service) { service.reset(); }

}  // namespace

BoostTimerImpl2::BoostTimerImpl2() {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.registryMutex);
    g.registry.insert(this);
}

BoostTimerImpl2::~BoostTimerImpl2() {
    // No wait is pending (it would hold the timer), so no handler uses the deadline timer; it is
    // destroyed under the registry's lock, which keeps its event loop alive meanwhile.
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.registryMutex);
    g.registry.erase(this);
    deadlineTimer.reset();
}

void BoostTimerImpl2::startTimer(std::shared_ptr<ITimer> timer) {
    std::shared_ptr<WorkerThread> service = lockOrCreateService();
    boost::asio::io_context& loop = service->getIoService();
    boost::asio::post(loop, [this, &loop, timer = std::move(timer)] { armOnService(loop, timer); });
    release(service);
}

void BoostTimerImpl2::stopTimer(std::shared_ptr<ITimer> timer) {
    std::shared_ptr<WorkerThread> service = lockService();
    if (!service) {
        return;  // no service: nothing can be pending
    }
    boost::asio::io_context& loop = service->getIoService();
    // The job holds the timer, so that the timer outlives it.
    boost::asio::post(loop, [this, &loop, timer = std::move(timer)] {
        (void)timer;
        cancelOnService(loop);
    });
    release(service);
}

void BoostTimerImpl2::armOnService(boost::asio::io_context& service, const std::shared_ptr<ITimer>& timer) {
    std::shared_ptr<DeadlineTimer> deadline;
    {
        std::lock_guard<std::mutex> lock(globals().registryMutex);
        if (!deadlineTimer || deadlineTimer->service != &service) {
            deadlineTimer = std::make_shared<DeadlineTimer>(service);
        }
        deadline = deadlineTimer;
    }
    const std::uint64_t mine = ++generation;
    failureReported.store(false);
    const int delay = timer->getInitialDelay();
    timer->callCounter() = 0;
    deadline->timer.expires_after(std::chrono::milliseconds(std::max(delay, 0)));  // cancels a pending wait
    deadline->timer.async_wait([timer, impl = this, deadline, mine](const boost::system::error_code& error) {
        onExpired(error == boost::asio::error::operation_aborted, timer, impl, deadline, mine);
    });
}

void BoostTimerImpl2::cancelOnService(boost::asio::io_context& service) {
    std::lock_guard<std::mutex> lock(globals().registryMutex);
    ++generation;
    if (deadlineTimer && deadlineTimer->service == &service) {
        deadlineTimer->timer.cancel();
    }
}

void BoostTimerImpl2::onExpired(bool aborted, const std::shared_ptr<ITimer>& timer, BoostTimerImpl2* impl,
                                const std::shared_ptr<DeadlineTimer>& deadline, std::uint64_t mine) {
    // A start or stop made after this wait was armed has taken over.
    auto overtaken = [&] { return impl->generation.load() != mine; };
    if (aborted || overtaken() || !timer->isRunning()) {
        return;
    }
    try {
        timer->fire();
    } catch (const std::exception& e) {
        if (!impl->failureReported.exchange(true)) reportListenerFailure(e.what());
    } catch (...) {
        if (!impl->failureReported.exchange(true)) reportListenerFailure("unknown exception");
    }
    const int called = ++timer->callCounter();
    const int repetitions = timer->getRepetitions();
    if (repetitions >= 0 && called >= repetitions) {
        return;  // done; the running mark stays set
    }
    if (timer->hasNoListeners() && called > 0) {
        return;  // nobody listens any longer
    }
    if (!timer->isRunning() || overtaken()) {
        return;  // stopped or restarted by a listener: the queued stop or start decides
    }
    deadline->timer.expires_after(std::chrono::milliseconds(std::max(timer->getInterval(), 0)));
    deadline->timer.async_wait([timer, impl, deadline, mine](const boost::system::error_code& error) {
        onExpired(error == boost::asio::error::operation_aborted, timer, impl, deadline, mine);
    });
}

WorkerThread* getTimerService() { return lockOrCreateService().get(); }

std::shared_ptr<WorkerThread> startTimerService() {
    std::shared_ptr<WorkerThread> service = lockOrCreateService();
    Globals& g = globals();
    std::shared_ptr<WorkerThread> handed;
    {
        std::lock_guard<std::mutex> lock(g.serviceMutex);
        handed = std::move(g.pending);
        g.pending.reset();
    }
    release(service);
    return handed;
}

void stopAllTimers() {
    Globals& g = globals();
    std::shared_ptr<WorkerThread> service = lockService();
    auto sweep = [&g](boost::asio::io_context* loop) {
        std::lock_guard<std::mutex> lock(g.registryMutex);
        for (BoostTimerImpl2* impl : g.registry) {
            TimerServiceInternals::cancelAndDrop(*impl, *loop);
        }
    };
    if (!service) {
        return;  // without a service no timer keeps a deadline timer
    }
    boost::asio::io_context* loop = &service->getIoService();
    if (service->isServiceThread()) {
        sweep(loop);
    } else {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        boost::asio::post(*loop, [sweep, loop, done] {
            sweep(loop);
            done->set_value();
        });
        if (finished.wait_for(stopAllWait) != std::future_status::ready) {
            std::cerr << "stopAllTimers: the timer service is busy; timers were not stopped" << std::endl;
        }
    }
    release(service);
}

TimerServiceOwner::TimerServiceOwner() {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.ownerMutex);
    if (g.owners.fetch_add(1) == 0) {
        g.ownedService = startTimerService();
        if (!g.ownedService) {
            // The pending reference was handed out before and the service still lives: hold it.
            g.ownedService = lockOrCreateService();
        }
    }
}

TimerServiceOwner::~TimerServiceOwner() {
    Globals& g = globals();
    std::shared_ptr<WorkerThread> last;
    {
        std::lock_guard<std::mutex> lock(g.ownerMutex);
        if (g.owners.fetch_sub(1) == 1) {
            // An exception leaving a destructor ends the host: a sweep that cannot be posted (no
            // memory) leaves the timers to the service, which stops when its last reference goes.
            try {
                stopAllTimers();
            } catch (const std::exception& e) {
                std::cerr << "TimerServiceOwner: the timers were not stopped: " << e.what() << std::endl;
            }
            last = std::move(g.ownedService);
            g.ownedService.reset();
        }
    }
    release(last);
}

int TimerServiceOwner::count() { return globals().owners.load(); }

}  // namespace tarsel::com
