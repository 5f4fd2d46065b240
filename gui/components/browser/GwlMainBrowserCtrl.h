// The controller behind the scene browser: it builds the category tree in the window's column
// browser ("Main Scene" with "Plugins", "Parameter" and "Remote Channel Receivers"), fills it
// (plug-in folders from the plug-in database when first selected, the built-in processors, free
// and host parameters, history and favourites each time they are selected, the remote-channel
// receivers when first selected and then every 3000 ms while the registry changes), follows the
// selection (a folder fills its next column and disables the add button, a leaf enables it with
// its text) and runs the selected leaf's action when the add button is pressed. A shell plug-in
// opens the window in which the user picks one of its plug-ins, which is then added.
//
// Under "Main Scene" the controller lists what the circuit holds, from the first selection of
// "Main Scene" on, and follows the circuit's changes through its events: processor nodes under
// "Plugins" (a built-in processor with its parameters at once, a hosted plug-in's read when its
// entry is first selected), knobs under "Parameter", parameter connections under "Parameter
// Connections" with the parameters of their operators. A parameter row shows its live value:
// a value changed on any thread (the host's automation on its audio thread) only sets the
// window's refresh mark, without lock or allocation, and the mark's 100 ms tick redraws the
// window once on the GUI thread. The value listeners belong to the controller and end with it,
// and already when its window closes.
//
// Failures stop at the handler that ran them: what the user asked for (a selection, the add
// button, a confirmed shell choice) shows its text in the "Error:" box, the timer's refresh
// writes one line to standard error.
//
// Everything the controller connects, and every action it puts into the tree, holds it only
// through its weak self pointer: a controller that was replaced or released leaves inert handlers
// and entries behind, never a dangling one. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/components/browser/BrowserComponent.h"
#include "gui/components/browser/IGwlColumnBrowserCtrl.h"
#include "gui/components/browser/RemoteChannelList.h"
#include "com/events/ListenerList.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/RefreshMark.h"
#include "tarsel/glint/components/ToolkitTimer.h"

namespace gwl::processing {
class IHostInfo;
class IParameter;
class IProcessor;
}  // namespace gwl::processing

namespace tarsel::glint::components::events {
class ActionEvent;
}

namespace gwl::gui::components {

class GwlColumnBrowser;
class ShellPluginSelection;
struct GwlCircuidViewEvent;

class GwlMainBrowserCtrl : public IGwlColumnBrowserCtrl {
public:
    using Node = BrowserTreeModel::Node;
    enum HistoryType { HISTORY = 0, FAVOURITES = 1 };

    /// The folder id of the plug-in database's root folder.
    static constexpr std::int64_t ROOT_FOLDER_ID = 1;
    /// Appended to the name of a plug-in that failed to load.
    static constexpr const char* FAILED_SUFFIX = "<FAILED>";
    static constexpr const char* ADDED_SUFFIX = " added to scene.";
    /// After a parameter's name when its knob is in the circuit already.
    static constexpr const char* HAS_KNOB_SUFFIX = " has its knob in the scene already.";
    /// How often the remote-channel list looks at the registry, in milliseconds.
    static constexpr int REMOTE_CHANNEL_POLL_MS = 3000;
    /// The sub-plug-ins of a shell, (identifier, name) in the shell's order.
    using SubPlugins = std::vector<std::pair<std::int32_t, std::string>>;

    static std::shared_ptr<GwlMainBrowserCtrl> create();
    ~GwlMainBrowserCtrl() override;

    /// Wires a main browser's add button and its column browser's selection to this controller;
    /// other windows get nothing.
    void connect(const std::shared_ptr<GwlColumnBrowser>& browser) override;
    /// Remembers the view and the window, builds the tree and fills the columns.
    void init(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlColumnBrowser>& browser) override;

