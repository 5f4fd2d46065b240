/*
 * Opens and closes the windows that belong to a circuit view: the scene browser, the details
 * windows and the plug-in editors. Opening one demands the GUI thread, places the window under the
 * view's own window, registers it with the view's controller and attaches triggers that close it
 * when the view is deactivated or its component removed. Listeners, delayed tasks and the node's
 * property hold windows weakly, so none of them keeps a window alive. The last scene browser
 * selection is shared between threads and is touched under its mutex.
 */
#include "gui/ControllerWindows.h"

#include <mutex>
#include <utility>

#include "gui/ControllerMap.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlPluginEditor.h"
#include "gui/components/GwlPluginEditorCtrl.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/browser/GwlDetailsBrowserCtrl.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "processing/IModelController.h"
#include "processing/IPluginAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelObject.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui {

namespace controllerWindows {

using components::GwlCircuidView;
using components::GwlCircuidViewEvent;
using components::GwlColumnBrowser;
using components::GwlMainBrowser;
using components::GwlPluginEditor;
using tarsel::glint::components::Window;

namespace {

/// The selection of the scene browser that closed last; scripts read it from their own threads.
struct SceneSelection {
    std::mutex mutex;
    std::string text;  // guarded by mutex
};

// Built on the first call, which C++ makes safe when several threads arrive at once. The setter
// and the getter below both go through this one object.
SceneSelection& sceneSelection() {
    static SceneSelection selection;
    return selection;
}

using EditorRef = std::weak_ptr<GwlPluginEditor>;

/// Validates, packs, centres on the parent window and opens.
void packAndOpen(const std::shared_ptr<Window>& window) {
    window->validate();
    window->pack();
    // Centring depends on the window's size, so it has to follow pack.
    window->setLocationRelativeTo(nullptr);
    window->open();
}

/// The details window of a component, controlled by a details controller of class Ctrl.
template <class W, class Ctrl>
std::shared_ptr<W> openDetailsWindow(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& component) {
    // Tested before the null check, so a call from another thread throws even when the view or the
    // component is empty.
    requireGuiThread();
    if (!view || !component) return nullptr;
    std::shared_ptr<W> window = W::create(parentWindowOf(view));
    packAndOpen(window);
    GwlControl::instance(view)->registerWindow(window, "");
    attachCloseTriggers(window, view, component);
    window->setTitle(component->getName() + DETAILS_SUFFIX);
    std::shared_ptr<Ctrl> controller = Ctrl::create();
    // The controller gets its component before the window gets the controller, and init runs last,
    // so it finds both in place.
    controller->setComponent(component);
    window->setController(controller);
    window->init(view);
    return window;
}

}  // namespace

// A toolkit that throws counts as being on the wrong thread, so callers meet the same
// IllegalStateException in both cases.
void requireGuiThread() {
    bool onGui = false;
    try {
        onGui = tarsel::glint::components::getWindowToolkit().isGuiThread();
    } catch (...) {
        onGui = false;  // the toolkit has ended: no window can be made anywhere
    }
    if (!onGui) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, NOT_ON_GUI_THREAD_TEXT);
}

std::shared_ptr<Window> parentWindowOf(const IGwlControl::ViewPtr& view) {
    // A window has no parent in the component tree, so the outermost is the first one met.
    return view ? view->getRoot<Window>() : nullptr;
}

// Judges by where the window is heading, not only by its present state. Right after open(), while
// opening is still pending, this is already true; while a close is pending it is false although
// the window is still open. A pending open is tested first and wins over a pending close.
bool isShowing(const std::shared_ptr<Window>& window) {
    if (!window) return false;
    const std::shared_ptr<tarsel::glint::components::AWindowImpl> impl = window->getWindowImpl();
    if (!impl) return false;
    if (impl->isOpenPending()) return true;
    return window->isWindowOpen() && !impl->isClosePending();
}

// The component is optional: the scene browser passes none and so closes only with its view. The
// lambdas capture a weak pointer, because a strong one would let the view or the component keep a
// closed window alive. The window is also the tracked object, which ties the connections to its
// life.
void attachCloseTriggers(const std::shared_ptr<Window>& window, const IGwlControl::ViewPtr& view,
                         const IGwlControl::ComponentPtr& component) {
    if (!window || !view) return;
    const std::weak_ptr<Window> weak = window;
    if (component) {
        component->removingEvents().addTrackedEventListener(
            [weak](void*, const components::OnRemoving&) {
                if (auto alive = weak.lock()) alive->close();
            },
            weak);
    }
    view->viewEvents().addTrackedEventListener(
        [weak](void*, const GwlCircuidViewEvent& event) {
            if (event.kind != GwlCircuidViewEvent::Deactivated) return;
            if (auto alive = weak.lock()) alive->close();
        },
        weak);
}

