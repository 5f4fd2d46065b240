// GwlMainBrowserCtrl's parameter rows with their refresh, the scene's entries and the details of
// a processor or a connection (the controller's other parts are in GwlMainBrowserCtrl.cpp).
#include <chrono>
#include <exception>
#include <iostream>
#include <set>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlParameterLabel.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/browser/GwlColumnBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/Utf8.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components {

using tarsel::com::ArbitraryPtr;

namespace sceneEntries {

/// The column browser's lock not had within 30 s while a refresh redraws it.
struct RefreshDeadlock {
    // Does not return: redrawShown names this type as what happens when the wait runs out, so its
    // redraw is not reached without the lock.
    [[noreturn]] static void fail(const char* file, int line) {
        throw tarsel::com::DeadLockException("deadlock exception", file, std::to_string(line));
    }
};

// An exception from the toolkit counts as "no": the caller then takes the queued way instead of
// touching the tree on a thread it could not identify. Letting the exception out of a noexcept
// function would end the process.
bool onGuiThread() noexcept {
    try {
        return tarsel::glint::components::getWindowToolkit().isGuiThread();
    } catch (...) {
        return false;
    }
}

/// The model object of a circuit component, through the circuit's controller map; empty when the
/// component has none. Throws what getControllerMap throws for a view of no instance.
std::shared_ptr<processing::ModelObject> modelOf(const std::shared_ptr<GwlCircuidView>& view,
                                                 const std::shared_ptr<GwlComponent>& component) {
    return getControllerMap(view).second->getModelObject(component);
}

/// A scene entry of `component`: its name now, the component observed (the row follows its name).
BrowserNodeData sceneEntry(const std::shared_ptr<GwlComponent>& component, const char* kind) {
    BrowserNodeData entry(tarsel::glint::repairUtf8(component->getName()), kind, nullptr);
    entry.object = component;
    // The id is the component's address written in decimal, so an address of 0x1000 gives "4096".
    // It tells components apart only while they live, since a later one may get the same address.
    entry.objectId = std::to_string(reinterpret_cast<std::uintptr_t>(component.get()));
    return entry;
}

using PluginNode = GwlConcreteProcessor<processorTypes::Plugin>;
using StdKnob = GwlConcreteParameter<contollerTypes::StdKnob>;
using ParameterConnection = GwlConcreteConnection<connectionTypes::Parameter>;

}  // namespace sceneEntries

// ---- parameter rows ---------------------------------------------------------------------------------

void GwlMainBrowserCtrl::makeParameterEntry(BrowserNodeData& entry, const std::string& name,
                                            const std::weak_ptr<processing::IParameter>& weakParameter) {
    entry.name = name;
    entry.kind = BrowserNodeData::PARAMETER;
    entry.hasChildren = entry.computeHasChildren();
    std::shared_ptr<processing::IParameter> parameter = weakParameter.lock();
    if (!parameter) return;  // a gone parameter: the row shows its name alone
    // Listening begins when the row is made, not when it is first drawn, so a change of value from
    // here on marks the window for a redraw.
    listenToValue(*parameter);
    // Both callbacks hold the controller and the parameter weakly. A row left in the tree keeps
    // neither alive, and a call after either has gone does nothing.
    entry.prepareCell = [weak = self,
                         weakParameter](const std::shared_ptr<tarsel::glint::components::AComponent>& cell) {
        if (auto me = weak.lock()) me->updateParameterCell(cell, weakParameter);
    };
    entry.setValue = [weak = self, weakParameter](float value) {
        if (auto me = weak.lock()) me->setParameterFromCell(value, weakParameter);
    };
}

