#include "tarsel/glint/components/Window.h"

#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

std::shared_ptr<Window> Window::create(const std::shared_ptr<Window>& parent) {
    auto window = AComponent::create<Window>(parent);
    window->initWindow();
    return window;
}

std::shared_ptr<Window> Window::create(const std::shared_ptr<AWindowImpl>& impl,
                                       const std::shared_ptr<Window>& parent) {
    auto window = AComponent::create<Window>(impl, parent);
    window->initWindow();
    return window;
}

Window::Window(const std::shared_ptr<Window>& parent) : parentWindow(parent) {
    rootPane = RootPane::create(nullptr);
    std::shared_ptr<Window> parentNow = getParentWindow();
    windowImpl = getWindowToolkit().createWindowImpl(parentNow ? parentNow->getWindowImpl() : nullptr);
    windowImpl->setFlag(WindowFlags::FRAMED, false);
    windowImpl->setRootPane(rootPane);
}

Window::Window(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent)
    : parentWindow(parent), windowImpl(impl) {
    rootPane = RootPane::create(nullptr);
    windowImpl->setRootPane(rootPane);
    AComponent::setBounds(windowImpl->getBounds());
}

Window::~Window() {
    windowImpl.reset();
    // A window that was never closed still has its root pane's look and feel recorded.
    try {
        if (rootPane) ui::UIManager::getInstance().removeLookAndFeel(rootPane);
    } catch (...) {
        // The UI manager is gone at the end of the process: nothing is recorded any more.
    }
    rootPane.reset();
}

void Window::initWindow() {
    addImpl(ComponentRef(std::shared_ptr<AComponent>(rootPane)), -1, nullptr);
    std::weak_ptr<Window> weak = self();
    if (std::shared_ptr<Window> parent = getParentWindow()) {
        parent->addOnCloseListener(
            [weak](void*, const OnCloseEvent&) {
                if (std::shared_ptr<Window> me = weak.lock()) {
                    if (me->windowImpl) me->close();
                }
            },
            weak);
    }
    addOnCloseListener(
        [weak](void*, const OnCloseEvent&) {
            std::shared_ptr<Window> me = weak.lock();
            if (!me) return;
            try {
                ui::UIManager::getInstance().removeLookAndFeel(me->rootPane);
            } catch (...) {
                // The registry may be gone at the end of the process: nothing to remove then.
            }
        },
        weak);
    addOnOpenListener(
        [weak](void*, const OnOpenEvent&) {
            // The enabled state carries over to the new native window.
            if (std::shared_ptr<Window> me = weak.lock()) me->setEnabled(me->isEnabled());
        },
        weak);
    windowImpl->BoundsSender::addTrackedEventListener(
        [weak](void*, const OnBoundsChanged& event) {
            std::shared_ptr<Window> me = weak.lock();
            if (!me) return;
            const Dimension size = me->getSize();
            if (size.width != event.bounds.width || size.height != event.bounds.height) {
                me->AComponent::setSize(event.bounds.width, event.bounds.height);
                me->validate();
            }
        },
        weak);
}

bool Window::isVisible() const { return windowImpl && windowImpl->isVisible(); }

Point2D Window::pointToScreen(const Point2D& p) const {
    if (!isVisible()) return Point2D(UNSET_VALUE, UNSET_VALUE);
    const Rectangle origin = getWindowBounds();
    return Point2D(p.x() + origin.x, p.y() + origin.y);
}

Point2D Window::pointFromScreen(const Point2D& p) const {
    if (!isVisible()) return Point2D(UNSET_VALUE, UNSET_VALUE);
    const Rectangle origin = getWindowBounds();
    return Point2D(p.x() - origin.x, p.y() - origin.y);
}

void Window::setEnabled(bool on) {
    if (windowImpl) windowImpl->setEnabled(on);
    AComponent::setEnabled(on);
}

std::thread::id Window::getThreadId() { return windowImpl ? windowImpl->getThreadId() : std::thread::id{}; }

void Window::invalidateWindow() {
    if (!windowImpl) return;
    if (repaintArea) {
        windowImpl->invalidateArea(*repaintArea);
    } else {
        windowImpl->invalidate();
    }
}

void Window::invalidateWindowArea(const Rectangle& area) {
    repaintArea = area;
    try {
        invalidateWindow();
    } catch (...) {
        repaintArea.reset();
        throw;
    }
    repaintArea.reset();
}

std::shared_ptr<Window> Window::getParentWindow() { return parentWindow.lock(); }

void Window::pack() {
    rootPane->invalidate();
    setWindowSize(rootPane->getPreferredSize());
}

void Window::open() {
    // A window whose close is still on its way is opened again: the open comes after it.
    if (isVisible() && !windowImpl->isClosePending()) return;
    windowImpl->open();
    getWindowToolkit().registerWindow(self());
}

