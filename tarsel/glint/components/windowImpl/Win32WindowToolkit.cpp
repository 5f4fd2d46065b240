#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "OS_Specific/linux/com/Dialogs.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowImpl.h"

// Xlib last: its macros must not reach the headers above.
#include <X11/Xlib.h>

namespace tarsel::glint::components {

namespace {

std::atomic<bool> toolkitDestroyed{false};

/// One call handed to the GUI thread by `postAndWait`, shared by the waiting caller and the loop.
struct WaitedCall {
    enum class State { Pending, Running, Done, Abandoned };

    std::mutex mutex;
    std::condition_variable finished;
    State state = State::Pending;  // guarded by mutex
    std::function<void()> call;
    std::exception_ptr error;
};

/// A dialog asked for on the GUI thread waits in nested turns of the GUI loop: painting, timers and
/// the calls handed to the GUI thread go on while the dialog's program runs.
class GuiLoopDialogWait final : public ::com::DialogWait {
public:
    explicit GuiLoopDialogWait(GuiLoop& loop) : loop(loop) {}
    bool servesHere() override { return loop.isGuiThread(); }
    void serveUntil(const std::atomic<bool>& answered) override {
        // What runs meanwhile belongs to whom its own call says, not to the dialog's owner.
        const ::com::DialogOwnerScope nobody(nullptr);
        loop.runUntil(answered);
    }
    void wake() override { loop.wake(); }

private:
    GuiLoop& loop;
};

}  // namespace

WindowToolkit& getWindowToolkit() {
    if (toolkitDestroyed.load()) throw std::logic_error("Dead Reference Detected");
    // Made on first use, destroyed at the end of the process (the unload of the plug-in).
    static Win32WindowToolkit toolkit;
    return toolkit;
}

bool isWindowToolkitAlive() { return !toolkitDestroyed.load(); }

Win32WindowToolkit::Win32WindowToolkit()
    : guiThread(loop, GuiThread::Hooks{[this] { Win32TimerImpl::startTimerService(); }, [this] { killAllTimers(); },
                                       [this] { endWindows(); }}) {
    ::com::setDialogWait(std::make_shared<GuiLoopDialogWait>(loop));
}

Win32WindowToolkit::~Win32WindowToolkit() {
    ::com::setDialogWait(nullptr);
    // Windows still held here belong to instances the host never closed (the last one's close
    // ends them with the GUI thread): the process ends, and they with it.
    abandonHeldWindows();
    // The GUI thread ends first (it kills the timers on its way out); then nothing ticks any more.
    // What the timers release may still use the toolkit, so it is marked dead only afterwards.
    // A thread left to the end of the process keeps its loop and timers: nothing here touches them.
    if (guiThread.shutdown()) killAllTimers();
    toolkitDestroyed = true;
}

namespace {

using NativeWindowImpl = WindowImpl<Win32WindowImpl, Win32BufferedDraw>;

std::shared_ptr<NativeWindowImpl> makeWindowImpl() {
    auto impl = std::make_shared<NativeWindowImpl>();
    impl->setSelf(impl);  // the window procedure and the deferred calls reach it through this
    // A window belongs to the instance whose call makes it (a script's, an editor window's event):
    // the dialogs of its events are that instance's, with a parent window or without one.
    impl->setDialogOwner(::com::currentDialogOwner());
    return impl;
}

}  // namespace

void Win32WindowToolkit::endWindows() {
    // The last instance is gone (or the process ends): every window still open is closed and
    // destroyed now, while the toolkit and its display live, and the closes handed to the GUI
    // thread meanwhile are carried out, instead of leaving the windows on screen or to the
    // toolkit's own destruction.
    closeHeldWindows();
    for (int turn = 0; turn < 20 && loop.runTurn(); ++turn) {
    }
}

std::shared_ptr<AWindowImpl> Win32WindowToolkit::createWindowImpl(const std::shared_ptr<AWindowImpl>& parent) {
    auto impl = makeWindowImpl();
    impl->setParent(parent);
    return impl;
}

std::shared_ptr<Window> Win32WindowToolkit::createNestedWindow(const tarsel::com::ArbitraryPtr& parentHandle,
                                                               const Rectangle& bounds) {
    auto impl = makeWindowImpl();
    impl->setFlag(WindowFlags::NESTED, true);
    impl->createNestedNativeWindow(parentHandle, bounds);
    return Window::create(std::shared_ptr<AWindowImpl>(impl), nullptr);
}

void Win32WindowToolkit::startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) {
    Win32TimerImpl::startTimer(timer);
}

