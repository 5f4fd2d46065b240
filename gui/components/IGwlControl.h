// The controller between the circuit views and the model of every plug-in instance: views, their
// delegates and mouse listeners, the editor, the browser and the scripts call it whenever an action
// on a view must change the model. Every operation takes the circuit view it acts on.
//
// The views and their delegates sit below the controller (gui/GwlControl.h) and know only this
// interface: they reach the controller through the view they act on (`controlOf`). The
// controller's side names where it comes from (`setControlSource`); `GwlControl::instance` hands
// out the process-wide controller, and a test may put its own in place with `GwlControl::install`.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

namespace tarsel::glint::components {
class PopupMenu;
class Window;
namespace events {
class ActionEvent;
class MouseEvent;
}  // namespace events
}  // namespace tarsel::glint::components

namespace gwl::processing {
class IParameter;
}

namespace gwl::gui {

namespace components {
class GwlCircuidView;
class GwlComponent;
class GwlProcessorNode;
class GwlIO;
}  // namespace components

/// A callable of a circuit view and a component (which may be empty): menu items, window openers.
using ViewAction =
    std::function<void(std::shared_ptr<components::GwlCircuidView>, std::shared_ptr<components::GwlComponent>)>;
/// What a menu item calls: the sender and the action event.
using GuardedAction = std::function<void(void*, const tarsel::glint::components::events::ActionEvent&)>;

class IGwlControl {
public:
    using ViewPtr = std::shared_ptr<components::GwlCircuidView>;
    using ComponentPtr = std::shared_ptr<components::GwlComponent>;
    using NodePtr = std::shared_ptr<components::GwlProcessorNode>;
    using PinPtr = std::shared_ptr<components::GwlIO>;
    using EntryAndExit = std::pair<PinPtr, PinPtr>;
    /// The operators of a parameter connection: position in the chain (from 0) and name.
    using OperatorEntries = std::list<std::pair<std::uint64_t, std::string>>;

    virtual void connectModelListeners(ViewPtr view, ComponentPtr component) = 0;
    virtual void registerWindow(std::shared_ptr<tarsel::glint::components::Window> window, const std::string& key) = 0;
    virtual void addProcessor(ViewPtr view, NodePtr node) = 0;
    virtual void addKnob(ViewPtr view, ComponentPtr knob) = 0;
    virtual EntryAndExit createEntryAndExit(ViewPtr view) = 0;
    virtual std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(ViewPtr view) = 0;
    virtual ComponentPtr connect(ViewPtr view, ComponentPtr first, ComponentPtr second) = 0;
    virtual void handleMouseEvent(const tarsel::glint::components::events::MouseEvent& event) = 0;
    virtual ComponentPtr addParameterKnob(ViewPtr view, ComponentPtr owner,
                                          std::shared_ptr<processing::IParameter> parameter) = 0;
    virtual PinPtr addInput(ViewPtr view, NodePtr node, bool withHover) = 0;
    virtual PinPtr addOutput(ViewPtr view, NodePtr node, bool withHover) = 0;
    virtual GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component, ViewAction action) = 0;
    virtual void getOperatorNames(ViewPtr view, std::list<std::string>& names) = 0;
    virtual void getConnectionOperators(ViewPtr view, ComponentPtr connection, OperatorEntries& operators) = 0;
    virtual void removeOperatorAt(ViewPtr view, ComponentPtr connection, std::uint64_t position) = 0;
    virtual void openSceneBrowser(ViewPtr view, const std::string& selectionPath) = 0;
    virtual void openSetupDialog(ViewPtr view) = 0;
    virtual void openAboutDialog(ViewPtr view) = 0;
    virtual void removeComponents(ViewPtr view, ComponentPtr component) = 0;
    virtual void showProcessorDetails(ViewPtr view, NodePtr node) = 0;
    virtual void showConnectionDetails(ViewPtr view, ComponentPtr connection) = 0;
    virtual void openCloseEditor(ViewPtr view, NodePtr node) = 0;
    virtual void addOperator(ViewPtr view, ComponentPtr connection, const std::string& operatorName) = 0;

protected:
    // Controllers are held by shared pointers made with their own type.
    ~IGwlControl() = default;
};

/// What hands out the controller of the process; the controller's side names it.
using ControlSource = std::shared_ptr<IGwlControl> (*)();
/// Names the source of `controlOf` (any thread; the last one named counts).
void setControlSource(ControlSource source);
/// The controller that acts on `view`: the one the source hands out now, a test's while a test put
/// its own in place. The view is only named, never read (every view of the process has the same
/// controller). Throws IllegalStateException "no circuit controller" while no source is named.
std::shared_ptr<IGwlControl> controlOf(const std::shared_ptr<components::GwlCircuidView>& view);

}  // namespace gwl::gui
