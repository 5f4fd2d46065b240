// Who drives the GUI loop. Inside the plug-in it is a dedicated thread, "the GUI thread": started
// with its first owner and stopped and joined when the last owner is gone, as often as the process
// likes. A standalone program drives the loop on its own thread instead (`runHere`, used by the
// toolkit's `mainLoop`), and a test drives it by hand with a fake clock (`beginManual`).
//
// Only one of them drives at a time. Owners taken while a program or a test drives only count:
// when that driver ends and owners remain, the dedicated thread takes over.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "tarsel/glint/components/windowImpl/GuiLoop.h"

namespace tarsel::glint::components {

class GuiThread {
public:
    /// Run on the driving thread: `started` when it begins to drive the loop (it starts the timer
    /// service), `stopping` before it lets go (it kills the running timers and the service).
    struct Hooks {
        std::function<void()> started;
        std::function<void()> stopping;
        /// Run on the dedicated thread before `stopping` when it lets go because no owner is left
        /// (or the process ends): the last chance to end what needs the loop (its windows).
        std::function<void()> ending = nullptr;
    };

    /// Keeps the dedicated GUI thread running while it lives.
    class Owner {
    public:
        ~Owner();
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

    private:
        friend class GuiThread;
        explicit Owner(GuiThread& thread) : thread(thread) {}
        GuiThread& thread;
    };

    GuiThread(GuiLoop& loop, Hooks hooks);
    ~GuiThread();
    /// How long `shutdown` waits for the dedicated thread to end.
    static constexpr std::chrono::milliseconds shutdownWait{30'000};

    /// Stops and joins the dedicated thread even when owners remain (the end of the process); no
    /// thread starts afterwards. A thread that has not ended after `wait` is left to the end of
    /// the process (detached, said once on standard error): false then, and the loop stays its.
    bool shutdown(std::chrono::milliseconds wait = shutdownWait);
    /// The same at the end of the process, sooner: the dedicated thread stops at its
    /// next safe point (the call under way returns; the loop runs nothing after it) and is joined.
    /// True when it has ended; false when it is still in its call after `bound` (or this is the
    /// thread itself): it is left to the process's end, and `shutdown` no longer waits for it.
    bool shutdownWithin(std::chrono::milliseconds bound);
    GuiThread(const GuiThread&) = delete;
    GuiThread& operator=(const GuiThread&) = delete;

    /// Any thread: one more owner; the first one starts the dedicated thread unless a program or a
    /// test drives the loop, and returns once that thread drives the loop (so that from then on
    /// only it may touch windows). Throws std::system_error when no thread can be started.
    [[nodiscard]] std::shared_ptr<Owner> acquire();

    /// Drives the loop on the calling thread until `quit` is set by a call running on it; `quit`
    /// is cleared once the loop is taken (a quit meant for an earlier run does not end this one).
    /// Throws IllegalStateException when the loop is driven already, and whatever `started` throws.
    void runHere(std::atomic<bool>& quit);

    /// The calling thread drives the loop by hand, with a fake clock, until `endManual`.
    void beginManual();
    void endManual();

    /// True while the dedicated thread runs.
    bool isThreadRunning() const;

private:
    void release();
    void body(std::promise<void>* driving);
    void startThreadLocked();
    void beginExternalLocked();
    void endExternal();

    GuiLoop& loop;
    Hooks hooks;

    mutable std::mutex mutex;  // guards the fields below
    std::condition_variable threadEnded;
    int owners = 0;
    bool threadAlive = false;  // from the start of the dedicated thread until it let go of the loop
    bool external = false;     // a program or a test drives the loop
    bool shuttingDown = false;
    bool leftRunning = false;  // a shutdown let the thread go without it having ended
    std::thread thread;
    std::optional<GuiLoop::DriveScope> manualDrive;  // the test's hold on the loop
    std::atomic<bool> stopRequested{false};          // read by the dedicated thread's loop
};

}  // namespace tarsel::glint::components
