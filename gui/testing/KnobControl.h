// A circuit controller for tests of knobs: it binds knobs as the full controller does (its
// `connectModelListeners` binds a knob view to its parameter, `addKnob` and `addParameterKnob` are
// the knob operations), takes the components it is asked to remove out of the circuit view (and
// counts them) and does nothing else. Installed for as long as an InstalledKnobControl lives.
#pragma once

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "gui/ParameterKnobs.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/IGwlControl.h"

namespace gwl::gui::testkit {

class KnobControl final : public IGwlControl {
public:
    int removals = 0;
    int bindings = 0;          // knobs bound through connectModelListeners
    bool failBinding = false;  // connectModelListeners throws std::runtime_error "binding refused"

    void connectModelListeners(ViewPtr view, ComponentPtr component) override {
        if (failBinding) throw std::runtime_error("binding refused");
        if (auto knob = std::dynamic_pointer_cast<components::GwlParameter>(component)) {
            parameterKnobs::connectKnobListeners(view, knob);
            ++bindings;
        }
    }
    void registerWindow(std::shared_ptr<tarsel::glint::components::Window>, const std::string&) override {}
    void addProcessor(ViewPtr, NodePtr) override {}
    void addKnob(ViewPtr view, ComponentPtr knob) override { parameterKnobs::addKnob(view, knob); }
    EntryAndExit createEntryAndExit(ViewPtr) override { return {}; }
    std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(ViewPtr) override { return nullptr; }
    ComponentPtr connect(ViewPtr, ComponentPtr, ComponentPtr) override { return nullptr; }
    void handleMouseEvent(const tarsel::glint::components::events::MouseEvent&) override {}
    ComponentPtr addParameterKnob(ViewPtr view, ComponentPtr owner,
                                  std::shared_ptr<processing::IParameter> parameter) override {
        return parameterKnobs::addParameterKnob(view, owner, std::move(parameter));
    }
    PinPtr addInput(ViewPtr, NodePtr, bool) override { return nullptr; }
    PinPtr addOutput(ViewPtr, NodePtr, bool) override { return nullptr; }
    GuardedAction createGuardedAction(ViewPtr, ComponentPtr, ViewAction) override { return {}; }
    void getOperatorNames(ViewPtr, std::list<std::string>&) override {}
    void getConnectionOperators(ViewPtr, ComponentPtr, std::list<std::string>&) override {}
    void removeOperatorAt(ViewPtr, ComponentPtr, int) override {}
    void openSceneBrowser(ViewPtr, const std::string&) override {}
    void openSetupDialog(ViewPtr) override {}
    void openAboutDialog(ViewPtr) override {}
    void removeComponents(ViewPtr view, ComponentPtr component) override {
        ++removals;
        if (view) view->remove(component);
    }
    void showProcessorDetails(ViewPtr, NodePtr) override {}
    void showConnectionDetails(ViewPtr, ComponentPtr) override {}
    void openCloseEditor(ViewPtr, NodePtr) override {}
    void addOperator(ViewPtr, ComponentPtr, const std::string&) override {}
};

/// Installs a KnobControl as the process's controller while it lives.
struct InstalledKnobControl {
    std::shared_ptr<KnobControl> control = std::make_shared<KnobControl>();
    InstalledKnobControl() { GwlControl::install(control); }
    ~InstalledKnobControl() { GwlControl::install(nullptr); }
    InstalledKnobControl(const InstalledKnobControl&) = delete;
    InstalledKnobControl& operator=(const InstalledKnobControl&) = delete;
};

}  // namespace gwl::gui::testkit