// Keeps a window that outlives its view informed of the view that takes over. When view A is
// deactivated, a task is posted; it finds view B in the editor window, calls follow with B and
// then subscribes to B in the same way. If the task finds no other circuit view, the chain ends
// there.
void followReplacingView(const std::shared_ptr<Window>& window, const IGwlControl::ViewPtr& view,
                         const std::function<void(const IGwlControl::ViewPtr&)>& follow) {
    if (!window || !view || !follow) return;
    const std::weak_ptr<Window> weak = window;
    // Taken now, while the view still sits in its window; by the time the posted task runs, the
    // old view may have been removed and could no longer lead there.
    const std::weak_ptr<Window> editorWindow = parentWindowOf(view);
    const std::weak_ptr<GwlCircuidView> replaced = view;
    view->viewEvents().addTrackedEventListener(
        [weak, editorWindow, replaced, follow](void*, const GwlCircuidViewEvent& event) {
            if (event.kind != GwlCircuidViewEvent::Deactivated) return;
            // The next view is put in after the old one said goodbye: it is looked for later.
            tarsel::glint::components::getWindowToolkit().invokeLater(
                [weak, editorWindow, replaced, follow] {
                    // Either window may have gone between the event and this task, so both are
                    // locked again.
                    std::shared_ptr<Window> alive = weak.lock();
                    std::shared_ptr<Window> editor = editorWindow.lock();
                    if (!alive || !editor) return;
                    for (const auto& child : editor->getContentPane()->getComponents()) {
                        auto shown = std::dynamic_pointer_cast<GwlCircuidView>(child.lock());
                        // The old view may still be among the children and must not be taken for
                        // its successor. If it has been destroyed, lock() gives null, which equals
                        // no live view, so nothing is skipped wrongly.
                        if (!shown || shown == replaced.lock()) continue;
                        follow(shown);
                        // Subscribes after follow has returned, so an exception from follow ends
                        // the chain.
                        followReplacingView(alive, shown, follow);
                        return;
                    }
                },
                0, nullptr);
        },
        weak);
}

std::shared_ptr<GwlMainBrowser> openSceneBrowserWindow(const IGwlControl::ViewPtr& view,
                                                       const IGwlControl::ComponentPtr& /*component*/) {
    requireGuiThread();
    if (!view) return nullptr;
    std::shared_ptr<GwlMainBrowser> window = GwlMainBrowser::create(parentWindowOf(view));
    // Attached before the window opens, so a deactivation from here on reaches it.
    attachCloseTriggers(window, view, nullptr);
    GwlControl::instance(view)->registerWindow(window, EXTRA_WINDOW_KEY);
    window->validate();
    window->pack();
    std::shared_ptr<components::GwlMainBrowserCtrl> controller = components::GwlMainBrowserCtrl::create();
    // Host information is optional: without a model controller the browser still opens, just
    // without it.
    if (std::shared_ptr<processing::IModelController> model = processing::getModelControllerOfView(view))
        controller->setHostInfo(model->getHostInfo());
    window->setController(controller);
    window->setTitle(SCENE_BROWSER_TITLE);
    // The fixed size replaces the one pack worked out, so it is set after pack and before
    // centring.
    window->setWindowSize(tarsel::glint::Dimension(SCENE_BROWSER_WIDTH, SCENE_BROWSER_HEIGHT));
    window->setLocationRelativeTo(nullptr);
    window->open();
    window->init(view);
    return window;
}

std::shared_ptr<components::GwlProcessorBrowser> openProcessorDetailsWindow(const IGwlControl::ViewPtr& view,
                                                                            const IGwlControl::NodePtr& node) {
    return openDetailsWindow<components::GwlProcessorBrowser, components::GwlProcessorBrowserCtrl>(view, node);
}

std::shared_ptr<components::GwlConnectionBrowser> openConnectionDetailsWindow(
    const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& connection) {
    return openDetailsWindow<components::GwlConnectionBrowser, components::GwlConnectionBrowserCtrl>(view, connection);
}

// Only makes and titles the window; registering, triggers and opening are left to the caller. Node
// and adapter are used unchecked and must not be null, which toggleEditor ensures.
std::shared_ptr<GwlPluginEditor> createPluginEditorWindow(const IGwlControl::ViewPtr& view,
                                                          const IGwlControl::NodePtr& node,
                                                          const std::shared_ptr<processing::IPluginAdapter>& adapter) {
    const std::shared_ptr<Window> parent = parentWindowOf(view);
    std::shared_ptr<GwlPluginEditor> window;
    // A plug-in in the bridge shows its editor in the bridge's window; this one stands over it.
    if (auto remote = std::dynamic_pointer_cast<tarsel::glint::components::AWindowImpl>(adapter->getRemoteWindow()))
        window = GwlPluginEditor::createForRemoteWindow(remote, parent);
    else
        window = GwlPluginEditor::create(parent, !adapter->isScript());
    window->setTitle(node->getName() + EDITOR_SUFFIX);
    return window;
}

