/*
 * Answers for a model parameter by forwarding to the parameter it is bound to, so two adapters on
 * one parameter show the same name and value. A default-constructed adapter has none, and nearly
 * all calls here dereference it unchecked: setParameter must come first, as create does.
 */
#include "processing/ParameterAdapter.h"

#include "processing/IModelController.h"

namespace gwl::processing {

std::shared_ptr<ParameterAdapter> ParameterAdapter::create(const ParameterPtr& parameter, bool hostParameter) {
    auto adapter = makeModelObject<ParameterAdapter>();
    adapter->setParameter(parameter);
    adapter->setHostParameter(hostParameter);
    return adapter;
}

bool ParameterAdapter::removeFrom(const std::shared_ptr<IModelController>& controller) {
    return controller->removeParameter(selfAs<IParameter>());
}

void ParameterAdapter::setName(const std::string& name) { parameter->setName(name); }

std::string ParameterAdapter::getName() const { return parameter->getName(); }

std::string ParameterAdapter::getDisplay() const { return parameter->getDisplay(); }

std::string ParameterAdapter::getLabel() const { return parameter->getUnit(); }

void ParameterAdapter::setValue(float value) {
    // Read-only is what isOutputParameter reports, so a write to an output is dropped silently and
    // the caller gets no error.
    if (parameter->isReadOnly()) return;
    parameter->setValue(value);
}

float ParameterAdapter::getValue() const { return parameter->getValue(); }

bool ParameterAdapter::isOutputParameter() const { return parameter->isReadOnly(); }

com::events::ValueChangedSender<float>* ParameterAdapter::getValueChangedSender() const { return parameter.get(); }

com::events::ValueChangedSender<float>* ParameterAdapter::getDisplayChangedSender() const {
    // An unbound adapter gives null here, as getValueChangedSender does through the empty
    // pointer's get().
    return parameter ? &parameter->getDisplayChangedSender() : nullptr;
}

}  // namespace gwl::processing
