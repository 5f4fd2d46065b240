// The window toolkit: the process-wide entry point of the native window layer. It keeps opened
// windows alive until they have closed, starts and stops toolkit timers, runs deferred calls on the
// GUI thread, and holds the mouse-event creator prototype. Beside it live the process-wide global
// properties and the installed resource manager.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/windowImpl/GuiThread.h"
#include "tarsel/glint/components/windowImpl/MouseEventCreator.h"
#include "tarsel/glint/components/windowImpl/WindowEvents.h"

namespace tarsel::glint {
class IResourceManager;
}

namespace tarsel::glint::components {

class AWindowImpl;
class Window;

/// What the toolkit needs of a window that it keeps alive: a listener on its close event.
template <class W>
concept ClosableWindow = requires(W& window, std::function<void(void*, const OnCloseEvent&)> listener) {
    window.addOnCloseListener(listener);
};

class WindowToolkit {
public:
    /// Keeps the GUI thread running while held (see `startTimerService`).
    using GuiThreadOwner = GuiThread::Owner;

    virtual ~WindowToolkit() = default;

    /// GUI thread: a new native side for a window, owned by `parent`'s native window when it
    /// opens (`parent` may be empty). No native window exists yet.
    virtual std::shared_ptr<AWindowImpl> createWindowImpl(const std::shared_ptr<AWindowImpl>& parent) = 0;
    /// GUI thread: a window whose native window is made at once as a child of the host window
    /// whose handle `parentHandle` holds (a `ConcreteType<void*>`), with the size of `bounds`.
    /// An empty or other value makes the window without a native window. Throws
    /// std::runtime_error "GetLastError = <code>" when the native window cannot be made; a toolkit
    /// that cannot nest throws std::logic_error.
    virtual std::shared_ptr<Window> createNestedWindow(const tarsel::com::ArbitraryPtr& parentHandle,
                                                       const Rectangle& bounds);

    /// Keeps `window` alive until 50 ms after its next close event, even when nobody else holds it.
    /// Registering an open window again keeps the one entry.
    template <ClosableWindow W>
    void registerWindow(const std::shared_ptr<W>& window);

    /// Any thread: queues a start or a stop of a toolkit timer for the GUI thread.
    virtual void startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) = 0;
    virtual void stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) = 0;

    /// Runs the GUI loop on the calling thread until `quit` (a standalone program, the bridge).
    virtual void mainLoop() = 0;
    /// Size of the screen that covers all monitors.
    virtual Dimension getScreenSize() = 0;
    /// Any thread: runs `function` once on the GUI thread, no earlier than `delayMs` from now (as a
    /// rule within `delayMs` plus one 10 ms service period); not at all when `owner` was given and
    /// is gone by then. What it throws is logged; the loop goes on.
    virtual void invokeLater(std::function<void()> function, int delayMs,
                             const std::shared_ptr<void>& owner = nullptr) = 0;
    /// Ends `mainLoop` 50 ms from now.
    virtual void quit() = 0;
    /// Makes sure the GUI thread and its timer service run, and returns an owner: the first owner
    /// of the process starts the GUI thread, which stops (and is joined) when the last owner is
    /// gone. While a program or a test drives the loop itself, owners only count.
    [[nodiscard]] virtual std::shared_ptr<GuiThreadOwner> startTimerService() = 0;

    /// Any thread: runs `call` on the GUI thread and waits for it until `timeout`; on the GUI
    /// thread itself it runs at once. Returns its result and rethrows what it threw. When the GUI
    /// thread does not finish it in time, throws DeadLockException and the call, if it has not
    /// begun, never runs; one that has begun runs to its end on the GUI thread, so it must own
    /// what it uses (capture by value or by shared pointer).
    template <class F>
    std::invoke_result_t<F&> invokeAndWait(F call, std::chrono::milliseconds timeout);

    /// True on the thread that runs the GUI loop now.
    virtual bool isGuiThread() const = 0;
    /// Whether the calling thread may touch windows and components itself: it is the GUI thread,
    /// or no thread drives the loop at all (no instance, no program and no test has the loop, so
    /// nobody else can touch them). Everyone else hands the work to the GUI thread.
    virtual bool mayTouchWindowsHere() const { return isGuiThread(); }
    /// GUI thread: closes every window the toolkit holds open and lets go of them, so that each is
    /// destroyed now, while the toolkit lives (the GUI thread's end does this).
    void closeHeldWindows();
    /// GUI thread: closes the open windows whose parent window is `parent` (as a window's owned
    /// windows close with it).
    void closeHeldWindowsOf(const void* parent);
    /// Lets go of the windows the toolkit holds without destroying them: at the end of the process,
    /// with instances never closed, what their destructors would need is gone already, and the
    /// windows go with the process.
    void abandonHeldWindows();

    void setMouseEventCreatorPrototype(const std::shared_ptr<MouseEventCreator>& prototype);
    /// The prototype; a default creator is made on the first call without one.
    std::shared_ptr<MouseEventCreator> getMouseEventCreatorPrototype();