std::shared_ptr<GwlPluginEditor> openEditorOf(const IGwlControl::NodePtr& node) {
    if (!node) return nullptr;
    // A node without the property, or with a value of another type, makes the cast yield null and
    // counts as having no editor.
    const auto* held = dynamic_cast<const tarsel::com::ConcreteType<EditorRef>*>(
        node->getClientProperty(PLUGIN_EDITOR_PROPERTY).get());
    if (!held) return nullptr;
    std::shared_ptr<GwlPluginEditor> window = held->value.lock();
    // A window the user (or a trigger) closed is no open editor: the next toggle opens one.
    return isShowing(window) ? window : nullptr;
}

// The first call on a node opens its editor, the second closes it and the third opens a new one.
// An unregistered view throws from getControllerMap before anything is changed, while a node whose
// model object is no plug-in, or a plug-in without an editor, is ignored silently.
void toggleEditor(const IGwlControl::ViewPtr& view, const IGwlControl::NodePtr& node) {
    requireGuiThread();
    if (!view || !node) return;
    const ControllerMap map = getControllerMap(view);
    const auto adapter = std::dynamic_pointer_cast<processing::IPluginAdapter>(map.second->getModelObject(node));
    if (!adapter || !adapter->hasEditor()) return;
    if (std::shared_ptr<GwlPluginEditor> open = openEditorOf(node)) {
        // Cleared before close(), so code that runs during the closing already finds no open
        // editor on this node.
        node->putClientProperty(PLUGIN_EDITOR_PROPERTY, tarsel::com::createObject(EditorRef()));
        open->close();
        return;
    }
    std::shared_ptr<GwlPluginEditor> window = createPluginEditorWindow(view, node, adapter);
    GwlControl::instance(view)->registerWindow(window, "");
    node->putClientProperty(PLUGIN_EDITOR_PROPERTY, tarsel::com::createObject(EditorRef(window)));
    // These triggers close the window without clearing the node's property; openEditorOf copes
    // with that by asking isShowing.
    attachCloseTriggers(window, view, node);
    std::shared_ptr<components::GwlPluginEditorCtrl> controller = components::GwlPluginEditorCtrl::create();
    controller->setPlugin(adapter);
    window->setController(controller);
    window->setLocationRelativeTo(nullptr);
    window->open();
}

// Adds memory to the plain scene browser: closing it stores the selected path, and the given path
// is selected shortly after opening.
std::shared_ptr<GwlMainBrowser> openRememberingSceneBrowser(const IGwlControl::ViewPtr& view, const std::string& path) {
    std::shared_ptr<GwlMainBrowser> window = openSceneBrowserWindow(view, nullptr);
    if (!window) return nullptr;
    const std::weak_ptr<GwlMainBrowser> weak = window;
    window->addOnCloseListener(
        [weak](void*, const tarsel::glint::components::OnCloseEvent&) {
            std::shared_ptr<GwlMainBrowser> closing = weak.lock();
            if (!closing) return;
            // Written with the same '/' separator that restoreBrowserPath reads, so a stored
            // selection can be passed back as the path.
            if (auto columns = closing->getBrowserComponent())
                setLastSceneBrowserSelection(columns->getSelectionPathString('/'));
        },
        weak);
    // The path is captured by copy because the caller's string may be gone when the delay ends,
    // and the browser weakly because the user may have closed it by then.
    tarsel::glint::components::getWindowToolkit().invokeLater(
        [weakBrowser = std::weak_ptr<GwlColumnBrowser>(window), path] { restoreBrowserPath(weakBrowser, path); },
        SELECT_PATH_DELAY_MS);
    return window;
}

void restoreBrowserPath(const std::weak_ptr<GwlColumnBrowser>& browser, const std::string& path) {
    std::shared_ptr<GwlColumnBrowser> window = browser.lock();
    if (!window) return;
    if (auto columns = window->getBrowserComponent()) columns->selectPath(path, '/');
}

void setLastSceneBrowserSelection(const std::string& text) {
    SceneSelection& selection = sceneSelection();
    std::lock_guard<std::mutex> guard(selection.mutex);
    selection.text = text;
}

}  // namespace controllerWindows

// Returns a copy made while the lock is held, so the caller can use it on its own thread without
// the mutex. The text is empty until a remembering browser has closed or the setter has been
// called.
std::string lastSceneBrowserSelection() {
    controllerWindows::SceneSelection& selection = controllerWindows::sceneSelection();
    std::lock_guard<std::mutex> guard(selection.mutex);
    return selection.text;
}

}  // namespace gwl::gui