// Completes a row's label just before it is shown. The value is appended to the text already
// there, so "Gain" with a display of "-6 dB" becomes "Gain:-6 dB". The label must come in with the
// bare name: run twice on the same text, this would append the value twice.
void GwlMainBrowserCtrl::updateParameterCell(const std::shared_ptr<tarsel::glint::components::AComponent>& cell,
                                             const std::weak_ptr<processing::IParameter>& weakParameter) const {
    std::shared_ptr<processing::IParameter> parameter = weakParameter.lock();
    auto label = std::dynamic_pointer_cast<GwlParameterLabel>(cell);
    if (!parameter || !label) return;
    label->setText(label->getText() + ":" + tarsel::glint::repairUtf8(parameter->getDisplay()));
    label->setValue(static_cast<double>(parameter->getValue()));
}

// Takes a value the user set in a row's cell. The window is needed as well as the parameter: with
// the window gone the value is not passed on, even if the parameter still lives.
void GwlMainBrowserCtrl::setParameterFromCell(float value,
                                              const std::weak_ptr<processing::IParameter>& weakParameter) const {
    std::shared_ptr<GwlColumnBrowser> window = browser.lock();
    std::shared_ptr<processing::IParameter> parameter = weakParameter.lock();
    if (!window || !parameter) return;
    // A value the parameter refuses leaves it as it was: the message shows what it holds.
    parameter->setValue(value);
    // The display is read back after setValue, not built from the value passed in.
    window->showMessage(tarsel::glint::repairUtf8(parameter->getName()) + ": " +
                        tarsel::glint::repairUtf8(parameter->getDisplay()));
}

// Needs no controller, as the listener calls it with nothing but the mark's handle. It does no
// drawing on the thread that changed the value; that is left to refreshValues, which the mark
// calls.
void GwlMainBrowserCtrl::onParameterValueChanged(const tarsel::glint::RefreshMark::Handle& refresh) noexcept {
    refresh.request();
}

// Ties a parameter's changes to the window's redraw. The mark is made with the first parameter
// that can report changes, so a tree without any has no mark. It must exist before the listener
// below, which captures its handle.
void GwlMainBrowserCtrl::listenToValue(processing::IParameter& parameter) {
    com::events::ValueChangedSender<float>* sender = parameter.getValueChangedSender();
    // A parameter without a sender still gets its row, but its changes do not ask for a redraw.
    if (!sender) return;
    if (!refreshMark) {
        refreshMark =
            std::make_unique<tarsel::glint::RefreshMark>(std::chrono::milliseconds(REFRESH_PERIOD_MS), [weak = self] {
                if (auto me = weak.lock()) me->refreshValues();
            });
        watchWindowClose();
    }
    // One listener per parameter is enough: every one of them only marks the same window. A
    // listener whose parameter went makes room for a new parameter at the same address.
    com::events::ScopedValueChangedConnection& held = valueListeners[&parameter];
    // The lookup above creates an empty connection for a parameter met for the first time. One
    // listed twice, say as a knob of the scene and again among a processor's details, finds its
    // connection alive the second time and stops here.
    if (held.connected()) return;
    // The host's audio thread may run this listener: it holds only the mark's handle.
    held = sender->addValueChangedListener(
        [refresh = refreshMark->handle()](void*, const float&) { onParameterValueChanged(refresh); });
}

// Ends the parameter listeners when the window closes, even if the controller lives on. A second
// call changes nothing while the close listener is connected.
void GwlMainBrowserCtrl::watchWindowClose() {
    std::shared_ptr<GwlColumnBrowser> window = browser.lock();
    if (!window || windowCloseListener.connected()) return;
    std::weak_ptr<GwlMainBrowserCtrl> weak = self;
    windowCloseListener = window->addOnCloseListener(
        [weak](void*, const tarsel::glint::components::OnCloseEvent&) {
            if (auto me = weak.lock()) me->endParameterListeners();
        },
        weak);
}

// Drops the connections but keeps refreshMark, so a parameter listed later would be connected to
// the same mark again.
void GwlMainBrowserCtrl::endParameterListeners() { valueListeners.clear(); }