    void buildTree(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlColumnBrowser>& browser);
    /// The subfolders and plug-ins of a database folder under `node`, read once per browser.
    tarsel::com::ArbitraryPtr fillPluginFolder(Node node, std::int64_t folderId);
    void fillInternal();
    void fillParameters();
    /// The history (newest first, with its UTC date) or the favourites (most added first, with
    /// their count) under `node`, replacing what an earlier selection listed ("Favourites" stays).
    tarsel::com::ArbitraryPtr fillHistory(Node node, HistoryType type);
    /// Lists the remote-channel receivers and, from the first call on, looks at the registry every
    /// 3000 ms.
    tarsel::com::ArbitraryPtr fillRemoteChannels();
    /// Lists the registry's channels anew when its state counter changed since the last look.
    void refreshRemoteChannels();
    void onRemoteChannelTimer();
    /// The registry the remote-channel list reads; the process's unless a test gave another.
    void setRemoteChannels(std::shared_ptr<IRemoteChannelList> channels);
    /// The poll's timer; empty until the remote channels were first selected.
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> getRemoteChannelTimer() const {
        return remoteChannelTimer;
    }

    /// The add button: runs the selected entry's action; a failure shows its text in the "Error:"
    /// box.
    void onAddPressed();

    /// The host facts of the circuit's instance (held weakly); empty when none was given.
    void setHostInfo(const std::shared_ptr<processing::IHostInfo>& info) { hostInfo = info; }
    std::shared_ptr<processing::IHostInfo> getHostInfo() const { return hostInfo.lock(); }

    // ---- parameter rows ------------------------------------------------------------------------------
    /// How often changed parameter values are redrawn, in milliseconds.
    static constexpr int REFRESH_PERIOD_MS = 100;
    /// A row of kind "parameter" named `name`. For a parameter that still exists, the row shows
    /// its value (`updateParameterCell`), takes values dragged across it (`setParameterFromCell`)
    /// and its value changes queue the window's redraw. The row holds the parameter weakly.
    void makeParameterEntry(BrowserNodeData& entry, const std::string& name,
                            const std::weak_ptr<processing::IParameter>& parameter);
    /// Appends ":" and the parameter's display text to the cell's text and sets its value bar to
    /// the parameter's value; nothing when the cell is no parameter label or the parameter is gone.
    void updateParameterCell(const std::shared_ptr<tarsel::glint::components::AComponent>& cell,
                             const std::weak_ptr<processing::IParameter>& parameter) const;
    /// Gives the parameter the value and shows its name, ": " and its display text afterwards in
    /// the window's status bar; nothing when the window or the parameter is gone.
    void setParameterFromCell(float value, const std::weak_ptr<processing::IParameter>& parameter) const;
    /// A listed parameter's value changed, on any thread: marks the window for the next tick,
    /// without lock, allocation or free.
    static void onParameterValueChanged(const tarsel::glint::RefreshMark::Handle& refresh) noexcept;
    /// Ends the value listeners (the window closed): later changes queue nothing.
    void endParameterListeners();
    /// The parameters whose value changes are followed now.
    std::size_t getParameterListenerCount() const;
    /// How often the window was redrawn for changed values.
    std::uint64_t getValueRedraws() const { return valueRedraws; }
    /// A redraw waits for the next tick.
    bool isRefreshPending() const { return refreshMark && refreshMark->isPending(); }

    // ---- the scene ---------------------------------------------------------------------------------------
    /// The action of "Main Scene": the first time, lists the circuit's nodes, knobs and parameter
    /// connections (z from 3 to 5) and from then on follows the circuit.
    tarsel::com::ArbitraryPtr fillScene(Node node);
    bool isSceneFilled() const { return sceneFilled; }
    /// Makes (update 0) or remakes (update 1: a parameter connection's entry, moved to the end)
    /// the entry of one circuit component, once the scene was listed, and rebuilds the columns.
    void addSceneEntry(const std::shared_ptr<GwlComponent>& component, int update);
    /// The makers: the node of the new entry, or NO_ENTRY when none was made.
    static constexpr Node NO_ENTRY = 2147483647;
    Node addPluginNodeEntry(const std::shared_ptr<GwlComponent>& component, int update);
    Node addProcessorNodeEntry(const std::shared_ptr<GwlComponent>& component, int update);
    Node addKnobEntry(const std::shared_ptr<GwlComponent>& component, int update);
    Node addParameterConnectionEntry(const std::shared_ptr<GwlComponent>& component, int update);
    Node updateParameterConnectionEntry(const std::shared_ptr<GwlComponent>& component, int update);
    /// The action of a hosted plug-in's entry: its details, read the first time it is selected.
    tarsel::com::ArbitraryPtr fillPluginNodeEntry(const std::weak_ptr<GwlComponent>& component, Node node);
    /// The component's parameters under `node` (group "." directly, other groups as folders in
    /// ascending order), then its programs (`addProgramEntries`).
    void addDetailEntries(const std::shared_ptr<GwlComponent>& component, Node node);
    /// A "presets" folder with one entry per program, for a processor that has programs.
    void addProgramEntries(const std::shared_ptr<GwlComponent>& component, Node node);
    void onViewEvent(const GwlCircuidViewEvent& event);
    void onComponentRemoving(Node node);
    /// A listed processor's pins changed: its details are read anew (on the GUI thread; a change
    /// announced on another thread is handed to it).
    void onProcessorIOChanged(const std::shared_ptr<processing::IProcessor>& model, Node node);

