// The knob node of a parameter: a small round node that carries a control (with the standard knob,
// a toolkit `Knob`) as an attached child kept centred on it, and the control's range model, through
// which the value is read and written. Listeners follow both through the node's property changes
// "property_encapsulated_ctrl" and "property_range_model". The circuit controller keeps the knob's
// binding to its parameter in the knob, so that it ends with it.
//
// `GwlConcreteParameter<contollerTypes::StdKnob>` is the standard knob view: it makes its `Knob`
// (over 0 to 1) in `postConstructor`, also when it is read from a saved view state.
//
// Saved form: GwlParameter class version 0, the node base alone (the control and its model are not
// stored: the concrete class makes them again); the standard knob class version 0, its GwlParameter
// base alone.
//
// GUI thread only; no lock of its own.
#pragma once

#include <memory>
#include <utility>

#include <boost/serialization/base_object.hpp>

#include "gui/components/GwlNode.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

class GwlParameter : public GwlNode {
public:
    using RangeModelPtr = std::shared_ptr<tarsel::glint::components::DefaultBoundedRangeModel>;

    static constexpr const char* RANGE_MODEL_PROPERTY = "property_range_model";
    static constexpr const char* ENCAPSULATED_CTRL_PROPERTY = "property_encapsulated_ctrl";

    /// The delegate registered for exactly GwlParameter.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// Nothing: a parameter's upper flag text is not its name.
    void postConstructor() override;
    ~GwlParameter() override;

    /// Stores the model and fires "property_range_model" with (old, new), also for the same one.
    virtual void setRangeModel(const RangeModelPtr& model);
    RangeModelPtr getRangeModel() const { return rangeModel; }
    /// Replaces the control: the former one leaves the node, the new one becomes its attached
    /// child, centred now and whenever its size changes; then "property_encapsulated_ctrl" with
    /// (old, new). An empty control changes nothing.
    virtual void setEncapsulatedCtrl(const ComponentPtr& control);
    ComponentPtr getEncapsulatedCtrl() const { return encapsulatedCtrl; }
    // Other names of the same operations.
    void setKnob(const ComponentPtr& control) { setEncapsulatedCtrl(control); }
    ComponentPtr getKnob() const { return getEncapsulatedCtrl(); }

    /// What binds the knob to its parameter (listeners, its refresh mark): held by the knob alone
    /// and released first when the knob goes, so that the binding ends with the knob. Replacing
    /// it ends the former one. Not saved.
    void setParameterBinding(std::shared_ptr<void> binding) { parameterBinding = std::move(binding); }
    bool hasParameterBinding() const { return static_cast<bool>(parameterBinding); }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlParameter();

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<GwlNode>(*this);
    }

    RangeModelPtr rangeModel;
    ComponentPtr encapsulatedCtrl;
    std::shared_ptr<void> parameterBinding;
};

namespace contollerTypes {
/// The standard knob.
struct StdKnob {
    static constexpr const char* typeId = "gwl.gui.parameter.StdKnob";
};
}  // namespace contollerTypes

template <class T>
class GwlConcreteParameter;

/// The standard knob view.
template <>
class GwlConcreteParameter<contollerTypes::StdKnob> : public GwlParameter {
public:
    static std::shared_ptr<GwlConcreteParameter> create();

    /// The delegate registered for exactly this class.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// Makes a new Knob over 0 to 1 and hands it over as control and as range model.
    void postConstructor() override;
    ~GwlConcreteParameter() override;

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlConcreteParameter();

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<GwlParameter>(*this);
    }
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteParameter<contollerTypes::StdKnob>)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlParameter, 0)
