#include "tarsel/glint/components/windowImpl/GuiThread.h"

#include <chrono>
#include <future>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"

namespace tarsel::glint::components {

GuiThread::Owner::~Owner() { thread.release(); }

GuiThread::GuiThread(GuiLoop& loop, Hooks hooks) : loop(loop), hooks(std::move(hooks)) {}

GuiThread::~GuiThread() { (void)shutdown(); }

bool GuiThread::shutdown(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    shuttingDown = true;
    if (leftRunning) {
        // The thread was let go at an earlier call, still in its call: waiting would hang the exit.
        if (thread.joinable()) thread.detach();
        return false;
    }
    if (threadAlive) {
        stopRequested = true;
        loop.wake();
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // the process ends on its GUI thread
            leftRunning = true;
            return false;
        }
        // A thread that does not come back (held in a call into a hosted plug-in whose libraries the
        // process's end has torn down already) must not keep the process from ending.
        if (!threadEnded.wait_for(lock, wait, [this] { return !threadAlive; })) {
            if (thread.joinable()) {
                logToolkitMessage("the GUI thread did not end in time; the process ends without it");
                thread.detach();
            }
            leftRunning = true;
            return false;
        }
    }
    if (thread.joinable()) thread.join();
    return true;
}

bool GuiThread::shutdownWithin(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex);
    shuttingDown = true;
    if (threadAlive) {
        stopRequested = true;
        loop.leave();
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // the process ends on its GUI thread, which lets go after this turn
            return false;
        }
        if (!threadEnded.wait_for(lock, bound, [this] { return !threadAlive; })) {
            leftRunning = true;
            return false;
        }
    }
    if (thread.joinable()) thread.join();
    return true;
}

std::shared_ptr<GuiThread::Owner> GuiThread::acquire() {
    std::unique_lock<std::mutex> lock(mutex);
    ++owners;
    if (!external && !shuttingDown) {
        if (!threadAlive) {
            try {
                startThreadLocked();
            } catch (...) {
                --owners;
                throw;
            }
        } else {
            // The thread runs: make sure its service does (a failed start is tried again).
            loop.post([this] {
                try {
                    hooks.started();
                } catch (...) {
                    logCaughtFailure("the toolkit timer service did not start");
                }
            });
        }
    }
    return std::shared_ptr<Owner>(new Owner(*this));
}

void GuiThread::release() {
    std::unique_lock<std::mutex> lock(mutex);
    if (--owners > 0 || !threadAlive) return;
    stopRequested = true;
    loop.wake();
    // The GUI thread itself cannot wait for its own end: it lets go after this turn and is joined
    // by the next start or at the end of the process.
    if (loop.isGuiThread()) return;
    bool warned = false;
    while (threadAlive && owners == 0) {
        if (!threadEnded.wait_for(lock, std::chrono::seconds(1), [this] { return !threadAlive || owners > 0; }) &&
            !warned) {
            logToolkitMessage("still waiting for the GUI thread to finish its current call");
            warned = true;
        }
    }
    if (!threadAlive && thread.joinable()) thread.join();
}

void GuiThread::startThreadLocked() {
    // A thread that let go of the loop only returns after that: joining it is quick.
    if (thread.joinable()) thread.join();
    stopRequested = false;
    // The new thread drives the loop before this returns: whoever asked for it may touch windows
    // at once, and only through it. Until then no other thread may take the loop for itself.
    std::promise<void> driving;
    std::future<void> taken = driving.get_future();
    thread = std::thread([this, &driving] { body(&driving); });
    try {
        taken.get();
    } catch (...) {
        thread.join();
        throw;
    }
    threadAlive = true;
}

void GuiThread::body(std::promise<void>* driving) {
    std::optional<GuiLoop::DriveScope> drive;
    try {
        drive.emplace(loop, false);
    } catch (...) {
        driving->set_exception(std::current_exception());
        return;
    }
    for (;;) {
        try {
            hooks.started();
        } catch (...) {
            logCaughtFailure("the toolkit timer service did not start");
        }
        if (driving) {
            driving->set_value();  // the starter's promise lives only until it has the answer
            driving = nullptr;
        }
        loop.runUntil(stopRequested);
        bool last;
        {
            std::lock_guard<std::mutex> lock(mutex);
            last = owners == 0 || shuttingDown;
        }
        if (last && hooks.ending) {
            try {
                hooks.ending();
            } catch (...) {
                logCaughtFailure("ending the windows of the GUI thread failed");
            }
        }
        try {
            hooks.stopping();
        } catch (...) {
            logCaughtFailure("stopping the toolkit timers failed");
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (owners > 0 && !shuttingDown) {
            // A new owner came while the last one left: go on.
            stopRequested = false;
            continue;
        }
        drive.reset();
        threadAlive = false;
        threadEnded.notify_all();
        return;
    }
}

void GuiThread::beginExternalLocked() {
    if (external || threadAlive) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "the GUI loop is driven by another thread");
    }
    external = true;
}

void GuiThread::endExternal() {
    std::lock_guard<std::mutex> lock(mutex);
    external = false;
    if (owners > 0 && !threadAlive && !shuttingDown) {
        try {
            startThreadLocked();
        } catch (...) {
            logCaughtFailure("the GUI thread could not take over the loop");
        }
    }
}

void GuiThread::runHere(std::atomic<bool>& quit) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        beginExternalLocked();
    }
    struct EndExternal {
        GuiThread& self;
        ~EndExternal() { self.endExternal(); }
    } endExternal{*this};
    GuiLoop::DriveScope drive(loop, false);
    quit = false;
    hooks.started();
    try {
        loop.runUntil(quit);
    } catch (...) {
        hooks.stopping();
        throw;
    }
    hooks.stopping();
}

void GuiThread::beginManual() {
    std::lock_guard<std::mutex> lock(mutex);
    beginExternalLocked();
    try {
        manualDrive.emplace(loop, true);
        hooks.started();
    } catch (...) {
        manualDrive.reset();
        external = false;
        throw;
    }
}

void GuiThread::endManual() {
    try {
        hooks.stopping();
    } catch (...) {
        logCaughtFailure("stopping the toolkit timers failed");
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        manualDrive.reset();
    }
    endExternal();
}

bool GuiThread::isThreadRunning() const {
    std::lock_guard<std::mutex> lock(mutex);
    return threadAlive;
}

}  // namespace tarsel::glint::components
