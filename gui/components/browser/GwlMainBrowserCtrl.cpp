/*
 * Fills a column browser with a tree whose entries carry their own work as closures, and runs
 * those closures when an entry is selected or the add button is pressed. `init` stores window and
 * view weakly and builds the fixed categories; folder closures then read their children on
 * selection, while leaf closures end in `addMade`, `addPlugin` or `addParameterKnob`, which hand
 * the new component to the circuit's control. The `hasChildren` flag of an entry decides which way
 * it goes: set, its action runs on selection; clear, it waits for the button. Window, view and
 * controller are locked anew at each use, so an entry may outlive them. `create` has to make the
 * object, because the closures reach it through `self`.
 */
#include "gui/components/browser/GwlMainBrowserCtrl.h"

#include <exception>
#include <iostream>
#include <list>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "com/FolderInfo.h"
#include "com/PluginCollection.h"
#include "gui/ProcessorDescriptions.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/ShellPluginSelection.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/Utf8.h"

namespace gwl::gui::components {

using tarsel::com::ArbitraryPtr;
using PluginInfo = ::processing::PluginInfo;

namespace {

/// The text of an exception for the one log line of a failure nobody asked to see.
std::string failureText(const std::exception_ptr& failure) {
    // An exception_ptr gives no access to its object, so it is thrown again to be sorted by type.
    // It must not be null; the callers pass `std::current_exception()` from inside a catch block.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // Returned as a string, so the text is copied before the exception object can go.
        return e.what();
    } catch (...) {
        return "unkown error.";
    }
}

/// Runs what the user asked for: a failure shows its text in the "Error:" box and leaves the
/// browser usable; what is no standard exception is written once to standard error.
template <class Step>
void runAsked(const std::string& what, const Step& step) {
    // The result of the step is dropped and its exceptions end here, so a failing action does not
    // travel on into the event dispatch that called the handler.
    try {
        step();
    } catch (const std::exception& e) {
        showErrorMessage(e.what());
    } catch (...) {
        std::cerr << "browser: " << what << " failed: unkown error." << std::endl;
    }
}

}  // namespace

std::shared_ptr<GwlMainBrowserCtrl> GwlMainBrowserCtrl::create() {
    // The constructor is protected, which `std::make_shared` cannot reach; a static member can
    // call it with `new`.
    std::shared_ptr<GwlMainBrowserCtrl> made(new GwlMainBrowserCtrl());
    // Without this line `weak.lock()` in `bound` would yield null and the tree's entries would
    // silently do nothing. It is weak because an object owning itself would not be destroyed.
    made->self = made;
    return made;
}

GwlMainBrowserCtrl::~GwlMainBrowserCtrl() {
    // The poll ends with the controller; its listener has lapsed already.
    if (remoteChannelTimer) remoteChannelTimer->stop();
}

// ---- wiring ----------------------------------------------------------------------------------------

void GwlMainBrowserCtrl::connect(const std::shared_ptr<GwlColumnBrowser>& window) {
    auto main = std::dynamic_pointer_cast<GwlMainBrowser>(window);
    if (!main) return;
    std::weak_ptr<GwlMainBrowserCtrl> weak = self;
    if (std::shared_ptr<tarsel::glint::components::Button> add = main->getAddButton()) {
        // The lambda locks the pointer itself, which also keeps the controller alive until the
        // handler returns, even if the handler makes the last other owner let go.
        add->actionEvents().addTrackedEventListener(
            [weak](void*, const tarsel::glint::components::events::ActionEvent&) {
                if (auto me = weak.lock()) me->onAddPressed();
            },
            weak);
    }
    // Held weakly because the listener is stored at the window's own column browser, where a
    // strong pointer could keep the window alive.
    std::weak_ptr<GwlColumnBrowser> weakWindow = window;
    main->getBrowserComponent()->selectionPathEvents().addTrackedEventListener(
        [weakWindow](void*, const BrowserComponent::SelectionPathChanged&) { onSelectionChanged(weakWindow); }, weak);
}

