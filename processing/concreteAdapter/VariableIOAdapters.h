// Processors whose inputs or outputs can be added while the circuit runs. The model layer finds
// out by a dynamic cast, calls addInput or addOutput and puts the returned pin into the graph
// itself; the processor only makes the pin.
#pragma once

#include <memory>

#include "processing/ProcessAdapter.h"

namespace processing {

class VariableInputAdapter {
public:
    virtual ~VariableInputAdapter() = default;
    /// Appends one input pin and returns it.
    virtual std::shared_ptr<ProcessAdapter::InputNode> addInput() = 0;
};

class VariableOutputAdapter {
public:
    virtual ~VariableOutputAdapter() = default;
    /// Appends one output pin and returns it.
    virtual std::shared_ptr<ProcessAdapter::OutputNode> addOutput() = 0;
};

}  // namespace processing
