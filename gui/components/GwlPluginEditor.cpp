/*
 * Builds the editor window of a hosted plug-in and the proxy through which the plug-in reaches it.
 * Both factories construct the window first and then run initWindow on it. The window owns the
 * proxy and the proxy refers back weakly, so a plug-in that keeps the proxy does not keep the
 * window alive. Given either of the two, windowOf finds the window again.
 */
#include "gui/components/GwlPluginEditor.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components {

using namespace tarsel::glint::components;

// Forwards to the window while it lives; once it is gone, the answers are those of a window that
// has no native side.
class GwlPluginEditor::PluginWindowAccess : public gwl::processing::IPluginEditorWindow {
public:
    // The pointer stays weak because the window holds this object in pluginWindow: a strong one
    // would close a cycle, and neither would ever be freed.
    explicit PluginWindowAccess(const std::weak_ptr<GwlPluginEditor>& window) : window(window) {}

    std::uintptr_t getSystemHandle() override {
        auto w = window.lock();
        return w ? w->getSystemHandle() : 0;
    }
    bool hasNativeWindow() override {
        auto w = window.lock();
        return w && w->getWindowImpl();
    }
    tarsel::glint::Rectangle getWindowBounds() override {
        auto w = window.lock();
        return w ? w->getWindowBounds() : tarsel::glint::Rectangle();
    }
    // The toolkit answers this, not the window, so the screen size is still available after the
    // window has gone.
    tarsel::glint::Dimension getScreenSize() override { return getWindowToolkit().getScreenSize(); }
    void setLocation(double x, double y) override {
        if (auto w = window.lock()) w->setWindowLocation(tarsel::glint::Point2D(x, y));
    }
    void setSize(double width, double height) override {
        if (auto w = window.lock()) w->setWindowSize(tarsel::glint::Dimension(width, height));
    }
    bool getBooleanProperty(const std::string& key) override {
        // False is also the answer when the window is gone, so a caller can't tell that from a
        // property stored as false.
        bool value = false;
        if (auto w = window.lock()) tarsel::com::getValue(w->getClientProperty(key), value);
        return value;
    }
    void putBooleanProperty(const std::string& key, bool value) override {
        if (auto w = window.lock()) w->putClientProperty(key, tarsel::com::createObject(value));
    }
    boost::signals2::connection connectBoundsChanged(const BoundsListener& listener,
                                                     const std::weak_ptr<void>& tracked) override {
        auto w = window.lock();
        std::shared_ptr<AWindowImpl> impl = w ? w->getWindowImpl() : nullptr;
        if (!impl || !listener) return {};
        // The listener is tied to the native side that exists now. Asked before there is one, the
        // method returns an empty connection, and the caller has to connect again later.
        return impl->AWindowImpl::BoundsSender::addTrackedEventListener(
            [listener](void*, const OnBoundsChanged& event) { listener(event.bounds); }, tracked);
    }
    void invokeLater(std::function<void()> call, int delayMs, const std::weak_ptr<void>& owner) override {
        if (!call) return;
        // An owner that was never given and one that has died both lock to an empty pointer, so
        // the ownership order tells them apart. A default weak pointer is equivalent to another
        // default one: hasOwner is false and the call is queued without an owner. An expired one
        // still differs from the default: hasOwner is true, held is empty and the call is dropped.
        const bool hasOwner = owner.owner_before(std::weak_ptr<void>()) || std::weak_ptr<void>().owner_before(owner);
        std::shared_ptr<void> held = owner.lock();
        if (hasOwner && !held) return;  // its owner is gone already
        getWindowToolkit().invokeLater(std::move(call), delayMs, held);
    }

    std::weak_ptr<GwlPluginEditor> window;
};

std::shared_ptr<GwlPluginEditor> GwlPluginEditor::windowOf(
    const std::shared_ptr<gwl::processing::IEditorWindow>& window) {
    // An empty argument fails both casts and ends at the empty result.
    if (auto editor = std::dynamic_pointer_cast<GwlPluginEditor>(window)) return editor;
    if (auto access = std::dynamic_pointer_cast<PluginWindowAccess>(window)) return access->window.lock();
    return nullptr;
}

std::shared_ptr<GwlPluginEditor> GwlPluginEditor::create(const std::shared_ptr<Window>& parent, bool nativeEditor) {
    auto window = AComponent::create<GwlPluginEditor>(parent, nativeEditor);
    window->initWindow();
    return window;
}

std::shared_ptr<GwlPluginEditor> GwlPluginEditor::createForRemoteWindow(const std::shared_ptr<AWindowImpl>& impl,
                                                                        const std::shared_ptr<Window>& parent) {
    auto window = AComponent::create<GwlPluginEditor>(impl, parent);
    window->initWindow();
    return window;
}

GwlPluginEditor::GwlPluginEditor(const std::shared_ptr<Window>& parent, bool nativeEditor)
    : GwlProcessorEditor(parent), nativeEditor(nativeEditor) {}

GwlPluginEditor::GwlPluginEditor(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent)
    : GwlProcessorEditor(impl, parent), nativeEditor(true) {}

void GwlPluginEditor::postConstructor() {
    GwlProcessorEditor::postConstructor();
    // The proxy needs a shared pointer to the window, which isn't available while the constructor
    // runs, so it is made here.
    pluginWindow =
        std::make_shared<PluginWindowAccess>(std::static_pointer_cast<GwlPluginEditor>(AComponent::getPtr()));
    // With a native editor the content pane and the window implementation must both exist by now,
    // as they are used unchecked below.
    if (!nativeEditor) return;
    // The plug-in paints the window: the toolkit only acknowledges paint requests.
    getContentPane()->setOpaque(false);
    getWindowImpl()->setFlag(WindowFlags::NO_PAINT, true);
}

std::shared_ptr<gwl::processing::IPluginEditorWindow> GwlPluginEditor::getPluginWindow() { return pluginWindow; }

std::uintptr_t GwlPluginEditor::getSystemHandle() {
    // The implementation is fetched on the calling thread; only the reading of its handle is
    // passed to the toolkit, with ten seconds as the limit.
    auto impl = getWindowImpl();
    if (!impl) return 0;
    WindowToolkit& toolkit = getWindowToolkit();
    // The native window is the GUI thread's; the implementation is held by the call.
    return toolkit.invokeAndWait([impl] { return reinterpret_cast<std::uintptr_t>(impl->getNativeHandle()); },
                                 std::chrono::seconds(10));
}

}  // namespace gwl::gui::components