protected:
    virtual void postAndWait(std::function<void()> call, std::chrono::milliseconds timeout) = 0;

    /// Enters `window` under its address unless present; bumps its generation either way. Returns
    /// true when the entry is new. `close` closes the window (it holds it weakly).
    bool keepWindow(const void* address, std::shared_ptr<void> window, std::function<void()> close,
                    std::function<const void*()> parent);
    /// The generation of the entry under `address`, 0 when there is none.
    std::uint64_t windowGeneration(const void* address);
    /// Drops the entry under `address` if it still has `generation` (a window opened again in the
    /// meantime stays).
    void releaseWindow(const void* address, std::uint64_t generation);

    std::shared_ptr<MouseEventCreator> mouseEventCreatorPrototype;  // guarded by slotMutex

private:
    struct WindowEntry {
        std::shared_ptr<void> window;
        std::uint64_t generation;
        std::function<void()> close;
        std::function<const void*()> parent;  // the parent window's address, null for none
    };

    std::mutex slotMutex;
    std::mutex windowsMutex;
    std::unordered_map<const void*, WindowEntry> registeredWindows;  // guarded by windowsMutex
    std::uint64_t nextGeneration = 1;                                // guarded by windowsMutex
};

/// The toolkit of the process (the Win32WindowToolkit singleton), made on the first call. A call
/// after the singleton was destroyed throws std::logic_error "Dead Reference Detected".
WindowToolkit& getWindowToolkit();
/// False once the toolkit of the process is destroyed (what outlives it, a destructor at the end
/// of the process, asks before it calls `getWindowToolkit`).
bool isWindowToolkitAlive();

/// Process-wide typed values by key ("win32.hinstance"); empty when the key is absent.
tarsel::com::ArbitraryPtr getGlobalProperty(const std::string& key);
void setGlobalProperty(const std::string& key, const tarsel::com::ArbitraryPtr& value);

/// The installed resource manager (never owned here). When none is installed, the file resource
/// manager's singleton is installed and returned.
IResourceManager* getResourceManager();
/// Installs `manager` and returns the one installed before (null when none was). Installing null
/// lets the next `getResourceManager` install the file resource manager.
IResourceManager* setResourceManager(IResourceManager* manager);

// ---- templates ---------------------------------------------------------------------------------

template <ClosableWindow W>
void WindowToolkit::registerWindow(const std::shared_ptr<W>& window) {
    if (!window) return;
    const void* address = window.get();
    std::weak_ptr<W> weak = window;
    auto close = [weak] {
        if (std::shared_ptr<W> alive = weak.lock()) alive->close();
    };
    auto parent = [weak]() -> const void* {
        if constexpr (requires(W & w) { w.getParentWindow(); }) {
            if (std::shared_ptr<W> alive = weak.lock()) return alive->getParentWindow().get();
        }
        return nullptr;
    };
    if (!keepWindow(address, window, close, parent)) return;  // its close listener is connected already
    // The listener lives as long as the window and holds it weakly.
    window->addOnCloseListener([this, weak, address](void*, const OnCloseEvent&) {
        const std::uint64_t generation = windowGeneration(address);
        invokeLater(
            [this, weak, address, generation] {
                // Locked so that the window, if this was its last hold, dies after the erase.
                std::shared_ptr<W> alive = weak.lock();
                if (!alive) return;
                // Closed but its native window not yet gone (the deferred destruction is due at the
                // same time): the close event of the native window releases it 50 ms later.
                if constexpr (requires { alive->isWindowOpen(); })
                    if (alive->isWindowOpen()) return;
                releaseWindow(address, generation);
            },
            50);
    });
}

template <class F>
std::invoke_result_t<F&> WindowToolkit::invokeAndWait(F call, std::chrono::milliseconds timeout) {
    using Result = std::invoke_result_t<F&>;
    // Held only by the posted call, so that it is released on the GUI thread; shared, so that
    // the posted call can be copied.
    if constexpr (std::is_void_v<Result>) {
        postAndWait([shared = std::make_shared<F>(std::move(call))] { (*shared)(); }, timeout);
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        postAndWait([shared = std::make_shared<F>(std::move(call)), result] { result->emplace((*shared)()); }, timeout);
        return std::move(**result);
    }
}

}  // namespace tarsel::glint::components
