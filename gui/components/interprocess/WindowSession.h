// The window session of a bridged plug-in's editor: a shared-memory session "ws-<id>" that lets
// the plug-in's process drive a window of the bridge process as if it were its own native window.
// The bridge side (WindowSessionHost) keeps the real window, a plug-in editor window in which the
// bridged plug-in draws its editor, with a 25 ms timer for the editor's idle; the plug-in side
// (WindowSessionClient) is the native side of the plug-in's own editor window and forwards every
// window operation to the bridge.
//
// Channel A (plug-in side to bridge; request 128, result 128 bytes): 0 open, 1 close, 2 set bounds
// (rectangle), 3 get bounds, 4 get host bounds, 5 get size, 6 set size, 7 get location, 8 set
// location, 9 is visible (1 byte), 10 set title (text), 11 get title. Channel B (bridge to plug-in
// side; 128 and 128 bytes): 0 the real window has opened, 1 it has closed. Geometry travels as
// little-endian doubles (x, y, width, height; width, height; x, y), texts as 128-byte fields cut at
// 128 characters: each message is one table (windowSession::Exchange, SessionMessages.h) that both
// sides read and write by. Every request waits up to 30 s for the channel and for its answer.
//
// Threads: the bridge serves the requests on the session's worker and does the window work on its
// GUI thread, which alone touches the window and the timer; it reports the window's opening and
// closing from the GUI thread. The plug-in side's worker answers those reports at once and emits
// OnOpenEvent and OnCloseEvent 50 ms later on the GUI thread, unless the client is gone by then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "processing/interprocess/Session.h"
#include "processing/interprocess/SessionMessages.h"
#include "processing/interprocess/WindowSessionHooks.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"

namespace gwl::gui::components {
class GwlPluginEditor;
}

namespace gwl::gui::components::interprocess {

namespace windowSession {
// The requests and their messages, one table each (shared with the bridge's other sessions).
using namespace gwl::processing::interprocess::windowSession;
constexpr int timeoutMs = 30'000;
constexpr int idleIntervalMs = 25;
constexpr int reportDelayMs = 50;
}  // namespace windowSession

/// The bridge side: the real window and its idle timer.
class WindowSessionHost : public gwl::processing::interprocess::Session,
                          public gwl::processing::interprocess::IWindowSessionHost {
public:
    using Timer = tarsel::glint::components::ToolkitGenericTimer;

    /// Creates the session "ws-<id>" and starts its worker.
    static std::shared_ptr<WindowSessionHost> create();
    explicit WindowSessionHost(const std::string& name);
    /// Closes a window that is still open and stops its timer.
    ~WindowSessionHost() override;

    /// The real window, made (not visible) on first use and anew after the previous one closed,
    /// with its endless 25 ms timer. Any thread: the GUI thread does the work.
    std::shared_ptr<GwlPluginEditor> getWindow();
    /// The current window's timer; empty while there is no window.
    std::shared_ptr<Timer> getTimer();

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override;

    std::string getSessionName() const override { return getBlockName(); }
    std::shared_ptr<gwl::processing::IEditorWindow> getEditorWindow() override;
    void connectIdle(std::function<void()> idle) override;

private:
    /// Runs `call` with the current window on the GUI thread and returns what it returns.
    template <class F>
    auto onWindow(F call);
    std::shared_ptr<GwlPluginEditor> windowOnGuiThread();
    void onWindowOpened(const void* impl);
    void onWindowClosed(const void* impl);
    void report(std::int32_t opcode);

    std::weak_ptr<WindowSessionHost> self;
    // The GUI thread's (and the destructor's):
    std::shared_ptr<Timer> timer;
    std::shared_ptr<GwlPluginEditor> window;
};

/// The plug-in side: the native side of a window whose real window is in the bridge. It keeps no
/// window state: every question goes to the bridge and waits for its answer.
class WindowSessionClient : public gwl::processing::interprocess::Session,
                            public tarsel::glint::components::AWindowImpl,
                            public gwl::processing::IEditorWindow {
public:
    /// Opens the session `name` (failing as opening a session fails) and starts its worker.
    static std::shared_ptr<WindowSessionClient> create(const std::string& name);
    explicit WindowSessionClient(const std::string& name);
    ~WindowSessionClient() override;

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override;

    // The native window operations: forwarded, or answered here for what has no meaning remotely.
    tarsel::com::events::EventSender<tarsel::glint::components::events::MouseEvent>* getMouseEventSender() override {
        return nullptr;
    }
    void open() override;
    void close() override;
    void setBounds(const tarsel::glint::Rectangle& bounds) override;
    void* getNativeHandle() override { return nullptr; }
    void setSize(const tarsel::glint::Dimension& size) override;
    void setLocation(const tarsel::glint::Point2D& location) override;
    tarsel::glint::Rectangle getBounds() override;
    tarsel::glint::Rectangle getHostBounds() override;
    tarsel::glint::Dimension getSize() override;
    tarsel::glint::Point2D getLocation() override;
    void setEnabled(bool) override {}
    bool isEnabled() override { return true; }
    void invalidate() override {}
    /// The content is never drawn on this side.
    void setRootPane(std::shared_ptr<tarsel::glint::components::RootPane>) override {}
    void setFlag(int, bool) override {}
    /// False for every bit: the window is never nested.
    bool getFlag(int) override { return false; }
    bool isVisible() override;
    /// Cut at 128 characters.
    void setTitle(const std::string& title) override;
    std::string getTitle() override;
    std::thread::id getThreadId() const override { return {}; }

    std::uintptr_t getSystemHandle() override { return 0; }

private:
    /// One request R: its question written, sent, its answer read.
    template <std::int32_t R>
    typename windowSession::Exchange<R>::Answer ask(const typename windowSession::Exchange<R>::Question& question = {});
    void onReport(bool opened);

    std::weak_ptr<WindowSessionClient> self;
};

/// Lets the bridge's plug-in code make window sessions on both sides. Called at start by the
/// bridge and by the plug-in, any number of times.
void registerWindowSessions();

}  // namespace gwl::gui::components::interprocess