// Counts live connections, not map entries: an entry whose parameter has gone stays in the map
// until its address is used again or the map is cleared. Three entries with one gone count as 2.
std::size_t GwlMainBrowserCtrl::getParameterListenerCount() const {
    std::size_t count = 0;
    for (const auto& [parameter, connection] : valueListeners)
        if (connection.connected()) ++count;
    return count;
}

void GwlMainBrowserCtrl::refreshValues() {
    std::shared_ptr<GwlColumnBrowser> window = browser.lock();
    if (!window) return;
    try {
        // valueRedraws grows only for a redraw that took place; a closed or hidden window leaves
        // it as it was.
        if (RefreshBrowser::redrawShown(window)) ++valueRedraws;
    } catch (const std::exception& e) {
        // The timer must not see it: the redraw stays due for the next tick.
        std::cerr << "browser: the parameter values were not redrawn: " << e.what() << std::endl;
        if (refreshMark) refreshMark->request();
    }
}

// Answers true in both cases, window gone or not drawn; redrawShown's own answer is not passed on.
bool RefreshBrowser::operator()(const std::weak_ptr<GwlColumnBrowser>& browser) const {
    std::shared_ptr<GwlColumnBrowser> window = browser.lock();
    if (window) redrawShown(window);
    return true;
}

// True means the columns were redrawn. False means there was nothing to draw on, which is no
// error; a lock not had in time is reported by an exception instead.
bool RefreshBrowser::redrawShown(const std::shared_ptr<GwlColumnBrowser>& window) {
    std::shared_ptr<BrowserComponent> columns = window->getBrowserComponent();
    if (!columns) return false;
    // Not shown: nothing to draw, and the next change queues it again.
    if (!columns->getFirstContainer<tarsel::glint::components::Window>() || !window->isWindowOpen()) return false;
    // Taken after the checks above, so a window that is not shown costs no waiting. The lock is
    // held through the redraw until the function returns.
    TARSEL_TIMED_LOCK(lock, columns->getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                      sceneEntries::RefreshDeadlock{});
    columns->redraw();
    return true;
}

// ---- the scene --------------------------------------------------------------------------------------

ArbitraryPtr GwlMainBrowserCtrl::fillScene(Node /*node*/) {
    if (sceneFilled) return nullptr;
    // Must be set before the loop below: makeSceneEntry refuses components until it is true, and
    // the scene would stay empty. It also makes a second selection of the scene return at once.
    sceneFilled = true;
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !c) return nullptr;
    GwlCircuidView::ComponentList shown;
    circuit->getComponentsInZRange(shown, 3.0f, 5.0f);
    // Every entry first, the columns once.
    for (const auto& component : shown)
        if (auto circuitComponent = std::dynamic_pointer_cast<GwlComponent>(component))
            makeSceneEntry(circuitComponent, 0);
    c->updateLists();
    return nullptr;
}

void GwlMainBrowserCtrl::addSceneEntry(const std::shared_ptr<GwlComponent>& component, int update) {
    // The lists are brought up to date only if an entry was made, so a component the scene does
    // not list causes no work in the columns.
    if (!makeSceneEntry(component, update)) return;
    if (std::shared_ptr<BrowserComponent> c = columns()) c->updateLists();
}

GwlMainBrowserCtrl::SceneEntryMaker GwlMainBrowserCtrl::findSceneEntryMaker(
    const std::shared_ptr<GwlComponent>& component) {
    using namespace sceneEntries;
    // The first match wins, so the order counts: a component that is both a plug-in node and a
    // processor node gets the plug-in maker, which leaves its parameters unread. No match gives
    // null, and the component is not listed.
    GwlComponent* shown = component.get();
    if (dynamic_cast<PluginNode*>(shown)) return &GwlMainBrowserCtrl::addPluginNodeEntry;
    if (dynamic_cast<GwlProcessorNode*>(shown)) return &GwlMainBrowserCtrl::addProcessorNodeEntry;
    if (dynamic_cast<StdKnob*>(shown)) return &GwlMainBrowserCtrl::addKnobEntry;
    if (dynamic_cast<ParameterConnection*>(shown)) return &GwlMainBrowserCtrl::addParameterConnectionEntry;
    return nullptr;
}