void GwlMainBrowserCtrl::init(const std::shared_ptr<GwlCircuidView>& circuit,
                              const std::shared_ptr<GwlColumnBrowser>& window) {
    // Both members must be set before `buildTree`: `fillInternal` and `fillParameters` find the
    // columns through `columns()` and the circuit through `view`, not through arguments. Set
    // later, "Internal" and "Add Parameter" would stay empty.
    browser = window;
    view = circuit;
    // Without a circuit the tree is still built, but it lists no host parameters, and the add
    // button does nothing.
    if (circuit) {
        std::weak_ptr<GwlMainBrowserCtrl> weak = self;
        circuit->viewEvents().addTrackedEventListener(
            [weak](void*, const GwlCircuidViewEvent& event) {
                if (auto me = weak.lock()) me->onViewEvent(event);
            },
            weak);
    }
    buildTree(circuit, window);
    // `buildTree` changes the tree without refreshing the columns, so that is done once here at
    // the end.
    if (auto c = columns()) c->updateLists();
}

std::shared_ptr<BrowserComponent> GwlMainBrowserCtrl::columns() const {
    std::shared_ptr<GwlColumnBrowser> window = browser.lock();
    return window ? window->getBrowserComponent() : nullptr;
}

void GwlMainBrowserCtrl::showMessage(const std::string& text) const {
    if (std::shared_ptr<GwlColumnBrowser> window = browser.lock()) window->showMessage(text);
}

GwlMainBrowserCtrl::Node GwlMainBrowserCtrl::addEntry(Node parent, const BrowserNodeData& entry) {
    std::shared_ptr<BrowserComponent> c = columns();
    // With the window gone the result is 0, the value the category fields also hold before
    // `buildTree` has run.
    return c ? c->addNode(parent, entry) : 0;
}

// ---- the tree --------------------------------------------------------------------------------------

void GwlMainBrowserCtrl::buildTree(const std::shared_ptr<GwlCircuidView>& circuit,
                                   const std::shared_ptr<GwlColumnBrowser>& window) {
    (void)circuit;
    std::shared_ptr<BrowserComponent> c = window ? window->getBrowserComponent() : nullptr;
    if (!c) return;
    // The node is made empty and given its value afterwards, because its action needs the node's
    // own number, which exists only once `addNode` has returned. "Add Plugin", "History",
    // "Favourites" and the database subfolders are made in the same two steps.
    mainSceneNode = c->addNode(c->getRootNode());
    c->setNodeValue(
        mainSceneNode,
        BrowserNodeData("Main Scene", BrowserNodeData::FOLDER,
                        bound([node = mainSceneNode](GwlMainBrowserCtrl& me) { return me.fillScene(node); })));
    // No action is given here, since the children of "Plugins" are made further down in this
    // method and not on selection.
    pluginsNode = c->addNode(mainSceneNode, BrowserNodeData("Plugins", BrowserNodeData::FOLDER, nullptr));
    parameterNode = c->addNode(mainSceneNode, BrowserNodeData("Parameter", BrowserNodeData::FOLDER, nullptr));
    addParameterNode =
        c->addNode(parameterNode, BrowserNodeData("Add Parameter", BrowserNodeData::ADD_CONTENT, nullptr));
    // Needs `addParameterNode`, under which it puts its entries, so it cannot move above the
    // assignment.
    fillParameters();
    parameterConnectionsNode =
        c->addNode(parameterNode, BrowserNodeData("Parameter Connections", BrowserNodeData::FOLDER, nullptr));
    // Filled on selection, so building the tree does not touch the plug-in database.
    addPluginNode = c->addNode(pluginsNode);
    c->setNodeValue(addPluginNode, BrowserNodeData("Add Plugin", BrowserNodeData::ADD_CONTENT,
                                                   bound([node = addPluginNode](GwlMainBrowserCtrl& me) {
                                                       return me.fillPluginFolder(node, ROOT_FOLDER_ID);
                                                   })));
    internalNode = c->addNode(pluginsNode, BrowserNodeData("Internal", BrowserNodeData::ADD_CONTENT, nullptr));
    // The built-in types come from the factory in memory and are listed at once; `internalNode`
    // must be set by now.
    fillInternal();
    historyNode = c->addNode(pluginsNode);
    c->setNodeValue(
        historyNode,
        BrowserNodeData("History", BrowserNodeData::HISTORY_FOLDER,
                        bound([node = historyNode](GwlMainBrowserCtrl& me) { return me.fillHistory(node, HISTORY); })));
    // "Favourites" is a child of "History", so a refill of "History" finds it among the children
    // and has to spare it.
    favouritesNode = c->addNode(historyNode);
    c->setNodeValue(favouritesNode, BrowserNodeData("Favourites", BrowserNodeData::FOLDER,
                                                    bound([node = favouritesNode](GwlMainBrowserCtrl& me) {
                                                        return me.fillHistory(node, FAVOURITES);
                                                    })));
    // The action captures no node: `refreshRemoteChannels` reads the `remoteChannelsNode` member,
    // which is set by the time an entry can be selected.
    remoteChannelsNode = c->addNode(
        mainSceneNode, BrowserNodeData("Remote Channel Receivers", BrowserNodeData::FOLDER,
                                       bound([](GwlMainBrowserCtrl& me) { return me.fillRemoteChannels(); })));
}