void Window::close() {
    // A window whose open is still on its way is closed too: it never shows.
    if (!isVisible() && !windowImpl->isOpenPending()) return;
    if (isVisible() && windowImpl->isClosePending()) return;  // closing already
    windowImpl->close();
    windowImpl->fireClose();
}

void Window::setWindowBounds(const Rectangle& bounds) {
    if (!isVisible()) {
        const Dimension size = getSize();
        if (size.width != bounds.width || size.height != bounds.height) {
            AComponent::setSize(bounds.width, bounds.height);
            validate();
        }
    }
    windowImpl->setBounds(bounds);
}

void Window::setWindowSize(const Dimension& size) {
    const Rectangle b = windowImpl->getBounds();
    setWindowBounds(Rectangle(b.x, b.y, size.width, size.height));
}

void Window::setWindowLocation(const Point2D& location) {
    const Rectangle b = windowImpl->getBounds();
    setWindowBounds(Rectangle(location.x(), location.y(), b.width, b.height));
}

bool Window::isWindowOpen() { return isVisible(); }

void Window::setLocationRelativeTo(std::shared_ptr<Window> other) {
    if (!other) other = getParentWindow();
    if (!other) return;
    const Rectangle at = other->getWindowBounds();
    const double x = at.x + (other->getWidth() - getWidth()) * 0.5;
    const double y = at.y + (other->getHeight() - getHeight()) * 0.5;
    setWindowLocation(Point2D(x, y));
}

std::shared_ptr<AContainer> Window::getContentPane() const { return rootPane->getContentPane(); }

Rectangle Window::getWindowBounds() const {
    if (!windowImpl) return Rectangle(0, 0, 0, 0);
    return windowImpl->getFlag(WindowFlags::NESTED) ? windowImpl->getHostBounds() : windowImpl->getBounds();
}

boost::signals2::connection Window::addOnOpenListener(const OpenListener& listener) {
    return windowImpl->AWindowImpl::OpenSender::addEventListener(listener);
}

boost::signals2::connection Window::addOnOpenListener(const OpenListener& listener, const std::weak_ptr<void>& owner) {
    return windowImpl->AWindowImpl::OpenSender::addTrackedEventListener(listener, owner);
}

boost::signals2::connection Window::addOnCloseListener(const CloseListener& listener) {
    return windowImpl->AWindowImpl::CloseSender::addEventListener(listener);
}

boost::signals2::connection Window::addOnCloseListener(const CloseListener& listener,
                                                       const std::weak_ptr<void>& owner) {
    return windowImpl->AWindowImpl::CloseSender::addTrackedEventListener(listener, owner);
}

boost::signals2::connection Window::addMouseListener(const MouseListener& listener) {
    auto* sender = windowImpl->getMouseEventSender();
    return sender ? sender->addEventListener(listener) : boost::signals2::connection();
}

boost::signals2::connection Window::addMouseListener(const MouseListener& listener, const std::weak_ptr<void>& owner) {
    auto* sender = windowImpl->getMouseEventSender();
    return sender ? sender->addTrackedEventListener(listener, owner) : boost::signals2::connection();
}

void Window::setExitOnClose(bool on) { windowImpl->setFlag(WindowFlags::EXIT_ON_CLOSE, on); }

bool Window::isExitOnClose() const { return windowImpl->getFlag(WindowFlags::EXIT_ON_CLOSE); }

void Window::mainLoop() { getWindowToolkit().mainLoop(); }

// ---- FramedWindow ---------------------------------------------------------------------------------

std::shared_ptr<FramedWindow> FramedWindow::create(const std::shared_ptr<Window>& parent) {
    auto window = AComponent::create<FramedWindow>(parent);
    window->initWindow();
    return window;
}

std::shared_ptr<FramedWindow> FramedWindow::create(const std::shared_ptr<AWindowImpl>& impl,
                                                   const std::shared_ptr<Window>& parent) {
    auto window = AComponent::create<FramedWindow>(impl, parent);
    window->initWindow();
    return window;
}

FramedWindow::FramedWindow(const std::shared_ptr<Window>& parent) : Window(parent) {
    getWindowImpl()->setFlag(WindowFlags::FRAMED, true);
    getWindowImpl()->setFlag(WindowFlags::RESIZABLE, true);
}

FramedWindow::FramedWindow(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent)
    : Window(impl, parent) {
    getWindowImpl()->setFlag(WindowFlags::FRAMED, true);
    getWindowImpl()->setFlag(WindowFlags::RESIZABLE, true);
}

void FramedWindow::setTitle(const std::string& title) { getWindowImpl()->setTitle(title); }

std::string FramedWindow::getTitle() const { return getWindowImpl()->getTitle(); }

}  // namespace tarsel::glint::components
