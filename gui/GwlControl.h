// The circuit controller: every user or script action on a circuit view that changes the model
// ends here. It finds the plug-in object behind the view (through the registry of views), asks that
// object's model controller for the edit, and keeps the view and the view-model map in step with
// what the model did: adding processors, pins, entry and exit, connecting two components, removing
// one. Knob bindings and menus are served by their own units (ParameterKnobs, ControllerMenus).
//
// The controller keeps nothing per view or per instance; its one field is the popup menu shown
// last, which goes with the last plug-in instance of the process (a menu kept longer would call
// into a library that the host has unloaded).
//
// Threads: operations run on their caller's thread (the GUI thread, a script's thread). What a
// processor announces from another thread (a switch's new state from the audio thread, a status
// text) never waits and never allocates there: it is noted in the node's relay, made beforehand
// when the node was hooked, and a mark of 5 ms serves it on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "gui/components/IGwlControl.h"

namespace gwl::processing {
class ModelObject;
}

namespace gwl::gui {

class GwlControl final : public IGwlControl {
public:
    /// The controller of the process (the one installed for a test, when there is one). Made on
    /// first use; the view is only released. After the end of the process's static life it throws
    /// std::logic_error "Dead Reference Detected".
    static std::shared_ptr<IGwlControl> instance(std::shared_ptr<components::GwlCircuidView> view = nullptr);
    /// Makes the controller when it does not exist yet.
    static void createInstance();
    /// Puts a controller in place of the real one (tests); an empty pointer brings the real one
    /// back. Returns the one that was handed out before.
    static std::shared_ptr<IGwlControl> install(std::shared_ptr<IGwlControl> controller);
    /// Called when a plug-in instance goes: with no instance left, drops the popup menu shown last.
    static void onInstanceReleased(int instancesLeft);

    void connectModelListeners(ViewPtr view, ComponentPtr component) override;
    void registerWindow(std::shared_ptr<tarsel::glint::components::Window> window, const std::string& key) override;
    void addProcessor(ViewPtr view, NodePtr node) override;
    void addKnob(ViewPtr view, ComponentPtr knob) override;
    EntryAndExit createEntryAndExit(ViewPtr view) override;
    std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(ViewPtr view) override;
    ComponentPtr connect(ViewPtr view, ComponentPtr first, ComponentPtr second) override;
    void handleMouseEvent(const tarsel::glint::components::events::MouseEvent& event) override;
    ComponentPtr addParameterKnob(ViewPtr view, ComponentPtr owner,
                                  std::shared_ptr<processing::IParameter> parameter) override;
    PinPtr addInput(ViewPtr view, NodePtr node, bool withHover) override;
    PinPtr addOutput(ViewPtr view, NodePtr node, bool withHover) override;
    GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component, ViewAction action) override;
    void getOperatorNames(ViewPtr view, std::list<std::string>& names) override;
    void getConnectionOperators(ViewPtr view, ComponentPtr connection, OperatorEntries& operators) override;
    void removeOperatorAt(ViewPtr view, ComponentPtr connection, std::uint64_t position) override;
    void openSceneBrowser(ViewPtr view, const std::string& selectionPath) override;
    void openSetupDialog(ViewPtr view) override;
    void openAboutDialog(ViewPtr view) override;
    void removeComponents(ViewPtr view, ComponentPtr component) override;
    void showProcessorDetails(ViewPtr view, NodePtr node) override;
    void showConnectionDetails(ViewPtr view, ComponentPtr connection) override;
    void openCloseEditor(ViewPtr view, NodePtr node) override;
    void addOperator(ViewPtr view, ComponentPtr connection, const std::string& operatorName) override;
    virtual ~GwlControl();

    /// The popup menu shown last (empty before the first).
    std::shared_ptr<tarsel::glint::components::PopupMenu> getShownPopupMenu() const { return shownPopupMenu; }

    GwlControl();
    GwlControl(const GwlControl&) = delete;
    GwlControl& operator=(const GwlControl&) = delete;

private:
    std::shared_ptr<tarsel::glint::components::PopupMenu> shownPopupMenu;
};

/// The selection path of the scene browser opened by `GwlControl::openSceneBrowser` that closed
/// last: the texts of its selected entries below the root joined by "/"; empty before the first
/// such close. Any thread.
std::string lastSceneBrowserSelection();

/// The state of a switch or step processor: the side (true: an input pin) and the pin index.
using SwitchState = std::pair<bool, std::uint64_t>;

/// Clears the active mark of the pin of the old state and sets it on the pin of the new one; a
/// state outside the node's pins or a node that has gone changes nothing. Always true.
bool RefreshStates(const std::weak_ptr<components::GwlProcessorNode>& node, const SwitchState& oldState,
                   const SwitchState& newState);
/// GUI thread: serves now what the processors announced since the last tick of 5 ms.
void serveNodeStates();
/// Ends the hearing of every hooked node; with the last plug-in instance, as its GUI loop ends.
void releaseNodeStates();

/// The removal listener of a model object shown in `view`: takes its view out of the map and the
/// view. Always true, so that it never holds a removal up.
bool onModelObjectRemoval(const std::shared_ptr<processing::ModelObject>& model,
                          const std::weak_ptr<components::GwlCircuidView>& view);

/// Join two components of the view through the model: pins with an audio connection, knobs with a
/// parameter connection. The connection view, or empty when the model refuses; throws
/// IllegalStateException "tried to connect NULL object(s)." for a component without a model object.
/// A failure after the model made the connection removes it again.
IGwlControl::ComponentPtr connectNodes(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& source,
                                       const IGwlControl::ComponentPtr& target);
IGwlControl::ComponentPtr connectParameters(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& source,
                                            const IGwlControl::ComponentPtr& target);

/// What a processor gets right after it was added: the knobs of its first parameters. A hook
/// appends what it made to the list.
using PostAddHook = std::function<void(const IGwlControl::ViewPtr&, std::vector<IGwlControl::ComponentPtr>&,
                                       const IGwlControl::NodePtr&)>;
/// The hooks by the exact class of the node view; filled once.
const std::map<std::type_index, PostAddHook>& postAddHooks();
/// Runs the hook of the node's class, if it has one; what the hook throws stays here.
void runPostAddHook(const IGwlControl::ViewPtr& view, std::vector<IGwlControl::ComponentPtr>& list,
                    const IGwlControl::NodePtr& node);

}  // namespace gwl::gui
