#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

namespace tarsel::glint::components {

namespace {

/// The native windows that exist and were made here, by handle. Weak: the window procedure only
/// reaches implementations that are alive, also while one is being destroyed on another thread.
struct WindowMap {
    std::mutex mutex;
    std::unordered_map<void*, std::weak_ptr<Win32WindowImpl>> windows;  // guarded by mutex
};

WindowMap& windowMap() {
    static WindowMap map;
    return map;
}

std::shared_ptr<Win32WindowImpl> findWindow(void* handle) {
    WindowMap& map = windowMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    auto found = map.windows.find(handle);
    return found == map.windows.end() ? nullptr : found->second.lock();
}

void forgetWindow(void* handle) {
    WindowMap& map = windowMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    map.windows.erase(handle);
}

Win32WindowToolkit& toolkit() { return static_cast<Win32WindowToolkit&>(getWindowToolkit()); }

}  // namespace

Win32WindowImpl::Win32WindowImpl() = default;

Win32WindowImpl::~Win32WindowImpl() {
    if (!native) return;
    forgetWindow(native->handle());
    opened = false;
    // The native window belongs to the GUI thread: when the last reference went elsewhere, it is
    // destroyed there, after this object is gone (nothing of it is needed for that).
    std::shared_ptr<NativeWindow> window(std::move(native));
    try {
        GuiLoop& loop = toolkit().getGuiLoop();
        if (loop.hasDriver() && !loop.isGuiThread()) {
            loop.post([window] { window->destroy(); });
            return;
        }
        window->destroy();
    } catch (...) {
        logCaughtFailureOnce("destroying a native window");
    }
}

void Win32WindowImpl::openLater(const std::shared_ptr<Win32WindowImpl>& parent) {
    std::weak_ptr<Win32WindowImpl> weakSelf = self;
    const unsigned long request = ++requests;
    pending = Pending::Open;
    toolkit().invokeLater(
        [weakSelf, parent, request] {
            std::shared_ptr<Win32WindowImpl> me = weakSelf.lock();
            if (!me || me->requests != request) return;  // a later close or open decides
            me->pending = Pending::None;
            if (me->opened) {
                // Still there: a close was asked for and taken back before it was carried out.
                me->onCreated();
                if (me->native) me->native->invalidate();
                return;
            }
            me->createWindow(parent ? parent->getNativeHandle() : nullptr);
        },
        deferMs);
}

void Win32WindowImpl::closeLater() {
    std::weak_ptr<Win32WindowImpl> weakSelf = self;
    const unsigned long request = ++requests;
    pending = Pending::Close;
    toolkit().invokeLater(
        [weakSelf, request] {
            std::shared_ptr<Win32WindowImpl> me = weakSelf.lock();
            if (!me || me->requests != request) return;  // opened again meanwhile
            me->pending = Pending::None;
            if (me->getFlag(NESTED) || !me->opened) return;
            me->destroyNative();
        },
        deferMs);
}

void Win32WindowImpl::createWindow(void* parentHandle) {
    NativeWindowSpec spec;
    spec.framed = getFlag(FRAMED);
    spec.resizable = getFlag(RESIZABLE);
    spec.noSysMenu = getFlag(NO_SYSMENU);
    spec.alwaysOnTop = getFlag(ALWAYS_ON_TOP);
    spec.popup = getFlag(POPUP);
    spec.bounds = bounds;
    spec.title = title;
    spec.parent = parentHandle;
    native = currentNativeBackend()->createWindow(spec);
    native->applyBounds(bounds);
    enterInMap();
    opened = true;
    onCreated();
}

void Win32WindowImpl::createNestedNativeWindow(const tarsel::com::ArbitraryPtr& parent, const Rectangle& rect) {
    void* host = nullptr;
    if (auto* typed = dynamic_cast<tarsel::com::ConcreteType<void*>*>(parent.get())) host = typed->value;
    if (!host) return;
    bounds = rect;
    NativeWindowSpec spec;
    spec.nested = true;
    spec.alwaysOnTop = getFlag(ALWAYS_ON_TOP);
    spec.bounds = Rectangle(0, 0, rect.width, rect.height);
    spec.title = "Window";
    spec.parent = host;
    native = nestingNativeBackend()->createWindow(spec);
    enterInMap();
    opened = true;
}

void Win32WindowImpl::enterInMap() {
    WindowMap& map = windowMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    map.windows[native->handle()] = self;
}

void Win32WindowImpl::setBounds(const Rectangle& rect) {
    if (rect == bounds) return;
    bounds = rect;
    if (bounds.width < 1) bounds.width = 1;
    if (bounds.height < 1) bounds.height = 1;
    if (opened && native) native->applyBounds(bounds);
}

Rectangle Win32WindowImpl::getHostBounds() const { return native ? native->hostBounds() : Rectangle(0, 0, 0, 0); }

void* Win32WindowImpl::getNativeHandle() const { return native ? native->handle() : nullptr; }

void Win32WindowImpl::setTitle(const std::string& newTitle) {
    title = newTitle;
    if (opened && native) native->setTitle(title);
}

void Win32WindowImpl::setEnabled(bool enabled) {
    if (native) native->setEnabled(enabled);
}

bool Win32WindowImpl::isEnabled() const { return native && native->isEnabled(); }

void Win32WindowImpl::invalidate() {
    if (native) native->invalidate();
}

void Win32WindowImpl::invalidateArea(const Rectangle& area) {
    if (native) native->invalidateArea(area);
}

void Win32WindowImpl::invalidateAll() {
    std::vector<std::shared_ptr<Win32WindowImpl>> open;
    {
        WindowMap& map = windowMap();
        std::lock_guard<std::mutex> lock(map.mutex);
        for (auto& [handle, weak] : map.windows) {
            if (auto window = weak.lock()) open.push_back(std::move(window));
        }
    }
    for (auto& window : open) window->invalidate();
}

void Win32WindowImpl::destroyNative() {
    if (!native) return;
    native->destroy();
    handleDestroy();
}

void Win32WindowImpl::handleDestroy() {
    opened = false;
    // Unlocked while this object is being destroyed: then no callback runs.
    if (std::shared_ptr<Win32WindowImpl> alive = self.lock()) onDestroyed();
    if (native) {
        forgetWindow(native->handle());
        native.reset();
    }
    if (getFlag(EXIT_ON_CLOSE)) toolkit().quit();
}

void Win32WindowImpl::windowProc(void* handle, const NativeMessage& message) {
    // Held for the whole message: the window cannot go away while its own message runs.
    std::shared_ptr<Win32WindowImpl> window = findWindow(handle);
    if (!window) return;
    try {
        window->handleMessage(message);
    } catch (...) {
        logCaughtFailureOnce("the window procedure");
    }
}

void Win32WindowImpl::handleMessage(const NativeMessage& message) {
    using Type = NativeMessage::Type;
    switch (message.type) {
        case Type::Destroyed:
            handleDestroy();  // gone already (its parent went, or the display): nothing to destroy
            break;
        case Type::BoundsChanged:
            if (!native) return;
            bounds = native->readBounds();
            onBoundsChanged();
            break;
        case Type::Paint:
            if (getFlag(NO_PAINT)) return;
            try {
                onPaint(message.surface);
            } catch (...) {
                // A paint that fails is skipped; the next one tries again.
                logCaughtFailureOnce("a paint");
            }
            break;
        case Type::CloseRequest:
            closeLater();
            destroyNative();  // the close button destroys at once; the deferred close finds it closed
            break;
        case Type::MouseMoved: onMouseMoved(message.x, message.y); break;
        case Type::ButtonPressed:
            onMousePressed(message.x, message.y, message.button);
            if (getFlag(NESTED) && message.button == 1 && native) native->takeFocus();
            break;
        case Type::ButtonReleased: onMouseReleased(message.x, message.y, message.button); break;
        case Type::Wheel: onMouseWheel(message.x, message.y, message.rotation); break;
    }
}

}  // namespace tarsel::glint::components
