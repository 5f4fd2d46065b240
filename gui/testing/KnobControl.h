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

#include "gui/GwlControl.h"
#include "gui/ParameterKnobs.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/IGwlControl.h"
#include "gui/testing/RecordingControl.h"

namespace gwl::gui::testkit {

class KnobControl final : public IdleControl {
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
    void addKnob(ViewPtr view, ComponentPtr knob) override { parameterKnobs::addKnob(view, knob); }
    ComponentPtr addParameterKnob(ViewPtr view, ComponentPtr owner,
                                  std::shared_ptr<processing::IParameter> parameter) override {
        return parameterKnobs::addParameterKnob(view, owner, std::move(parameter));
    }
    void removeComponents(ViewPtr view, ComponentPtr component) override {
        ++removals;
        if (view) view->remove(component);
    }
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