std::string GwlMainBrowserCtrl::pluginDisplayName(const PluginInfo& info) {
    // Just the last part of the path is shown: "/plugins/Reverb.so" becomes "Reverb.so", or
    // "Reverb.so<FAILED>" when the scan failed.
    std::string name = boost::filesystem::path(info.location).filename().string();
    if (info.access == PluginInfo::Failed) name += FAILED_SUFFIX;
    // Names come from the files on disk: what is no UTF-8 is repaired before it is drawn.
    return tarsel::glint::repairUtf8(name);
}

BrowserNodeData GwlMainBrowserCtrl::pluginEntry(const std::string& name, const PluginInfo& info) const {
    // The record is copied into the action, because the lists the callers walk are local and gone
    // when the button is pressed. A failed plug-in gets an action too; `addPlugin` then refuses it
    // with a message.
    return BrowserNodeData(name, info.is_synth ? BrowserNodeData::PLUGIN_INSTRUMENT : BrowserNodeData::PLUGIN,
                           bound([info](GwlMainBrowserCtrl& me) { return me.addPlugin(info); }));
}

ArbitraryPtr GwlMainBrowserCtrl::fillPluginFolder(Node node, std::int64_t folderId) {
    std::shared_ptr<BrowserComponent> c = columns();
    // Without a view there is nothing to add a plug-in to, so the database is not asked either.
    if (!c || view.expired()) return nullptr;
    // A folder is read from the database once per browser.
    if (c->getNumChildren(node) > 0) return nullptr;
    std::shared_ptr<com::PluginCollection> collection;
    // Opening and reading have separate handlers so the log line tells which of them failed. Both
    // end here, so `runAsked` sees no exception and shows no box.
    try {
        collection = com::PluginCollection::instance();
    } catch (...) {
        std::cerr << "browser: the plug-in database cannot be opened: " << failureText(std::current_exception())
                  << std::endl;
        return nullptr;
    }
    try {
        std::list<com::FolderInfo> folders;
        collection->getSubFolders(folderId, folders);
        for (const com::FolderInfo& folder : folders) {
            const Node child = c->addNode(node);
            // The subfolder gets this same method as its action, with its own node and id, so one
            // selection reads one level and not the whole tree below.
            c->setNodeValue(child, BrowserNodeData(tarsel::glint::repairUtf8(folder.name), BrowserNodeData::FOLDER,
                                                   bound([child, id = folder.id](GwlMainBrowserCtrl& me) {
                                                       return me.fillPluginFolder(child, id);
                                                   })));
        }
        std::list<PluginInfo> plugins;
        collection->getPluginsOfFolder(folderId, plugins, true);
        for (const PluginInfo& info : plugins) c->addNode(node, pluginEntry(pluginDisplayName(info), info));
    } catch (...) {
        std::cerr << "browser: a plug-in folder cannot be read: " << failureText(std::current_exception()) << std::endl;
        return nullptr;
    }
    c->updateLists();
    return nullptr;
}

void GwlMainBrowserCtrl::fillInternal() {
    std::shared_ptr<BrowserComponent> c = columns();
    if (!c) return;
    GwlComponentFactory& factory = GwlComponentFactory::instance();
    std::list<std::string> names;
    // The pattern asks for names that start with "internal" and a literal dot; the doubled
    // backslash is one backslash in the string.
    factory.getTypeNames(names, "internal\\..*");
    for (const std::string& name : names) {
        IGwlComponentFactory::ViewCreator creator = factory.getProcessorCreator(name);
        const std::string::size_type dot = name.find('.');
        // Cuts the prefix at the first dot: for "internal.Gain" the dot is at 8 and `substr(9)`
        // gives "Gain", while "internal.a.b" gives "a.b". A name without a dot is kept whole.
        const std::string shown = processorDisplayName(dot == std::string::npos ? name : name.substr(dot + 1));
        c->addNode(internalNode,
                   BrowserNodeData(shown, BrowserNodeData::PROCESSOR,
                                   bound([creator](GwlMainBrowserCtrl& me) { return me.addProcessor(creator); })));
    }
}

