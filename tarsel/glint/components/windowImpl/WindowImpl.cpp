/*
 * Joins a native window to the root pane shown in it. Opening is handed to the native layer, which
 * calls back once the window exists; that callback sizes the pane, hooks it to the back buffer and
 * gives it a mouse event creator before the open event goes out. From then on mouse input flows
 * through that creator into the component tree, size changes flow to the pane, and paint requests
 * go to the back buffer. Destruction undoes these links around the close event.
 */
#include "tarsel/glint/components/windowImpl/WindowImpl.h"

#include "OS_Specific/linux/com/Dialogs.h"

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

template <class Native, class BufferedDraw>
WindowImpl<Native, BufferedDraw>::~WindowImpl() = default;

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::open() {
    if (Native::getFlag(WindowFlags::NESTED)) return;
    // A parent that is gone, or is not a Native, gives a null pointer here, and the window then
    // opens without an owner.
    Native::openLater(std::dynamic_pointer_cast<Native>(parent.lock()));
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::setRootPane(std::shared_ptr<RootPane> root) {
    rootPane = std::move(root);
    if (isVisible()) initRootPane();
}

// Runs when a pane is set on an open window and again at each creation. The pane gets its size
// before the back buffer takes it and before the layout is validated. The prototype is cloned
// because setRoot ties a creator to one window's pane.
template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::initRootPane() {
    const Rectangle bounds = Native::getBounds();
    rootPane->setSize(bounds.width, bounds.height);
    BufferedDraw::setRoot(rootPane);
    rootPane->validate();
    std::shared_ptr<MouseEventCreator> prototype = getWindowToolkit().getMouseEventCreatorPrototype();
    if (!prototype) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "MouseEventCreatorPrototype == NULL");
    mouseEventCreator = prototype->clone();
    mouseEventCreator->setRoot(rootPane);
}

// The scope lasts for the whole handler, so a dialog that a listener opens counts as this
// window's, or as its nearest parent's with an owner set.
template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onMousePressed(int x, int y, int buttons) {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    if (takesMouse()) mouseEventCreator->mousePressed(x, y, buttons);
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onMouseReleased(int x, int y, int buttons) {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    if (takesMouse()) mouseEventCreator->mouseReleased(x, y, buttons);
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onMouseMoved(int x, int y) {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    if (takesMouse()) mouseEventCreator->mouseMoved(x, y);
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onMouseWheel(int x, int y, float rotation) {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    if (takesMouse()) mouseEventCreator->mouseWheel(x, y, rotation);
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onCreated() {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    if (rootPane) initRootPane();
    fireOpen();
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onDestroyed() {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    BufferedDraw::forgetRoot();
    if (rootPane) rootPane->setSurface(nullptr);
    fireClose();
    // Dropped after the close event, so its listeners can still reach the mouse event sender.
    mouseEventCreator.reset();
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onBoundsChanged() {
    const ::com::DialogOwnerScope owner(getDialogOwner());
    const Rectangle bounds = Native::getBounds();
    if (rootPane) {
        const Dimension size = rootPane->getSize();
        // A pure move skips this block but still fires the event: bounds of (40, 30, 300, 200) are
        // reported as (0, 0, 300, 200).
        if (size.width != bounds.width || size.height != bounds.height) {
            rootPane->setSize(bounds.width, bounds.height);
            BufferedDraw::setRoot(rootPane);
            rootPane->invalidate();
        }
    }
    fireBoundsChanged(Rectangle(0, 0, bounds.width, bounds.height));
}

template <class Native, class BufferedDraw>
void WindowImpl<Native, BufferedDraw>::onPaint(std::shared_ptr<ISurface> surface) {
    BufferedDraw::draw(surface);
}

// The member bodies are visible in this file alone, so another pair of native and buffer classes
// needs its own line here to link.
template class WindowImpl<Win32WindowImpl, Win32BufferedDraw>;

}  // namespace tarsel::glint::components
