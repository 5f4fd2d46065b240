// Circuit controllers for tests. `IdleControl` does nothing and makes nothing in every operation;
// a test's controller derives from it and overrides only what it watches. `RecordingControl`
// records the removals it is asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/IGwlControl.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui::testkit {

class IdleControl : public IGwlControl {
public:
    void connectModelListeners(ViewPtr, ComponentPtr) override {}
    void registerWindow(std::shared_ptr<tarsel::glint::components::Window>, const std::string&) override {}
    void addProcessor(ViewPtr, NodePtr) override {}
    void addKnob(ViewPtr, ComponentPtr) override {}
    EntryAndExit createEntryAndExit(ViewPtr) override { return {}; }
    std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(ViewPtr) override { return nullptr; }
    ComponentPtr connect(ViewPtr, ComponentPtr, ComponentPtr) override { return nullptr; }
    void handleMouseEvent(const tarsel::glint::components::events::MouseEvent&) override {}
    ComponentPtr addParameterKnob(ViewPtr, ComponentPtr, std::shared_ptr<processing::IParameter>) override {
        return nullptr;
    }
    PinPtr addInput(ViewPtr, NodePtr, bool) override { return nullptr; }
    PinPtr addOutput(ViewPtr, NodePtr, bool) override { return nullptr; }
    GuardedAction createGuardedAction(ViewPtr, ComponentPtr, ViewAction) override { return {}; }
    void getOperatorNames(ViewPtr, std::list<std::string>&) override {}
    void getConnectionOperators(ViewPtr, ComponentPtr, OperatorEntries&) override {}
    void removeOperatorAt(ViewPtr, ComponentPtr, std::uint64_t) override {}
    void openSceneBrowser(ViewPtr, const std::string&) override {}
    void openSetupDialog(ViewPtr) override {}
    void openAboutDialog(ViewPtr) override {}
    void removeComponents(ViewPtr, ComponentPtr) override {}
    void showProcessorDetails(ViewPtr, NodePtr) override {}
    void showConnectionDetails(ViewPtr, ComponentPtr) override {}
    void openCloseEditor(ViewPtr, NodePtr) override {}
    void addOperator(ViewPtr, ComponentPtr, const std::string&) override {}

protected:
    // Protected, so a bare IdleControl cannot be created as a local variable or deleted through a
    // pointer to it; a test has to derive from it.
    ~IdleControl() = default;
};

class RecordingControl final : public IdleControl {
public:
    // Holds the component by shared pointer, so a recorded one stays alive as long as its entry
    // does. A test that checks for destruction must clear the list first.
    struct Removal {
        ViewPtr view;
        ComponentPtr component;
    };
    std::vector<Removal> removals;

    void removeComponents(ViewPtr view, ComponentPtr component) override {
        // The view is left as it was: the component is still in it after the call.
        removals.push_back({std::move(view), std::move(component)});
    }
};

/// Records the connections and the clicks it is asked for.
class ConnectRecordingControl final : public IdleControl {
public:
    struct Connection {
        ViewPtr view;
        ComponentPtr first;
        ComponentPtr second;
    };
    std::vector<Connection> connections;
    // Every event handed to handleMouseEvent lands here, whatever its kind.
    std::vector<tarsel::glint::components::events::MouseEvent> clicks;

    ComponentPtr connect(ViewPtr view, ComponentPtr first, ComponentPtr second) override {
        connections.push_back({std::move(view), std::move(first), std::move(second)});
        // Null tells the caller that no connection was made, although the request is on record.
        return nullptr;
    }
    void handleMouseEvent(const tarsel::glint::components::events::MouseEvent& event) override {
        // Stores a copy, as the reference need not outlive the call.
        clicks.push_back(event);
    }
};

/// Installs a RecordingControl as the process's controller while it lives.
struct RecordedControl {
    // Initialised before the constructor's body runs, so install receives a finished controller.
    std::shared_ptr<RecordingControl> control = std::make_shared<RecordingControl>();
    RecordedControl() { GwlControl::install(control); }
    // Installs null instead of the controller that was there before, so two of these must not
    // overlap: the end of one also takes away the other's.
    ~RecordedControl() { GwlControl::install(nullptr); }
    // A copy would share the controller and uninstall it when the copy ends, while the first still
    // lives.
    RecordedControl(const RecordedControl&) = delete;
    RecordedControl& operator=(const RecordedControl&) = delete;
};

}  // namespace gwl::gui::testkit
