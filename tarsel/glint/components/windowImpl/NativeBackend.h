// What a native window layer offers the toolkit's windows. There are two: X11 (real windows on an
// X server, the editor a child of the host's X window) and headless (the same windows, buffers and
// events in memory, for tests and for hosts without a display). Both run on the GUI thread only.
//
// A backend makes native windows and reports what happens to them as native messages, which it
// hands to `Win32WindowImpl::windowProc` with the window's handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class ISurface;
}

namespace tarsel::glint::components {

/// One event of a native window, as the window procedure receives it.
struct NativeMessage {
    enum class Type {
        Destroyed,      // the native window is gone (destroyed here or by its parent's end)
        BoundsChanged,  // moved or resized
        Paint,          // a region must be repainted; `surface` is the window, clipped to it
        CloseRequest,   // the user asked to close the window
        MouseMoved,
        ButtonPressed,
        ButtonReleased,
        Wheel,
    };
    Type type;
    int x = 0;  // client coordinates
    int y = 0;
    int button = 0;        // 1 left, 2 right, 4 middle
    float rotation = 0.f;  // wheel notches; one notch away from the user is -1
    std::shared_ptr<ISurface> surface;
};

/// How a native window is made: the flag word's styling bits and where it goes.
struct NativeWindowSpec {
    bool nested = false;
    bool framed = false;
    bool resizable = false;
    bool noSysMenu = false;
    bool alwaysOnTop = false;
    /// A frameless top-level popup that the window manager does not manage (menus, tooltips).
    bool popup = false;
    /// Top-level: outer top-left and client size; nested: the client size (it sits at (0, 0)).
    Rectangle bounds;
    std::string title;
    /// Top-level: the owner's handle (null for none); nested: the host window's handle.
    void* parent = nullptr;
};

/// One real window. Destroying this object forgets the window; `destroy` destroys it.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void* handle() const = 0;
    /// Places the window: outer top-left at x, y (a nested window stays at (0, 0)), client size
    /// width × height (both at least 1).
    virtual void applyBounds(const Rectangle& bounds) = 0;
    /// Top-level: outer top-left in screen coordinates and the client size; nested: (0, 0) and
    /// the client size.
    virtual Rectangle readBounds() = 0;
    /// The host window's outer top-left and client size for a nested window; all zero otherwise.
    virtual Rectangle hostBounds() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    /// Asks for a repaint of the whole window.
    virtual void invalidate() = 0;
    /// Asks for a repaint of an area of the client area (what lies outside it is left out).
    virtual void invalidateArea(const Rectangle& area) = 0;
    /// Gives the window the keyboard focus.
    virtual void takeFocus() = 0;
    /// Destroys the native window; no message about it comes back. Nothing once it is gone.
    virtual void destroy() = 0;
};

class NativeBackend {
public:
    virtual ~NativeBackend() = default;
    /// Creates and shows a window. A window that cannot be made throws std::runtime_error with
    /// "GetLastError = <code>" (nested) or "window creation failed: <code>" (top-level). Messages
    /// the creation itself causes are not reported.
    virtual std::unique_ptr<NativeWindow> createWindow(const NativeWindowSpec& spec) = 0;
    /// Whether this backend still works (an X server that went away does not).
    virtual bool isAlive() const = 0;
    virtual std::string name() const = 0;
};

/// The backend that new native windows are made with. Unless one was chosen, the first call
/// connects to the X server of $DISPLAY and falls back to the headless backend when there is none;
/// a display that could not be reached is tried again at a use a second or more later. GUI thread.
std::shared_ptr<NativeBackend> currentNativeBackend();
/// The backend for a window nested into a host's window: as `currentNativeBackend`, but when
/// $DISPLAY names a display that cannot be reached it throws std::runtime_error saying so (a
/// window in memory would leave the host's window empty). GUI thread.
std::shared_ptr<NativeBackend> nestingNativeBackend();
/// Chooses the backend for windows made from now on (empty: choose again on the next use).
void setNativeBackend(std::shared_ptr<NativeBackend> backend);

}  // namespace tarsel::glint::components
