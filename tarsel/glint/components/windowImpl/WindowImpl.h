// A complete native side of a toolkit window, made of a native window class and a double-buffering
// class: it joins the native window to the window's root pane, routes native mouse input through a
// MouseEventCreator into the component tree, paints through the back buffer and fires the open,
// close and bounds events. The toolkit makes every window's implementation as
// WindowImpl<Win32WindowImpl, Win32BufferedDraw>. GUI thread, except getThreadId.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/MouseEventCreator.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"

namespace tarsel::glint::components {

class RootPane;

template <class Native, class BufferedDraw>
class WindowImpl : public Native, public BufferedDraw, public AWindowImpl {
public:
    WindowImpl() : threadId(std::this_thread::get_id()) {}
    ~WindowImpl() override;

    tarsel::com::events::EventSender<events::MouseEvent>* getMouseEventSender() override {
        return mouseEventCreator.get();
    }
    void open() override;
    void close() override { Native::closeLater(); }
    void setBounds(const Rectangle& bounds) override { Native::setBounds(bounds); }
    void* getNativeHandle() override { return Native::getNativeHandle(); }
    Rectangle getBounds() override { return Native::getBounds(); }
    Rectangle getHostBounds() override { return Native::getHostBounds(); }
    void setEnabled(bool enabled) override { Native::setEnabled(enabled); }
    bool isEnabled() override { return Native::isEnabled(); }
    void invalidate() override { Native::invalidate(); }
    void invalidateArea(const Rectangle& area) override { Native::invalidateArea(area); }
    void setRootPane(std::shared_ptr<RootPane> root) override;
    void setFlag(int bit, bool on) override { Native::setFlag(bit, on); }
    bool getFlag(int bit) override { return Native::getFlag(bit); }
    bool isVisible() override { return Native::isOpen(); }
    bool isOpenPending() override { return Native::isOpenPending(); }
    bool isClosePending() override { return Native::isClosePending(); }
    void setTitle(const std::string& title) override { Native::setTitle(title); }
    std::string getTitle() override { return Native::getTitle(); }
    std::thread::id getThreadId() const override { return threadId; }
    const void* getDialogOwner() override {
        if (dialogOwner) return dialogOwner;
        const std::shared_ptr<AWindowImpl> above = parent.lock();
        return above ? above->getDialogOwner() : nullptr;
    }

    /// The parent window's implementation, the owner of the native window when it opens.
    void setParent(const std::shared_ptr<AWindowImpl>& parentImpl) { parent = parentImpl; }
    std::shared_ptr<RootPane> getRootPane() const { return rootPane; }
    std::shared_ptr<MouseEventCreator> getMouseEventCreator() const { return mouseEventCreator; }

protected:
    void onMousePressed(int x, int y, int buttons) override;
    void onMouseReleased(int x, int y, int buttons) override;
    void onMouseMoved(int x, int y) override;
    void onMouseWheel(int x, int y, float rotation) override;
    void onCreated() override;
    void onDestroyed() override;
    void onBoundsChanged() override;
    void onPaint(std::shared_ptr<ISurface> surface) override;

private:
    void initRootPane();
    bool takesMouse() const { return mouseEventCreator && Native::isEnabled(); }

    std::weak_ptr<AWindowImpl> parent;
    std::shared_ptr<RootPane> rootPane;
    std::thread::id threadId;
    std::shared_ptr<MouseEventCreator> mouseEventCreator;
};

extern template class WindowImpl<Win32WindowImpl, Win32BufferedDraw>;

}  // namespace tarsel::glint::components
