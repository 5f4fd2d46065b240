// What the save benchmarks share: the circuit whose state they write.
#pragma once

#include <memory>

#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ProcessorAdapter.h"
#include "processing/ViewModelMap.h"
#include "processing/parameter/HasParameter.h"

namespace benchkit {

/// A chain of `nodes` processors (volume and pan in turn) from the entry to the exit, every tenth
/// one's parameter driven by a host parameter through an offset operator (the map keeps the
/// connection).
inline void buildStateCircuit(gwl::gui::testkit::ShellHost& host, int nodes) {
    namespace model = gwl::processing;
    auto controller = host.plug().getModelController();
    auto map = std::dynamic_pointer_cast<model::ViewModelMap>(host.plug().getViewModelMap());
    auto previous = controller->getEntryNode();
    for (int i = 0; i < nodes; ++i) {
        auto processor =
            controller->createNode(i % 2 ? "gwl.processing.internal.Pan" : "gwl.processing.internal.Volume", false);
        controller->connectNodes(previous, processor->getInput(0));
        previous = processor->getOutput(0);
        if (i % 10 == 0) {
            auto adapter = std::dynamic_pointer_cast<model::ProcessorAdapter>(processor);
            auto owner = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(adapter->getProcessAdapter());
            auto connection = controller->connectParameters(controller->getHostParameter(i / 10 % 512),
                                                            adapter->getParameterAdapter(owner->getParameter(0)));
            controller->addOperator(connection, "Offset Operator");
            map->keep(connection);
        }
    }
    controller->connectNodes(previous, controller->getExitNode());
}

}  // namespace benchkit