void GwlMainBrowserCtrl::fillParameters() {
    std::shared_ptr<BrowserComponent> c = columns();
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    if (!c) return;
    GwlComponentFactory& factory = GwlComponentFactory::instance();
    BrowserNodeData freeParameter;
    makeParameterEntry(freeParameter, "Free Parameter", {});  // of no parameter: its name alone
    // Set after `makeParameterEntry`, so this is the action the button runs, whatever the helper
    // left in the entry. The host rows below keep the same order.
    freeParameter.action =
        bound([creator = factory.getParameterCreator()](GwlMainBrowserCtrl& me) { return me.addKnob(creator); });
    c->addNode(addParameterNode, freeParameter);
    // Made before the model is looked up, so the folder is there, though empty, when there is no
    // circuit or no model.
    const Node hostNode =
        c->addNode(addParameterNode, BrowserNodeData("Host Parameter", BrowserNodeData::FOLDER, nullptr));
    std::shared_ptr<processing::IModelController> model =
        circuit ? processing::getModelControllerOfView(circuit) : nullptr;
    if (!model) return;
    IGwlComponentFactory::HostParameterCreator creator = factory.getHostParameterCreator();
    // Read once while the tree is built; the number of host rows is fixed from then on.
    const std::int64_t count = model->getNumHostParameters();
    for (std::int64_t i = 0; i < count; ++i) {
        // A constant of this loop pass, copied into the action, so the row "Host Parameter: 2"
        // makes a knob for index 2 and not for the last value of `i`.
        const auto index = static_cast<std::uint32_t>(i);
        BrowserNodeData entry;
        makeParameterEntry(entry, "Host Parameter: " + std::to_string(i),
                           model->getHostParameter(static_cast<std::int32_t>(i)));
        entry.action = bound([creator, index](GwlMainBrowserCtrl& me) { return me.addHostKnob(creator, index); });
        c->addNode(hostNode, entry);
    }
}

ArbitraryPtr GwlMainBrowserCtrl::fillHistory(Node node, HistoryType type) {
    std::shared_ptr<BrowserComponent> c = columns();
    if (!c || view.expired()) return nullptr;
    std::list<PluginInfo> plugins;
    std::vector<std::string> labels;
    // The records are read completely before the tree is touched, so a failed read leaves the
    // earlier listing in place.
    try {
        std::shared_ptr<com::PluginCollection> collection = com::PluginCollection::instance();
        if (type == HISTORY)
            collection->getHistory(plugins, labels);
        else
            collection->getFavourites(plugins, labels);
    } catch (...) {
        std::cerr << "browser: the history cannot be read: " << failureText(std::current_exception()) << std::endl;
        return nullptr;
    }
    // The records of an earlier selection go; "Favourites" stays where it is.
    std::vector<Node> children;
    // The children are taken as a separate list, because `removeNode` changes the tree while the
    // loop runs.
    c->getChildren(node, children);
    for (Node child : children)
        if (child != favouritesNode) c->removeNode(child);
    // `labels` runs parallel to `plugins`. Should it be shorter, the remaining entries get no
    // label: with two plug-ins and the one label "x", the rows read "A.so x" and "B.so".
    auto label = labels.begin();
    for (const PluginInfo& info : plugins) {
        const std::string text = label == labels.end() ? std::string() : " " + *label++;
        c->addNode(node, pluginEntry(pluginDisplayName(info) + tarsel::glint::repairUtf8(text), info));
    }
    c->updateLists();
    return nullptr;
}

// ---- remote channels -------------------------------------------------------------------------------

void GwlMainBrowserCtrl::setRemoteChannels(std::shared_ptr<IRemoteChannelList> channels) {
    remoteChannels = std::move(channels);
    // Makes the next refresh list the new registry even when its counter happens to equal that of
    // the old one. The tree itself is not changed here.
    lastRemoteChannelCount = -1;
}

