/*
 * Fills a details browser with one component's entry instead of the category tree. Both
 * controllers hand their component to the shared initDetails, which adds the root entry, puts the
 * details under it and refreshes the lists. The component must be set before init, because setting
 * it later only stores it.
 */
#include "gui/components/browser/GwlDetailsBrowserCtrl.h"

#include "gui/components/GwlComponent.h"
#include "gui/components/browser/GwlColumnBrowser.h"
#include "tarsel/glint/Utf8.h"

namespace gwl::gui::components {

std::shared_ptr<GwlProcessorBrowserCtrl> GwlProcessorBrowserCtrl::create() {
    std::shared_ptr<GwlProcessorBrowserCtrl> made(new GwlProcessorBrowserCtrl());
    // The self link can only be set once a shared pointer owns the object, so the constructor
    // cannot do it.
    made->self = made;
    return made;
}

// The component goes before the base's fields.
GwlProcessorBrowserCtrl::~GwlProcessorBrowserCtrl() { shownComponent.reset(); }

void GwlProcessorBrowserCtrl::init(const std::shared_ptr<GwlCircuidView>& circuit,
                                   const std::shared_ptr<GwlColumnBrowser>& window) {
    initDetails(shownComponent, circuit, window);
}

std::shared_ptr<GwlConnectionBrowserCtrl> GwlConnectionBrowserCtrl::create() {
    std::shared_ptr<GwlConnectionBrowserCtrl> made(new GwlConnectionBrowserCtrl());
    made->self = made;
    return made;
}

GwlConnectionBrowserCtrl::~GwlConnectionBrowserCtrl() { shownComponent.reset(); }

void GwlConnectionBrowserCtrl::init(const std::shared_ptr<GwlCircuidView>& circuit,
                                    const std::shared_ptr<GwlColumnBrowser>& window) {
    initDetails(shownComponent, circuit, window);
}

void GwlMainBrowserCtrl::initDetails(const std::shared_ptr<GwlComponent>& component,
                                     const std::shared_ptr<GwlCircuidView>& circuit,
                                     const std::shared_ptr<GwlColumnBrowser>& window) {
    // Window and view are stored even when the next check leaves the tree untouched.
    browser = window;
    view = circuit;
    std::shared_ptr<BrowserComponent> c = columns();
    if (!c || !component) return;
    // The name as it is now: a later rename shows in the next details browser.
    const Node node = c->addNode(
        c->getRootNode(), BrowserNodeData(tarsel::glint::repairUtf8(component->getName()) + DETAILS_ENTRY_SUFFIX));
    addDetailEntries(component, node);
    // One refresh after the entry and its details are in the tree. A component named "Filter" then
    // shows as "Filter parameters".
    c->updateLists();
}

}  // namespace gwl::gui::components
