// The native half of a toolkit window. On Linux (the name is kept from the Windows build) it owns at
// most one window of a native backend (NativeBackend.h): an X11 window, top-level or nested in the
// host's X window, or its headless counterpart in memory. It keeps bounds, title and flags while no
// native window exists and applies them when one is made, runs the one window procedure of the
// toolkit, and turns native messages into eight callbacks that WindowImpl implements.
//
// Everything runs on the GUI thread, except the destructor: when the last reference goes on another
// thread, the native window is destroyed on the GUI thread afterwards.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"

namespace tarsel::glint {
class ISurface;
}

namespace tarsel::glint::components {

class Win32WindowImpl : public WindowFlags {
public:
    /// Delay of the deferred open and close, in milliseconds.
    static constexpr int deferMs = 50;

    Win32WindowImpl();
    virtual ~Win32WindowImpl();
    Win32WindowImpl(const Win32WindowImpl&) = delete;
    Win32WindowImpl& operator=(const Win32WindowImpl&) = delete;

    /// Set by the toolkit right after construction; the window procedure and the deferred calls
    /// reach this object through it.
    void setSelf(const std::weak_ptr<Win32WindowImpl>& self) { this->self = self; }

    /// Creates the top-level native window 50 ms from now, owned by `parent`'s native window when
    /// it has one then. Held weakly: nothing happens when this implementation is gone by then.
    /// The latest of the deferred opens and closes wins: an open that comes while a close waits
    /// keeps the native window (it is shown again, as if made anew: the root pane set up again
    /// and OnOpenEvent), a close while an open waits keeps it from being made.
    void openLater(const std::shared_ptr<Win32WindowImpl>& parent);
    /// Destroys the native window 50 ms from now, unless the window is nested or closed by then,
    /// or opened again meanwhile.
    void closeLater();
    /// Whether a deferred open or close waits to be carried out.
    bool isOpenPending() const { return pending == Pending::Open; }
    bool isClosePending() const { return pending == Pending::Close; }
    /// Creates the nested child window at once inside the host window whose handle the value holds
    /// (a `ConcreteType<void*>`). An empty value, another type or a null handle creates nothing.
    /// Throws std::runtime_error "GetLastError = <code>" when the backend cannot make it.
    void createNestedNativeWindow(const tarsel::com::ArbitraryPtr& parent, const Rectangle& rect);

    /// Stores the bounds (width and height at least 1) and applies them to an open window.
    void setBounds(const Rectangle& rect);
    Rectangle getBounds() const { return bounds; }
    Rectangle getHostBounds() const;
    void* getNativeHandle() const;
    void setTitle(const std::string& title);
    std::string getTitle() const { return title; }
    /// Enables or disables input of the native window (not remembered without one).
    void setEnabled(bool enabled);
    bool isEnabled() const;
    void invalidate();
    /// Asks for a repaint of an area of the client area.
    void invalidateArea(const Rectangle& area);
    bool isOpen() const { return opened; }

    /// Asks every open window of the process for a full repaint.
    static void invalidateAll();
    /// The window procedure: handles one native message of the window with this handle. Messages
    /// of unknown windows are ignored. Nothing it calls may throw out of it: failures are logged.
    static void windowProc(void* handle, const NativeMessage& message);

protected:
    virtual void onMousePressed(int x, int y, int buttons) = 0;
    virtual void onMouseReleased(int x, int y, int buttons) = 0;
    virtual void onMouseMoved(int x, int y) = 0;
    virtual void onMouseWheel(int x, int y, float rotation) = 0;
    virtual void onCreated() = 0;
    virtual void onDestroyed() = 0;
    virtual void onBoundsChanged() = 0;
    virtual void onPaint(std::shared_ptr<ISurface> surface) = 0;

private:
    void createWindow(void* parentHandle);
    void handleMessage(const NativeMessage& message);
    void handleDestroy();
    void destroyNative();
    void enterInMap();

    enum class Pending { None, Open, Close };

    std::unique_ptr<NativeWindow> native;  // the native window, while it exists
    Pending pending = Pending::None;       // the latest deferred request, until it is carried out
    unsigned long requests = 0;            // counts the deferred requests: a later one supersedes
    Rectangle bounds{0, 0, 1, 1};
    std::string title;
    bool opened = false;
    std::weak_ptr<Win32WindowImpl> self;
};

}  // namespace tarsel::glint::components