void Win32WindowToolkit::stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) {
    Win32TimerImpl::stopTimer(timer);
}

void Win32WindowToolkit::mainLoop() { guiThread.runHere(quitRequested); }

Dimension Win32WindowToolkit::getScreenSize() {
    // A connection of its own: safe from any thread, and no display needs to stay open for it.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return headlessScreenSize;
    Screen* screen = DefaultScreenOfDisplay(display);
    Dimension size(WidthOfScreen(screen), HeightOfScreen(screen));
    XCloseDisplay(display);
    return size;
}

void Win32WindowToolkit::invokeLater(std::function<void()> function, int delayMs, const std::shared_ptr<void>& owner) {
    if (!function) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "invokeLater without a function");
    auto timer = ToolkitGenericTimer::create(delayMs);
    timer->setRepetitions(0);  // exactly one tick
    auto listener = [call = std::move(function)](void*, const TimerEvent&) { call(); };
    if (owner) {
        timer->addTrackedEventListener(listener, std::weak_ptr<void>(owner));
    } else {
        timer->addEventListener(listener);
    }
    timer->start();
}

void Win32WindowToolkit::quit() {
    invokeLater([this] { quitRequested = true; }, 50);
}

std::shared_ptr<WindowToolkit::GuiThreadOwner> Win32WindowToolkit::startTimerService() { return guiThread.acquire(); }

bool Win32WindowToolkit::isGuiThread() const { return loop.isGuiThread(); }

bool Win32WindowToolkit::mayTouchWindowsHere() const {
    // The GUI thread drives the loop before its first owner gets it (GuiThread::acquire), so while
    // an instance lives there is always a driver, and this thread is it or is not.
    return loop.isGuiThread() || !loop.hasDriver();
}

void Win32WindowToolkit::postAndWait(std::function<void()> call, std::chrono::milliseconds timeout) {
    if (loop.isGuiThread()) {
        call();
        return;
    }
    auto waited = std::make_shared<WaitedCall>();
    waited->call = std::move(call);
    loop.post([waited] {
        {
            std::lock_guard<std::mutex> lock(waited->mutex);
            if (waited->state == WaitedCall::State::Abandoned) {
                waited->call = nullptr;  // what it holds is released on the GUI thread
                return;
            }
            waited->state = WaitedCall::State::Running;
        }
        std::exception_ptr error;
        try {
            waited->call();
        } catch (...) {
            error = std::current_exception();
        }
        waited->call = nullptr;
        std::lock_guard<std::mutex> lock(waited->mutex);
        waited->error = error;
        waited->state = WaitedCall::State::Done;
        waited->finished.notify_all();
    });
    std::unique_lock<std::mutex> lock(waited->mutex);
    // The deadline is on the steady clock: an early wake-up keeps the same deadline.
    if (!waited->finished.wait_for(lock, timeout, [&] { return waited->state == WaitedCall::State::Done; })) {
        if (waited->state == WaitedCall::State::Pending) waited->state = WaitedCall::State::Abandoned;
        TARSEL_THROW(tarsel::com::DeadLockException, "deadlock exception");
    }
    if (waited->error) std::rethrow_exception(waited->error);
}

}  // namespace tarsel::glint::components
