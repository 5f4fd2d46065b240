/*
 * Sets the rig's circuit view, sized to 800 by 600, on the content pane of a headless window of
 * the same size, and pairs node views with model processors. The work behind makeNode runs model
 * first: the processor is created, the node gets as many pins as that processor reports, and then
 * node and pins go into the view-model map.
 */
#include "gui/testing/ShownCircuit.h"

#include <stdexcept>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"

namespace gwl::gui::testkit {

ShownCircuit::ShownCircuit() {
    auto window = screen.makeWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    rig.view->setBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
    window->getContentPane()->add(rig.view);
}

ShownCircuit::~ShownCircuit() = default;

void ShownCircuit::pairNode(const std::shared_ptr<components::GwlProcessorNode>& node, const std::string& key,
                            bool withOutputs) {
    // The key gets its prefix here, so "internal.Volume" asks the model for
    // "gwl.processing.internal.Volume".
    auto processor = rig.model()->createNode("gwl.processing." + key, !withOutputs);
    if (!processor) throw std::runtime_error("the model made no " + key);
    // The pins must exist before the loops below, which pair them by position and stop at the
    // shorter side; with no output pins requested, the second loop pairs nothing.
    node->setupIOs(static_cast<int>(processor->getNumInputs()),
                   withOutputs ? static_cast<int>(processor->getNumOutputs()) : 0);
    auto map = rig.map();
    map->registerPair(node, processor);
    for (std::uint32_t i = 0; i < processor->getNumInputs() && i < node->getInputs().size(); ++i)
        map->registerPair(node->getInput(i), processor->getInput(i));
    for (std::uint32_t i = 0; i < processor->getNumOutputs() && i < node->getOutputs().size(); ++i)
        map->registerPair(node->getOutput(i), processor->getOutput(i));
}

std::size_t ShownCircuit::paneCount() const { return rig.view->getContentPane()->getComponents().size(); }

std::size_t ShownCircuit::pairCount() { return rig.map()->size(); }

}  // namespace gwl::gui::testkit