ArbitraryPtr GwlMainBrowserCtrl::fillRemoteChannels() {
    // Runs ahead of the timer set-up so the list is there at once. If it throws, the exception
    // goes to the caller and this call starts no timer.
    refreshRemoteChannels();
    // Made once; selecting the folder again refreshes the list but starts no second poll.
    if (!remoteChannelTimer) {
        remoteChannelTimer = tarsel::glint::components::ToolkitGenericTimer::create(REMOTE_CHANNEL_POLL_MS);
        // With -1 the timer goes on ticking; the destructor stops it.
        remoteChannelTimer->setRepetitions(-1);
        // The controller owns the timer, so a strong pointer in its listener would close a cycle
        // and the destructor would not run.
        std::weak_ptr<GwlMainBrowserCtrl> weak = self;
        remoteChannelTimer->addTrackedEventListener(
            [weak](void*, const tarsel::glint::components::TimerEvent&) {
                if (auto me = weak.lock()) me->onRemoteChannelTimer();
            },
            weak);
        remoteChannelTimer->start();
    }
    return nullptr;
}

void GwlMainBrowserCtrl::onRemoteChannelTimer() {
    // Nobody asked for this refresh: a failure is told once here and the next tick tries again.
    try {
        refreshRemoteChannels();
    } catch (...) {
        std::cerr << "browser: the remote channels cannot be listed: " << failureText(std::current_exception())
                  << std::endl;
    }
}

void GwlMainBrowserCtrl::refreshRemoteChannels() {
    // The process's registry is taken at the first look, so one given earlier through
    // `setRemoteChannels` has precedence.
    if (!remoteChannels) remoteChannels = processRemoteChannels();
    const std::int64_t counter = remoteChannels->getStateCounter();
    // An unchanged counter leaves the tree alone, so the poll does not rebuild the columns on each
    // tick. Starting from -1, a counter of 4 is listed and remembered; the next tick compares 4
    // with 4 and returns.
    if (counter == lastRemoteChannelCount) return;
    lastRemoteChannelCount = counter;
    std::shared_ptr<BrowserComponent> c = columns();
    if (!c) return;
    // The list is replaced as a whole, not compared entry by entry, so the channel nodes get made
    // anew.
    c->removeChildren(remoteChannelsNode);
    std::vector<std::string> keys;
    remoteChannels->getChannelKeys(keys);
    for (const std::string& key : keys) {
        BrowserNodeData entry("");
        makeRemoteChannelEntry(entry, key);
        c->addNode(remoteChannelsNode, entry);
    }
    c->updateLists();
}

void GwlMainBrowserCtrl::makeRemoteChannelEntry(BrowserNodeData& entry, const std::string& key) const {
    std::string name = remoteChannels ? remoteChannels->getChannelName(key) : std::string();
    // A channel that went between listing and naming still has its key to show.
    entry.name = tarsel::glint::repairUtf8(name.empty() ? key : name);
    // The creator is bound to the key, not to the name shown, so the entry's action does not
    // depend on what the channel is called.
    entry.action = bound([creator = GwlComponentFactory::instance().getRemoteChReceiverCreator(key)](
                             GwlMainBrowserCtrl& me) { return me.addProcessor(creator); });
    entry.kind = BrowserNodeData::PROCESSOR;
}

// ---- programs --------------------------------------------------------------------------------------

void GwlMainBrowserCtrl::makeProgramEntry(BrowserNodeData& entry, const std::string& name,
                                          const std::weak_ptr<processing::IProcessor>& processor, int program) const {
    entry.name = tarsel::glint::repairUtf8(name);
    entry.kind = BrowserNodeData::PRESET;
    // Not made with `bound`: the action needs no controller, just the window and the processor,
    // and it holds both weakly.
    entry.action = [window = browser, processor, program] { return selectProgram(window, processor, program); };
    // Applied on selection, like a folder's action; the add button stays off.
    entry.hasChildren = true;
}

ArbitraryPtr selectProgram(const std::weak_ptr<GwlColumnBrowser>& weakWindow,
                           const std::weak_ptr<processing::IProcessor>& weakProcessor, int program) {
    std::shared_ptr<processing::IProcessor> processor = weakProcessor.lock();
    if (!processor) return nullptr;
    // Applied before the window is looked up, so the program changes even when no window is left
    // to report it.
    processor->setProgram(program);
    if (std::shared_ptr<GwlColumnBrowser> window = weakWindow.lock())
        window->showMessage("set " + tarsel::glint::repairUtf8(processor->getProgramName(program)) + ".");
    return nullptr;
}

// ---- selection and the add button ------------------------------------------------------------------

