// The controller behind the scene browser: it builds the category tree in the window's column
// browser ("Main Scene" with "Plugins", "Parameter" and "Remote Channel Receivers"), fills it
// (plug-in folders from the plug-in database when first selected, the built-in processors, free
// and host parameters, history and favourites each time they are selected, the remote-channel
// receivers when first selected and then every 3000 ms while the registry changes), follows the
// selection (a folder fills its next column and disables the add button, a leaf enables it with
// its text) and runs the selected leaf's action when the add button is pressed. A shell plug-in
// opens the window in which the user picks one of its plug-ins, which is then added.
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
#include <utility>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/components/browser/BrowserComponent.h"
#include "gui/components/browser/IGwlColumnBrowserCtrl.h"
#include "gui/components/browser/RemoteChannelList.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/ToolkitTimer.h"

namespace gwl::processing {
class IParameter;
class IProcessor;
}  // namespace gwl::processing

namespace tarsel::glint::components::events {
class ActionEvent;
}

namespace gwl::gui::components {

class GwlColumnBrowser;
class ShellPluginSelection;

class GwlMainBrowserCtrl : public IGwlColumnBrowserCtrl {
public:
    using Node = BrowserTreeModel::Node;
    enum HistoryType { HISTORY = 0, FAVOURITES = 1 };

    /// The folder id of the plug-in database's root folder.
    static constexpr std::int64_t ROOT_FOLDER_ID = 1;
    /// Appended to the name of a plug-in that failed to load.
    static constexpr const char* FAILED_SUFFIX = "<FAILED>";
    static constexpr const char* ADDED_SUFFIX = " added to scene.";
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