bool GwlMainBrowserCtrl::makeSceneEntry(const std::shared_ptr<GwlComponent>& component, int update) {
    // Components added before the scene is first filled are turned away here; fillScene asks the
    // circuit for its components later.
    if (!sceneFilled || !component) return false;
    const SceneEntryMaker maker = findSceneEntryMaker(component);
    if (!maker) return false;
    const Node node = (this->*maker)(component, update);
    if (node == NO_ENTRY) return false;
    std::weak_ptr<GwlMainBrowserCtrl> weak = self;
    // The listener carries the node, so the entry can be taken out without searching the tree for
    // the component. It is tied to the controller's lifetime and is added only once a node exists.
    component->removingEvents().addTrackedEventListener(
        [weak, node](void*, const OnRemoving&) {
            if (auto me = weak.lock()) me->onComponentRemoving(node);
        },
        weak);
    return true;
}

GwlMainBrowserCtrl::Node GwlMainBrowserCtrl::addPluginNodeEntry(const std::shared_ptr<GwlComponent>& component,
                                                                int /*update*/) {
    std::shared_ptr<BrowserComponent> c = columns();
    if (view.expired() || !c || !std::dynamic_pointer_cast<sceneEntries::PluginNode>(component)) return NO_ENTRY;
    // The node is made empty first because the action set below must carry its number;
    // setNodeValue then gives it the finished entry.
    const Node node = c->addNode(pluginsNode);
    BrowserNodeData entry = sceneEntries::sceneEntry(component, BrowserNodeData::FOLDER);
    // A plug-in's parameters are read when its entry is first selected: listing it loads nothing.
    entry.action = bound([weakComponent = std::weak_ptr<GwlComponent>(component), node](GwlMainBrowserCtrl& me) {
        return me.fillPluginNodeEntry(weakComponent, node);
    });
    c->setNodeValue(node, entry);
    return node;
}

GwlMainBrowserCtrl::Node GwlMainBrowserCtrl::addProcessorNodeEntry(const std::shared_ptr<GwlComponent>& component,
                                                                   int /*update*/) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !c || !std::dynamic_pointer_cast<GwlProcessorNode>(component)) return NO_ENTRY;
    // Unlike a plug-in's entry, this one gets its details at once. They can change later, hence
    // the listener below, which rebuilds them.
    const Node node = c->addNode(pluginsNode, sceneEntries::sceneEntry(component, BrowserNodeData::FOLDER));
    addDetailEntries(component, node);
    std::shared_ptr<processing::IViewModelMap> map = processing::getViewModelMapOfView(circuit);
    auto processor = map ? std::dynamic_pointer_cast<processing::IProcessor>(map->getModelObject(component)) : nullptr;
    // Without a view model map, or with a model that is no processor, the entry stays in the tree
    // but does not follow changes of inputs and outputs.
    if (processor) {
        std::weak_ptr<GwlMainBrowserCtrl> weak = self;
        processor->connectIOChangedListener(
            [weak, node](void*, const processing::IProcessor::IOChangedEvent& event) {
                // A shared pointer of its own, so that the queued call below still has the
                // processor after the event object has gone.
                std::shared_ptr<processing::IProcessor> changed = event.processor;
                if (sceneEntries::onGuiThread()) {
                    if (auto me = weak.lock()) me->onProcessorIOChanged(changed, node);
                    return;
                }
                // The tree is the GUI thread's: the change is handed to it.
                tarsel::glint::components::getWindowToolkit().invokeLater(
                    [weak, changed, node] {
                        // The controller is looked up when the queued call runs, not when it is
                        // queued: if it went in between, the call does nothing.
                        if (auto me = weak.lock()) me->onProcessorIOChanged(changed, node);
                    },
                    0);
            },
            weak);
    }
    return node;
}