    // Actions of the entries.
    tarsel::com::ArbitraryPtr addProcessor(const IGwlComponentFactory::ViewCreator& creator);
    tarsel::com::ArbitraryPtr addKnob(const IGwlComponentFactory::ViewCreator& creator);
    tarsel::com::ArbitraryPtr addHostKnob(const IGwlComponentFactory::HostParameterCreator& creator,
                                          std::uint32_t index);
    /// A knob bound to a parameter of a processor node or a parameter connection; nothing when
    /// the view, the component or the parameter is gone.
    tarsel::com::ArbitraryPtr addParameterKnob(const std::weak_ptr<GwlComponent>& component,
                                               const std::weak_ptr<processing::IParameter>& parameter);
    /// The plug-in's node, then one history row (a failing row is logged; the plug-in is added).
    /// A shell plug-in adds nothing and opens the window to pick one of its plug-ins.
    tarsel::com::ArbitraryPtr addPlugin(const ::processing::PluginInfo& info);
    /// Opens the window listing the shell's plug-ins over the circuit view's window; returns at
    /// once. Nothing without a circuit view.
    void chooseShellPlugin(const ::processing::PluginInfo& info, const SubPlugins& plugins);
    /// The shell window's "Ok": adds the chosen plug-in, nothing when no row was chosen. A failure
    /// shows its text in the "Error:" box.
    void onShellPluginChosen(const tarsel::glint::components::events::ActionEvent& event);
    /// The shell window opened last, while it lives.
    std::shared_ptr<ShellPluginSelection> getLastShellSelection() const { return lastShellSelection.lock(); }
    /// One history row for the plug-in; nothing when the collection cannot be had.
    void recordHistory(const ::processing::PluginInfo& info);

    /// A program entry: applied as soon as it is selected ("set " + its name + "."), so the add
    /// button stays off.
    void makeProgramEntry(BrowserNodeData& entry, const std::string& name,
                          const std::weak_ptr<processing::IProcessor>& processor, int program) const;
    /// A remote-channel entry: the channel's name, adding a receiver of the channel.
    void makeRemoteChannelEntry(BrowserNodeData& entry, const std::string& key) const;

    // The category nodes, for tests and the fillers.
    Node getMainSceneNode() const { return mainSceneNode; }
    Node getPluginsNode() const { return pluginsNode; }
    Node getAddPluginNode() const { return addPluginNode; }
    Node getInternalNode() const { return internalNode; }
    Node getHistoryNode() const { return historyNode; }
    Node getFavouritesNode() const { return favouritesNode; }
    Node getParameterNode() const { return parameterNode; }
    Node getAddParameterNode() const { return addParameterNode; }
    Node getParameterConnectionsNode() const { return parameterConnectionsNode; }
    Node getRemoteChannelsNode() const { return remoteChannelsNode; }

protected:
    GwlMainBrowserCtrl() = default;

