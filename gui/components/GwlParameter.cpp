/*
 * Holds a control and the range model its value goes through, and announces each replacement with
 * the old and the new object. The standard knob fills both places with one toolkit knob, so there
 * the control and the model are the same object.
 */
#include "gui/components/GwlParameter.h"

#include "tarsel/glint/components/Knob.h"

namespace gwl::gui::components {

using tarsel::glint::components::Knob;

GwlParameter::GwlParameter() { GwlComponent::setName(""); }

GwlParameter::~GwlParameter() {
    // The binding listens to the control's range model: it ends before the control goes.
    parameterBinding.reset();
}

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlParameter::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlParameter>() : nullptr;
}

void GwlParameter::postConstructor() {}

void GwlParameter::setRangeModel(const RangeModelPtr& model) {
    // This copy keeps the former model alive until the listeners have seen it in the event, even
    // if the node was its last owner.
    const RangeModelPtr old = rangeModel;
    rangeModel = model;
    firePropertyChange(RANGE_MODEL_PROPERTY, old, rangeModel);
}

void GwlParameter::setEncapsulatedCtrl(const ComponentPtr& control) {
    if (!control) return;
    const ComponentPtr old = encapsulatedCtrl;
    // The former control leaves before the new one is attached, so passing the current control
    // again takes it out and puts it back, and the event then carries it twice.
    if (old) remove(old);
    attachComponent(control);
    encapsulatedCtrl = control;
    centerComponent(control);
    firePropertyChange(ENCAPSULATED_CTRL_PROPERTY, old, encapsulatedCtrl);
}

GwlConcreteParameter<contollerTypes::StdKnob>::GwlConcreteParameter() { setTypeId(contollerTypes::StdKnob::typeId); }

GwlConcreteParameter<contollerTypes::StdKnob>::~GwlConcreteParameter() = default;

std::shared_ptr<GwlConcreteParameter<contollerTypes::StdKnob>> GwlConcreteParameter<contollerTypes::StdKnob>::create() {
    return tarsel::glint::components::AComponent::create<GwlConcreteParameter>();
}

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlConcreteParameter<contollerTypes::StdKnob>::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlConcreteParameter>() : nullptr;
}

void GwlConcreteParameter<contollerTypes::StdKnob>::postConstructor() {
    std::shared_ptr<Knob> knob = Knob::create();
    knob->setMinimum(0.0);
    knob->setMaximum(1.0);
    // The control goes in before the model, so a listener to the model's event already finds the
    // knob in the node.
    setEncapsulatedCtrl(knob);
    setRangeModel(knob);
}

}  // namespace gwl::gui::components