GwlMainBrowserCtrl::Node GwlMainBrowserCtrl::addKnobEntry(const std::shared_ptr<GwlComponent>& component,
                                                          int /*update*/) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !c || !std::dynamic_pointer_cast<sceneEntries::StdKnob>(component)) return NO_ENTRY;
    // The row shows the knob's parameter, not the knob, so a knob whose model is no parameter gets
    // no entry.
    auto parameter = std::dynamic_pointer_cast<processing::IParameter>(sceneEntries::modelOf(circuit, component));
    if (!parameter) return NO_ENTRY;
    BrowserNodeData entry;
    makeParameterEntry(entry, tarsel::glint::repairUtf8(parameter->getName()), parameter);
    // makeParameterEntry knows only the parameter, so the knob is attached here. The row keeps the
    // parameter's name, where sceneEntry would have used the component's.
    entry.object = component;
    entry.objectId = std::to_string(reinterpret_cast<std::uintptr_t>(component.get()));
    return c->addNode(parameterNode, entry);
}

GwlMainBrowserCtrl::Node GwlMainBrowserCtrl::addParameterConnectionEntry(const std::shared_ptr<GwlComponent>& component,
                                                                         int update) {
    // 1 is what onViewEvent passes for a changed component, 0 for an added one.
    if (update == 1) return updateParameterConnectionEntry(component, update);
    std::shared_ptr<BrowserComponent> c = columns();
    if (view.expired() || !c || !std::dynamic_pointer_cast<sceneEntries::ParameterConnection>(component))
        return NO_ENTRY;
    const Node node =
        c->addNode(parameterConnectionsNode, sceneEntries::sceneEntry(component, BrowserNodeData::FOLDER));
    addDetailEntries(component, node);
    // Remembered by address so that a later change can find the node to replace.
    // onComponentRemoving takes the record out again.
    parameterConnectionEntries[component.get()] = node;
    return node;
}

GwlMainBrowserCtrl::Node GwlMainBrowserCtrl::updateParameterConnectionEntry(
    const std::shared_ptr<GwlComponent>& component, int /*update*/) {
    std::shared_ptr<BrowserComponent> c = columns();
    const auto found = parameterConnectionEntries.find(component.get());
    // A change to a connection that has no entry adds none.
    if (found == parameterConnectionEntries.end() || found->second == NO_ENTRY || !c) return NO_ENTRY;
    c->removeNode(found->second);
    parameterConnectionEntries.erase(found);
    // The entry is built anew, not edited, so its name and details are read afresh and its node
    // may differ from the old one. Passing 0 matters: with 1 the call would come straight back
    // here.
    return addParameterConnectionEntry(component, 0);
}

ArbitraryPtr GwlMainBrowserCtrl::fillPluginNodeEntry(const std::weak_ptr<GwlComponent>& weakComponent, Node node) {
    std::shared_ptr<BrowserComponent> c = columns();
    std::shared_ptr<GwlComponent> component = weakComponent.lock();
    // Children mean the details were already read, so selecting the entry again does not double
    // them. A plug-in that yielded no rows is asked again at the next selection.
    if (!c || !component || c->getNumChildren(node) > 0) return nullptr;
    addDetailEntries(component, node);
    c->updateLists();
    return nullptr;
}

