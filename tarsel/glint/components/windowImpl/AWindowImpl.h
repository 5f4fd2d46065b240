// The native side of a toolkit window, as the window sees it: a native window (WindowImpl over the
// X11 or headless backend) or a window that the bridge process shows. The window forwards bounds,
// title, enabling, opening and closing to it and listens to its three events.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/windowImpl/WindowEvents.h"

namespace tarsel::glint::components {

class RootPane;

class AWindowImpl : public tarsel::com::events::EventSender<OnOpenEvent>,
                    public tarsel::com::events::EventSender<OnCloseEvent>,
                    public tarsel::com::events::EventSender<OnBoundsChanged> {
public:
    using OpenSender = tarsel::com::events::EventSender<OnOpenEvent>;
    using CloseSender = tarsel::com::events::EventSender<OnCloseEvent>;
    using BoundsSender = tarsel::com::events::EventSender<OnBoundsChanged>;

    virtual ~AWindowImpl() = default;

    /// The sender through which listeners receive every mouse event of the window; null while the
    /// window has no mouse-event creator.
    virtual tarsel::com::events::EventSender<events::MouseEvent>* getMouseEventSender() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void setBounds(const Rectangle& bounds) = 0;
    /// The platform window (an X window id, or a headless window); null without one.
    virtual void* getNativeHandle() = 0;
    virtual void setSize(const Dimension& size) {
        const Rectangle b = getBounds();
        setBounds(Rectangle(b.x, b.y, size.width, size.height));
    }
    virtual void setLocation(const Point2D& location) {
        const Rectangle b = getBounds();
        setBounds(Rectangle(location.x(), location.y(), b.width, b.height));
    }
    virtual Rectangle getBounds() = 0;
    /// The bounds of the native parent window; all zero when there is none.
    virtual Rectangle getHostBounds() = 0;
    virtual Dimension getSize() {
        const Rectangle b = getBounds();
        return Dimension(b.width, b.height);
    }
    virtual Point2D getLocation() {
        const Rectangle b = getBounds();
        return Point2D(b.x, b.y);
    }
    virtual void setEnabled(bool enabled) = 0;
    /// True only while the native window exists and is enabled.
    virtual bool isEnabled() = 0;
    /// Asks for a repaint of the whole window.
    virtual void invalidate() = 0;
    /// Asks for a repaint of an area (client coordinates); a window that cannot repaint less
    /// repaints all of it.
    virtual void invalidateArea(const Rectangle& area) {
        (void)area;
        invalidate();
    }
    virtual void setRootPane(std::shared_ptr<RootPane> root) = 0;
    virtual void setFlag(int bit, bool on) = 0;
    virtual bool getFlag(int bit) = 0;
    /// True from the creation of the native window until its destruction.
    virtual bool isVisible() = 0;
    /// Whether a deferred open, or a deferred close, waits to be carried out.
    virtual bool isOpenPending() { return false; }
    virtual bool isClosePending() { return false; }
    virtual void setTitle(const std::string& title) = 0;
    virtual std::string getTitle() = 0;
    /// The thread that made the implementation; any thread may ask.
    virtual std::thread::id getThreadId() const = 0;
    /// Whom the dialogs started from this window's events (mouse, open, close, bounds) belong to:
    /// the owner set on it (by the toolkit: the instance whose call made it), else its parent
    /// window's (GUI thread).
    void setDialogOwner(const void* owner) { dialogOwner = owner; }
    virtual const void* getDialogOwner() { return dialogOwner; }

protected:
    const void* dialogOwner = nullptr;  // GUI thread

    void fireOpen() { OpenSender::notifyListeners(this, OnOpenEvent{}); }
    void fireClose() { CloseSender::notifyListeners(this, OnCloseEvent{}); }
    void fireBoundsChanged(const Rectangle& bounds) { BoundsSender::notifyListeners(this, OnBoundsChanged{bounds}); }

    friend class Window;
};

}  // namespace tarsel::glint::components