    /// The window's column browser; empty when the window is gone.
    std::shared_ptr<BrowserComponent> columns() const;
    /// Shows the text in the window's status bar, when the window still exists.
    void showMessage(const std::string& text) const;
    /// A child of `parent` holding `entry`.
    Node addEntry(Node parent, const BrowserNodeData& entry);
    /// An action that runs `step` on this controller while it lives, and does nothing after.
    template <class Step>
    BrowserNodeData::Action bound(Step step) const {
        return [weak = self, step]() -> tarsel::com::ArbitraryPtr {
            std::shared_ptr<GwlMainBrowserCtrl> me = weak.lock();
            if (!me) return nullptr;
            return step(*me);
        };
    }
    /// The display name of a plug-in record: its file name, "<FAILED>" for one that failed.
    static std::string pluginDisplayName(const ::processing::PluginInfo& info);
    BrowserNodeData pluginEntry(const std::string& name, const ::processing::PluginInfo& info) const;
    /// Adds the component a creator made and reports it; the creator's empty result adds nothing.
    tarsel::com::ArbitraryPtr addMade(const std::shared_ptr<GwlCircuidView>& circuit,
                                      const std::shared_ptr<GwlComponent>& made, bool processor);

    std::weak_ptr<GwlColumnBrowser> browser;
    std::weak_ptr<GwlCircuidView> view;
    std::weak_ptr<GwlMainBrowserCtrl> self;
    Node addPluginNode = 0, internalNode = 0, addParameterNode = 0, mainSceneNode = 0, pluginsNode = 0,
         parameterNode = 0, parameterConnectionsNode = 0, historyNode = 0, favouritesNode = 0, remoteChannelsNode = 0;
    std::int64_t lastRemoteChannelCount = -1;
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> remoteChannelTimer;
    std::shared_ptr<IRemoteChannelList> remoteChannels;
    std::weak_ptr<ShellPluginSelection> lastShellSelection;
    std::weak_ptr<processing::IHostInfo> hostInfo;
    /// The entry of each listed parameter connection, by the component's address.
    std::unordered_map<const void*, Node> parameterConnectionEntries;
    bool sceneFilled = false;

    /// Lists a parameter's value changes (one listener per parameter) and watches the window's
    /// close, which ends them.
    void listenToValue(processing::IParameter& parameter);
    /// Follows the window's close (once).
    void watchWindowClose();
    /// The text after the component's name in a details browser's entry.
    static constexpr const char* DETAILS_ENTRY_SUFFIX = " parameters";
    /// A details browser's `init`: one entry named after the component, holding its details.
    void initDetails(const std::shared_ptr<GwlComponent>& component, const std::shared_ptr<GwlCircuidView>& view,
                     const std::shared_ptr<GwlColumnBrowser>& browser);
    /// The maker of a component's class; empty for a class that gets no scene entry.
    using SceneEntryMaker = Node (GwlMainBrowserCtrl::*)(const std::shared_ptr<GwlComponent>&, int);
    static SceneEntryMaker findSceneEntryMaker(const std::shared_ptr<GwlComponent>& component);
    /// addSceneEntry without rebuilding the columns; true when an entry was made.
    bool makeSceneEntry(const std::shared_ptr<GwlComponent>& component, int update);
    /// The mark's tick: redraws the window when it still shows; a lock that times out is logged
    /// and keeps the redraw pending.
    void refreshValues();

private:
    // The mark first, so that the listeners, which hold its handle, end before it.
    std::unique_ptr<tarsel::glint::RefreshMark> refreshMark;
    std::unordered_map<const processing::IParameter*, com::events::ScopedValueChangedConnection> valueListeners;
    boost::signals2::scoped_connection windowCloseListener;
    std::uint64_t valueRedraws = 0;
};

/// Redraws a browser window whose column browser is shown, under the column browser's lock (30 s,
/// then DeadLockException "deadlock exception"). True: the key is done, also for a window that
/// is gone or not shown.
struct RefreshBrowser {
    bool operator()(const std::weak_ptr<GwlColumnBrowser>& browser) const;
    /// The same for a window that exists; true when a redraw was asked for.
    static bool redrawShown(const std::shared_ptr<GwlColumnBrowser>& browser);
};

/// The selection of the window's column browser changed: a folder runs its action and disables
/// the add button, a leaf enables it with its text. Nothing for a window that is gone, an empty
/// selection or a window that is no main browser.
void onSelectionChanged(const std::weak_ptr<GwlColumnBrowser>& browser);

/// Applies the program to the processor and says so in the window's status bar ("set " + the
/// program's name + "."); nothing when the processor is gone.
tarsel::com::ArbitraryPtr selectProgram(const std::weak_ptr<GwlColumnBrowser>& browser,
                                        const std::weak_ptr<processing::IProcessor>& processor, int program);

}  // namespace gwl::gui::components