void GwlMainBrowserCtrl::addDetailEntries(const std::shared_ptr<GwlComponent>& component, Node node) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !component || !c) return;
    // Shared by plug-ins, processors and parameter connections. It adds rows without refreshing
    // the lists, so the callers can do that once after all of them.
    std::shared_ptr<processing::ModelObject> model = sceneEntries::modelOf(circuit, component);
    if (!model) return;
    std::set<std::string> groups;  // visited in ascending byte order
    model->getParameterGroups(groups);
    const std::weak_ptr<GwlComponent> weakComponent = component;
    for (const std::string& group : groups) {
        // The group "." stands for the entry itself. With the groups "." and "Filter", the
        // parameters of "." go directly under the node, while those of "Filter" go into a folder
        // of that name.
        const Node parent =
            group == "."
                ? node
                : c->addNode(node, BrowserNodeData(tarsel::glint::repairUtf8(group), BrowserNodeData::FOLDER, nullptr));
        processing::ModelObject::ParameterList parameters;
        model->getParameters(group, parameters);
        for (const auto& parameter : parameters) {
            if (!parameter) continue;
            BrowserNodeData entry;
            makeParameterEntry(entry, tarsel::glint::repairUtf8(parameter->getName()), parameter);
            // Selecting the row hands the component and the parameter to addParameterKnob. Both
            // are held weakly, so an entry in the tree does not keep a removed component alive.
            entry.action =
                bound([weakComponent, weakParameter = std::weak_ptr<processing::IParameter>(parameter)](
                          GwlMainBrowserCtrl& me) { return me.addParameterKnob(weakComponent, weakParameter); });
            c->addNode(parent, entry);
        }
    }
    // Comes last, so the presets folder is added after the parameter groups.
    addProgramEntries(component, node);
}

void GwlMainBrowserCtrl::addProgramEntries(const std::shared_ptr<GwlComponent>& component, Node node) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !component || !c) return;
    auto processor = std::dynamic_pointer_cast<processing::IProcessor>(sceneEntries::modelOf(circuit, component));
    if (!processor) return;
    const std::int32_t count = processor->getNumPrograms();
    // Checked before the folder is made, so a processor without programs shows no empty "presets"
    // entry.
    if (count <= 0) return;
    const Node presets = c->addNode(node, BrowserNodeData("presets", BrowserNodeData::FOLDER, nullptr));
    for (std::int32_t i = 0; i < count; ++i) {
        BrowserNodeData entry;
        // Programs are numbered from 0: a count of 3 gives the entries 0, 1 and 2, and the number
        // is stored with the name.
        makeProgramEntry(entry, processor->getProgramName(i), processor, i);
        c->addNode(presets, entry);
    }
}

void GwlMainBrowserCtrl::onViewEvent(const GwlCircuidViewEvent& event) {
    // Other kinds of event are passed over. Removal does not come this way: the listener set in
    // makeSceneEntry handles it.
    if (event.kind == GwlCircuidViewEvent::Added)
        addSceneEntry(event.component, 0);
    else if (event.kind == GwlCircuidViewEvent::Changed)
        addSceneEntry(event.component, 1);
}

void GwlMainBrowserCtrl::onComponentRemoving(Node node) {
    std::shared_ptr<BrowserComponent> c = columns();
    if (!c) return;
    // The record is searched by node because the component is not passed in. Left behind, it would
    // let a later change at the same address try to remove a node that has already gone. For
    // entries of other kinds nothing matches.
    std::erase_if(parameterConnectionEntries, [node](const auto& entry) { return entry.second == node; });
    c->removeNode(node);  // nothing for the root
    c->updateLists();
}

// Replaces the rows under a processor's entry and keeps the entry itself, so its node stays valid
// for the next change. It alters the tree, so it must run on the GUI thread; the listener in
// addProcessorNodeEntry sees to that.
void GwlMainBrowserCtrl::onProcessorIOChanged(const std::shared_ptr<processing::IProcessor>& model, Node node) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !c || !model) return;
    std::shared_ptr<processing::IViewModelMap> map = processing::getViewModelMapOfView(circuit);
    if (!map) return;
    auto component = std::dynamic_pointer_cast<GwlComponent>(map->getViewObject(model));
    // With no component found for the model, the old rows stay as they are.
    if (!component) return;
    std::vector<Node> children;
    // The children are gathered into a list of their own first, so the removals do not disturb the
    // walk over them.
    c->getChildren(node, children);
    for (Node child : children) c->removeNode(child);
    // Parameters that survived the change keep their listeners, as listenToValue finds them still
    // connected; new ones are connected here.
    addDetailEntries(component, node);
    c->updateLists();
}

}  // namespace gwl::gui::components
