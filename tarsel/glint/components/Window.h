// The component at the top of every tree shown on screen: the editor nested in the host's window,
// the browser, setup, scanning and about windows, plug-in editors and the windows of scripts. Its
// one child is its root pane; it owns the native side (AWindowImpl) and forwards opening, closing,
// bounds, enabling and repaints to it, keeping its own size in step with the native window.
//
// Made by `Window::create` (or `FramedWindow::create`), which also runs `initWindow`. A window and
// its handlers live on the GUI thread; `getThreadId` lets other threads find out that they are not
// on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/signals2/connection.hpp>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/windowImpl/WindowEvents.h"

namespace tarsel::glint::components {

class AWindowImpl;
class RootPane;

class Window : public AContainer {
public:
    using OpenListener = std::function<void(void*, const OnOpenEvent&)>;
    using CloseListener = std::function<void(void*, const OnCloseEvent&)>;
    using MouseListener = std::function<void(void*, const events::MouseEvent&)>;

    /// A top-level window (plain, without a frame), owned by `parent`'s window when given.
    static std::shared_ptr<Window> create(const std::shared_ptr<Window>& parent = nullptr);
    /// A window over an existing implementation: the nested editor window, or a bridge's window.
    static std::shared_ptr<Window> create(const std::shared_ptr<AWindowImpl>& impl,
                                          const std::shared_ptr<Window>& parent);
    ~Window() override;

    // ---- component operations ----------------------------------------------------------------
    /// While the native window exists.
    bool isVisible() const override;
    /// The point plus the window's native origin; the unset point while closed.
    Point2D pointToScreen(const Point2D& p) const override;
    Point2D pointFromScreen(const Point2D& p) const override;
    void setEnabled(bool on) override;
    std::shared_ptr<RootPane> getRootPane() override { return rootPane; }
    std::thread::id getThreadId() override;

    // ---- the window's own operations -----------------------------------------------------------
    /// The wiring after construction (root pane as child, the handlers); run by `create`.
    virtual void initWindow();
    /// Repaints the whole native window (or, while invalidateWindowArea runs, its area).
    virtual void invalidateWindow();
    /// Repaints an area of the native window (window coordinates) through invalidateWindow, so
    /// that a window watching its repaints sees this one as well.
    void invalidateWindowArea(const Rectangle& area);
    virtual std::shared_ptr<Window> getParentWindow();
    /// Sizes the window to its root pane's preferred size.
    virtual void pack();
    /// Shows the window: a top-level native window is made 50 ms later (OnOpenEvent says when);
    /// the toolkit keeps the window alive until 50 ms after it closed.
    virtual void open();
    /// Closes the window: a top-level native window is destroyed 50 ms later; OnCloseEvent fires
    /// at once (and again when the native window goes).
    virtual void close();
    virtual void setWindowBounds(const Rectangle& bounds);
    virtual void setWindowSize(const Dimension& size);
    virtual void setWindowLocation(const Point2D& location);
    virtual bool isWindowOpen();
    /// Centres the window on `other` (on the parent window when empty; nothing without either).
    virtual void setLocationRelativeTo(std::shared_ptr<Window> other);

    std::shared_ptr<AWindowImpl> getWindowImpl() const { return windowImpl; }
    std::shared_ptr<AContainer> getContentPane() const;
    /// The host window's bounds for a nested window, the window's own otherwise.
    Rectangle getWindowBounds() const;

    boost::signals2::connection addOnOpenListener(const OpenListener& listener);
    boost::signals2::connection addOnOpenListener(const OpenListener& listener, const std::weak_ptr<void>& owner);
    boost::signals2::connection addOnCloseListener(const CloseListener& listener);
    boost::signals2::connection addOnCloseListener(const CloseListener& listener, const std::weak_ptr<void>& owner);
    /// Every mouse event of the native window; an empty connection while the window has no
    /// mouse-event creator (before its root pane was set up).
    boost::signals2::connection addMouseListener(const MouseListener& listener);
    boost::signals2::connection addMouseListener(const MouseListener& listener, const std::weak_ptr<void>& owner);

    void setExitOnClose(bool on);
    bool isExitOnClose() const;
    /// Runs the toolkit's main loop (a standalone program).
    static void mainLoop();

protected:
    friend class AComponent;
    explicit Window(const std::shared_ptr<Window>& parent);
    Window(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent);

    std::shared_ptr<Window> self() { return std::static_pointer_cast<Window>(AComponent::getPtr()); }

private:
    std::weak_ptr<Window> parentWindow;
    std::shared_ptr<RootPane> rootPane;
    std::shared_ptr<AWindowImpl> windowImpl;
    std::optional<Rectangle> repaintArea;  // set while invalidateWindowArea runs
};

/// A window with a title bar and a sizing border.
class FramedWindow : public Window {
public:
    static std::shared_ptr<FramedWindow> create(const std::shared_ptr<Window>& parent = nullptr);
    static std::shared_ptr<FramedWindow> create(const std::shared_ptr<AWindowImpl>& impl,
                                                const std::shared_ptr<Window>& parent);

    virtual void setTitle(const std::string& title);
    virtual std::string getTitle() const;

protected:
    friend class AComponent;
    explicit FramedWindow(const std::shared_ptr<Window>& parent);
    FramedWindow(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent);
};

}  // namespace tarsel::glint::components