void onSelectionChanged(const std::weak_ptr<GwlColumnBrowser>& weakWindow) {
    // The local pointer keeps the window alive while the entry's action runs below.
    std::shared_ptr<GwlColumnBrowser> window = weakWindow.lock();
    if (!window) return;
    std::shared_ptr<BrowserComponent> c = window->getBrowserComponent();
    // The path always begins with the root: a path of the root alone selects nothing.
    if (!c || c->getSelectionPath().size() < 2) return;
    auto main = std::dynamic_pointer_cast<GwlMainBrowser>(window);
    if (!main) return;
    // Taken by value: the action may remove or refill nodes, and the entry it runs from must
    // outlast that.
    const BrowserNodeData entry = c->getNodeValue(c->getSelectionPath().back());
    if (std::shared_ptr<tarsel::glint::components::Button> add = main->getAddButton()) {
        // The button is set before the action runs, so its state is right even when the action
        // fails. An entry without an `actionText` leaves the text of the earlier selection.
        add->setEnabled(!entry.hasChildren);
        if (!entry.actionText.empty()) add->setText(entry.actionText);
        add->redraw();
    }
    // A leaf stops here; its action runs from `onAddPressed`.
    if (!entry.hasChildren) return;
    runAsked("selecting \"" + entry.name + "\"", [&entry] { entry.runAction(); });
}

void GwlMainBrowserCtrl::onAddPressed() {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<BrowserComponent> c = columns();
    if (!circuit || !c) return;
    if (c->getSelectionPath().size() < 2) return;
    // `hasChildren` is not checked here: for such entries `onSelectionChanged` has disabled the
    // button.
    const BrowserNodeData entry = c->getNodeValue(c->getSelectionPath().back());
    runAsked("adding \"" + entry.name + "\"", [&entry] { entry.runAction(); });
}

// ---- actions ---------------------------------------------------------------------------------------

ArbitraryPtr GwlMainBrowserCtrl::addMade(const std::shared_ptr<GwlCircuidView>& circuit,
                                         const std::shared_ptr<GwlComponent>& made, bool processor) {
    // An empty result, from a missing creator or one that made nothing, changes nothing and shows
    // no message.
    if (!made) return nullptr;
    if (processor) {
        // The control takes processors as `GwlProcessorNode`, so a component of another class is
        // dropped without a message; knobs are passed on as they are.
        auto node = std::dynamic_pointer_cast<GwlProcessorNode>(made);
        if (!node) return nullptr;
        controlOf(circuit)->addProcessor(circuit, node);
    } else {
        controlOf(circuit)->addKnob(circuit, made);
    }
    // Reached after the control has returned, so a failed add reports no success.
    showMessage(made->getName() + ADDED_SUFFIX);
    return nullptr;
}

ArbitraryPtr GwlMainBrowserCtrl::addProcessor(const IGwlComponentFactory::ViewCreator& creator) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    // `onAddPressed` already returns when the view is gone, so this meets callers that come
    // another way. Throwing tells them that nothing was added.
    if (!circuit)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "tried to add processor with GwlCircuidViewPtr == NULL");
    // `true` sends the result down the processor path of `addMade`; the knob methods pass `false`.
    return addMade(circuit, creator ? creator(circuit) : nullptr, true);
}

ArbitraryPtr GwlMainBrowserCtrl::addKnob(const IGwlComponentFactory::ViewCreator& creator) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    if (!circuit)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "tried to add knob with GwlCircuidViewPtr == NULL");
    return addMade(circuit, creator ? creator(circuit) : nullptr, false);
}

ArbitraryPtr GwlMainBrowserCtrl::addHostKnob(const IGwlComponentFactory::HostParameterCreator& creator,
                                             std::uint32_t index) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    if (!circuit)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "tried to add knob with GwlCircuidViewPtr == NULL");
    return addMade(circuit, creator ? creator(circuit, index) : nullptr, false);
}

ArbitraryPtr GwlMainBrowserCtrl::addParameterKnob(const std::weak_ptr<GwlComponent>& weakComponent,
                                                  const std::weak_ptr<processing::IParameter>& weakParameter) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    std::shared_ptr<GwlComponent> component = weakComponent.lock();
    std::shared_ptr<processing::IParameter> parameter = weakParameter.lock();
    // A listed row can outlive its parameter or component, so their absence is an ordinary case
    // and ends quietly, unlike in `addKnob`.
    if (!circuit || !component || !parameter) return nullptr;
    const std::string name = tarsel::glint::repairUtf8(parameter->getName());
    // A parameter has one knob: a second is refused, and the browser says so.
    if (!controlOf(circuit)->addParameterKnob(circuit, component, parameter)) {
        if (std::shared_ptr<GwlColumnBrowser> window = browser.lock()) window->showHint(name + HAS_KNOB_SUFFIX);
        return nullptr;
    }
    showMessage(name + ADDED_SUFFIX);
    return nullptr;
}

ArbitraryPtr GwlMainBrowserCtrl::addPlugin(const PluginInfo& info) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    if (!circuit)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "tried to add plugin with GwlCircuidViewPtr == NULL");
    // The scan could not open it: loading it here may fail the same way, or take the host down
    // with it. A new scan gives it another chance.
    if (info.access == PluginInfo::Failed)
        throw std::runtime_error("could not load " + info.location + ": the plug-in failed when it was scanned.");
    std::shared_ptr<GwlComponent> made;
    try {
        // Exceptions other than the shell's leave this method, and `runAsked` shows their text.
        made = GwlComponentFactory::instance().getPluginCreator()(circuit, info);
    } catch (const ::processing::ShellPluginException& shell) {
        // One file of several plug-ins: the user picks one, which is added then.
        chooseShellPlugin(info, shell.plugins);
        return nullptr;
    }
    auto node = std::dynamic_pointer_cast<GwlProcessorNode>(made);
    if (!node) return nullptr;
    // The circuit comes before the history, so a plug-in that could not be added leaves no row
    // there.
    controlOf(circuit)->addProcessor(circuit, node);
    try {
        recordHistory(info);
    } catch (...) {
        // The plug-in is in the circuit: the add is done, only its history row is missing.
        std::cerr << "browser: the history row of \"" << info.location
                  << "\" was not written: " << failureText(std::current_exception()) << std::endl;
    }
    showMessage(node->getName() + ADDED_SUFFIX);
    return nullptr;
}

void GwlMainBrowserCtrl::chooseShellPlugin(const PluginInfo& info, const SubPlugins& plugins) {
    std::shared_ptr<GwlCircuidView> circuit = view.lock();
    if (!circuit) return;
    std::shared_ptr<tarsel::glint::components::Window> parent =
        circuit->getFirstContainer<tarsel::glint::components::Window>();
    std::shared_ptr<ShellPluginSelection> dialog = ShellPluginSelection::create(parent);
    // The shell lists (identifier, name), the dialog's entry takes the name first, so the two are
    // swapped here.
    for (const auto& [id, name] : plugins) dialog->addEntry({name, id});
    std::weak_ptr<GwlMainBrowserCtrl> weak = self;
    dialog->actionEvents().addTrackedEventListener(
        [weak](void*, const tarsel::glint::components::events::ActionEvent& event) {
            if (auto me = weak.lock()) me->onShellPluginChosen(event);
        },
        weak);
    // Entries, listener and record are in place before `open`, so the user cannot confirm a window
    // that is half set up.
    dialog->setPluginInfo(info);
    dialog->pack();
    dialog->setLocationRelativeTo(parent);
    dialog->open();
    // Remembered weakly, so this does not keep a closed dialog alive.
    lastShellSelection = dialog;
}

void GwlMainBrowserCtrl::onShellPluginChosen(const tarsel::glint::components::events::ActionEvent& event) {
    auto dialog = std::dynamic_pointer_cast<ShellPluginSelection>(event.getSource());
    if (!dialog) return;
    const PluginInfo chosen = dialog->getSelectedPlugin();
    // An empty location means that no row was chosen.
    if (chosen.location.empty()) return;
    // Capturing `this` and `chosen` by reference holds because `runAsked` runs the step before it
    // returns and the listener keeps the controller locked meanwhile. Going through `addPlugin`
    // gives the choice the same checks and history row as a plain plug-in.
    runAsked("adding \"" + chosen.location + "\"", [this, &chosen] { addPlugin(chosen); });
}

void GwlMainBrowserCtrl::recordHistory(const PluginInfo& info) {
    std::shared_ptr<com::PluginCollection> collection;
    try {
        collection = com::PluginCollection::instance();
    } catch (...) {
        // A collection that cannot be opened is passed over in silence, whereas a failing
        // `addToHistory` throws on to `addPlugin`, which logs it.
        return;
    }
    collection->addToHistory(info);
}

}  // namespace gwl::gui::components
